// "options.sav" seen from outside: the installed game writes it at shutdown
// and reads it back, with its checks, at the next start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/command_run.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Every default of the record, as the archive tool prints it.
const char* const kDefaultDump =
    "AIOptionsC \"\"\n"
    "  version 0\n"
    "  player_name \"Player\"\n"
    "  host_address \"0.0.0.0\"\n"
    "  draw_distance 100\n"
    "  texture_detail 1\n"
    "  trees 1\n"
    "  unit_marks 1\n"
    "  casualty_decals 1\n"
    "  weather_effects 1\n"
    "  group_rings 1\n"
    "  jump_map 1\n"
    "  orders_menu 1\n"
    "  camera_min_height 2\n"
    "  camera_max_height 300\n"
    "  update_while_paused 1\n"
    "  auto_pause 0\n"
    "  auto_pause_interval 60\n"
    "  fire_modifier_level 5\n"
    "  game_speed 1\n"
    "  music 1\n"
    "  unit_voices 1\n"
    "  ambience 1\n"
    "  german_voices 1\n"
    "  french_voices 1\n"
    "  side 0\n"
    "  handicap[0] 1\n"
    "  handicap[1] 1\n"
    "  time_limit 0\n"
    "  no_morale 0\n"
    "  fixed_qualities 0\n"
    "  enemy_always_visible 0\n"
    "  all_locations_win 0\n"
    "  air_delay 30000\n"
    "  artillery_delay 30000\n"
    "  naval_delay 30000\n";

TEST(InstalledGame, WritesOptionsAtShutdownAndClampsThemAtStartUp) {
    TempFolder install;
    ASSERT_TRUE(install.Ok());
    CopyDemoInstallation(install.Path());
    const std::string options = install.File("options.sav");
    ASSERT_FALSE(fs::exists(options));

    const std::string game =
        "QOVA_QUIT_AFTER_TICKS=5 QOVA_INSTALL_PATH=" + install.Path().string() + " " + (DemoGameDir() / "qova").string();
    const std::string dump =
        (DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive").string() + " dump " + options;

    CommandRun run = RunGameCommand(game);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(fs::exists(options));
    run = RunCommand(dump);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kDefaultDump);

    // The draw distance sits after the header, the class and object names,
    // the version and the two default names.
    std::vector<char> bytes;
    {
        std::ifstream in(options, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = 8 + (4 + 10) + 4 + 4 + (4 + 6) + (4 + 7);
    ASSERT_GT(bytes.size(), at + 4);
    float stored = 0.0f;
    std::memcpy(&stored, &bytes[at], 4);
    ASSERT_EQ(stored, 100.0f);
    const float far = 500.0f;
    std::memcpy(&bytes[at], &far, 4);
    {
        std::ofstream out(options, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    run = RunGameCommand(game);
    ASSERT_EQ(run.status, 0) << run.output;
    run = RunCommand(dump);
    EXPECT_EQ(run.status, 0);
    std::string want = kDefaultDump;
    want.replace(want.find("draw_distance 100"), 17, "draw_distance 300");
    EXPECT_EQ(run.output, want);

    // A scripted battle plays on the default settings, but the player's
    // stay his: the file written at its end still holds them.
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tests/data/battles/demo/crossroads.txt";
    ASSERT_TRUE(fs::exists(script)) << script;
    run = RunGameCommand("QOVA_BATTLE=" + script + " " + game);
    ASSERT_EQ(run.status, 0) << run.output;
    run = RunCommand(dump);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, want);
}

}  // namespace
