// The executable's entry: start-up, main loop, shutdown.
#include <string>
#include <vector>

#include "shell/app.h"

int main(int argc, char** argv) {
    return QovaMain(std::vector<std::string>(argv, argv + argc));
}
