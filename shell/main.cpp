// The executable's entry: start-up, main loop, shutdown.
#include <string>
#include <vector>

#include "shell/app.h"
#include "win/debug.h"

int main(int argc, char** argv) {
    // The diagnostics go to the terminal too, where there is no debugger.
    win::SetDebugOutputEcho(true);
    return QovaMain(std::vector<std::string>(argv, argv + argc));
}
