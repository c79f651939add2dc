// Fuzz target: one input is read as a scripted battle file against the
// demo data bases; it is refused or read, never more.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "battle/battle_script.h"
#include "battle/data_bases.h"
#include "battlefield/data_base.h"
#include "support/fuzz_install.h"
#include "win/message_box.h"
#include "win/paths.h"

namespace {

struct Scratch {
    std::string file;
    Scratch() {
        LoadSourceDataBases();
        file = (std::filesystem::temp_directory_path() / ("qova_script_fuzz_" + std::to_string(::getpid()))).string();
    }
    ~Scratch() { std::filesystem::remove(file); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (size > (1u << 20)) return 0;
    std::ofstream(scratch.file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    battle_script script;
    std::string error;
    read_battle_script(scratch.file, script, error);
    return 0;
}
