// Custom battle files.
#include "battle/custom_battle_file.h"

#include <cstdio>

#include "battle/scenario.h"
#include "win/file_writer.h"
#include "win/paths.h"

namespace {
constexpr const char* kFolder = "game\\save\\custombattles\\";
// Marks the file as one of ours; nothing compares it.
constexpr int kFileCheck = 0x5143;
}  // namespace

bool write_custom_battle_file(const std::string& name) {
    if (!win::IsPlainFileName(name) || !win::CreateFolder(kFolder)) return false;
    int groups = TheScenario ? TheScenario->group_count : 0;
    int teams = TheScenario ? TheScenario->team_count : 0;
    int units = TheScenario ? TheScenario->unit_count : 0;
    return win::WriteFileSafely(std::string(kFolder) + name + ".scn", [&](FILE* f) {
        auto line = [f](const char* text) { std::fprintf(f, "%s \n", text); };
        auto number = [f](const char* key, int value) { std::fprintf(f, "%s = %d \n", key, value); };
        line("[General]");
        number("OWANLOAD", 1);
        number("VERSION", 1);
        number("NUMGROUPS", groups);
        number("NUMTEAMS", teams);
        number("NUMUNITS", units);
        line("");
        line("[Environment]");
        line("WORLDFILE = \"models\\noon.wld\"");
        line("");
        line("[END_STUFF]");
        for (const char* fixed : {"NUM_ENEMY_ARRAY_LOOPS = 2", "WHICH_SIDE_0 = 0", "FIRST_ENEMY_SLOT_0 = 0",
                                  "THE_ENEMY_0 = 1", "WHICH_SIDE_1 = 1", "FIRST_ENEMY_SLOT_1 = 0", "THE_ENEMY_1 = 0"})
            line(fixed);
        line("");
        line("[END]");
        number("FILECHECK", kFileCheck);
        return std::ferror(f) == 0;
    });
}
