// Fuzz target: one input is a replay log, run as qova-battle replay runs
// one: read whole or refused, and when read, its orders issued at their
// turns into the tank duel built afresh and played for a few seconds.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "battle/battle_script.h"
#include "shell/scripted_battle.h"

namespace {

// Ticks a replayed battle runs: past the duel's recorded orders.
constexpr int kTicks = 120;

struct Scratch {
    battle_script script;
    std::string folder;
    std::string log;
    Scratch() {
        const char* game = std::getenv("QOVA_GAME_DIR");
        const char* data = std::getenv("QOVA_TEST_DATA");
        std::string error;
        if (!game || !data || !StartWindowless(game, error) ||
            !read_battle_script(std::string(data) + "/battles/tank_duel.txt", script, error)) {
            std::fprintf(stderr, "replay_fuzz: needs QOVA_GAME_DIR and QOVA_TEST_DATA of a test build: %s\n",
                         error.c_str());
            std::abort();
        }
        folder = (std::filesystem::temp_directory_path() / "qova_replay_fuzz_XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        log = folder + "/fuzz.log";
    }
    ~Scratch() {
        StopWindowless();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (size > (1u << 20)) return 0;
    // Written in place: no sync, no rename.
    FILE* file = std::fopen(scratch.log.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    ScriptedBattle battle;
    std::string error;
    if (!battle.UseReplayLog(scratch.log, error)) return 0;
    if (!battle.Build(scratch.script, error)) std::abort();
    for (int tick = 0; tick < kTicks; ++tick) battle.Tick();
    battle.Destroy();
    return 0;
}
