// The executable's entry: start-up, main loop, shutdown.
#include <algorithm>
#include <string>
#include <vector>

#include "shell/app.h"
#include "win/debug.h"

int main(int argc, char** argv) {
    // The diagnostics go to the terminal too, where there is no debugger;
    // the progress notes only when asked for.
    win::SetDebugOutputEcho(true);
    const std::vector<std::string> args(argv, argv + argc);
    win::SetDebugNoteEcho(std::find(args.begin() + 1, args.end(), "--verbose") != args.end());
    return QovaMain(args);
}
