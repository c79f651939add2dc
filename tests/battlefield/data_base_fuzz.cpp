// Fuzz target: one input is read as every kind of data-base file (units,
// weapons, vehicles, groups, animations, elements, soldier names) and as a
// key/value file; the rows are merged and linked.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "battlefield/data_base.h"
#include "environment/parser.h"
#include "win/message_box.h"

namespace {

// Built once per process and reused by each input. The four tables here receive the rows as read;
// the merge then carries them into the global ones.
struct Scratch {
    std::filesystem::path root;
    std::unique_ptr<unit_data_base> units = std::make_unique<unit_data_base>();
    std::unique_ptr<weapon_data_base> weapons = std::make_unique<weapon_data_base>();
    std::unique_ptr<vehicle_data_base> vehicles = std::make_unique<vehicle_data_base>();
    std::unique_ptr<group_data_base> groups = std::make_unique<group_data_base>();

    Scratch() {
        // The process id keeps fuzzers running side by side from overwriting each other's F.TXT.
        root = std::filesystem::temp_directory_path() / ("qova_db_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "data" / "base");
        ::setenv("QOVA_INSTALL_PATH", root.c_str(), 1);
        win::SetMessageBoxesOnScreen(false);
        // Must come before the first input, which sets the counts through the global table
        // pointers.
        create_data_base_tables();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    // Without a first byte there is no reader to pick, and size - 1 below would wrap around.
    if (size == 0) return 0;
    // The first byte picks the reader; the rest is the file, up to 1 MB:
    // tables of real size, many rows and long lines.
    const int reader = data[0] % 8;
    const size_t limit = size_t(1) << 20;
    // The explicit length keeps zero bytes in the text instead of ending it at the first one.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1 < limit ? size - 1 : limit);
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before a reader opens it.
    std::ofstream(scratch.root / "data" / "base" / "F.TXT", std::ios::binary) << text;
    win::MessageBoxCapture boxes;

    // Rows merged for an earlier input must not count for this one, or a failure would depend on
    // the inputs before it and not repeat from its own bytes.
    Unit_data_base->count = Weapon_data_base->count = Vehicle_data_base->count = Group_data_base->count = 0;
    switch (reader) {
        case 0:
            scratch.units->count = 0;
            read_unit_data_base(*scratch.units, "F.TXT");
            merge_unit_data_base(*scratch.units);
            break;
        case 1:
            scratch.weapons->count = 0;
            read_weapon_data_base(*scratch.weapons, "F.TXT");
            merge_weapon_data_base(*scratch.weapons);
            break;
        case 2:
            scratch.vehicles->count = 0;
            read_vehicle_data_base(*scratch.vehicles, "F.TXT");
            merge_vehicle_data_base(*scratch.vehicles);
            break;
        case 3:
            scratch.groups->count = 0;
            read_group_data_base(*scratch.groups, "F.TXT");
            merge_group_data_base(*scratch.groups);
            break;
        case 4: read_anim_data_base("F.TXT"); break;
        case 5: read_elements_data_base("F.TXT"); break;
        case 6: {
            // pick_soldier_name takes no file name, so the input is put under the name
            // usnames.txt. The copy from an earlier input is still there, and copy_file would
            // throw without overwrite_existing.
            std::filesystem::copy_file(scratch.root / "data" / "base" / "F.TXT", scratch.root / "data" / "base" / "usnames.txt",
                                       std::filesystem::copy_options::overwrite_existing);
            char name[26];
            pick_soldier_name(0, name);
            break;
        }
        // Remainder 7, for example a first byte of 15. The value lookup runs only when the input
        // holds a key K.
        default: {
            ParserClass parser;
            parser.ParseFile("data\\base\\F.TXT");
            if (parser.SetKey("K")) parser.GetValue("V");
            break;
        }
    }
    // Runs after every reader, so linking also meets tables left empty, as after the animation or
    // element cases.
    link_data_bases();
    return 0;
}
