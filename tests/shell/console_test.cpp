// The debug console: its text engine (wrap, scroll, tab, blink) and the
// command lines run from a data file and from the keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/custom_battle_file.h"
#include "battle/options.h"
#include "network/dplay/directplay.h"
#include "network/net_manager.h"
#include "presentation/skirt.h"
#include "presentation/water.h"
#include "presentation/weather_globe.h"
#include "shell/battle_seam.h"
#include "shell/console.h"
#include "shell/console_commands.h"
#include "shell/game_tick.h"
#include "simulation/movement_grid.h"
#include "tests/core/temp_folder.h"
#include "tests/platform/win/disk_full.h"
#include "ui/current_screen.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

// Checks the debug console at two levels. The first tests build a bare console on a recorder and
// check wrapping, scrolling, tabs and drawing directly. The rest use a fixture that makes the
// game's one console, sends it a command line with its origin, and reads the answer back from the
// console's rows. The commands act on globals, so the fixture sets those the display commands
// change before each test. Tests that write files point QOVA_INSTALL_PATH at a temporary folder
// and must clear the path cache whenever the variable changes.
struct Printed {
    std::string text;
    int x, y;
};

// Keeps what the console prints, in order.
class Recorder : public DebugConsole::Printer {
public:
    // The vector is borrowed and must outlive the console that owns this recorder.
    explicit Recorder(std::vector<Printed>* out) : out_(out) {}
    void SetColors(gfx::Color, gfx::Color) override {}
    // The text is copied because the view need only be valid during the call.
    void Print(std::string_view text, int x, int y) override { out_->push_back({std::string(text), x, y}); }

private:
    std::vector<Printed>* out_;
};

// The expected numbers in the text tests rest on this size: 80 columns make a row wrap at the 81st
// character, and 16 rows make row 15 the last.
std::unique_ptr<DebugConsole> MakeConsole(std::vector<Printed>* out) {
    return DebugConsole::Create(80, 16, std::make_unique<Recorder>(out));
}

TEST(ConsoleText, LinesWrapAtTheLastColumnAndScrollPastTheLastRow) {
    std::vector<Printed> printed;
    auto console = MakeConsole(&printed);
    ASSERT_NE(console, nullptr);

    // The 81st character goes to row 1, column 0, which leaves the cursor at column 1.
    console->PutString(std::string(81, 'a'));
    EXPECT_EQ(console->RowText(0), std::string(80, 'a'));
    EXPECT_EQ(console->RowText(1), "a");
    EXPECT_EQ(console->CursorColumn(), 1);
    EXPECT_EQ(console->CursorRow(), 1);

    console->Clear();
    // The last line gets no newline, since that would scroll once more. With L0 to L16 written,
    // one line is lost and row r holds L(r+1), so row 15 holds L16 and the cursor stands after its
    // three characters.
    for (int i = 0; i < 17; ++i) console->PutString(std::string("L").append(std::to_string(i)) + (i < 16 ? "\n" : ""));
    // Seventeen lines on sixteen rows: the first has gone.
    EXPECT_EQ(console->RowText(0), "L1");
    EXPECT_EQ(console->RowText(14), "L15");
    EXPECT_EQ(console->RowText(15), "L16");
    EXPECT_EQ(console->CursorRow(), 15);
    EXPECT_EQ(console->CursorColumn(), 3);
}

TEST(ConsoleText, ControlCharacters) {
    std::vector<Printed> printed;
    auto console = MakeConsole(&printed);
    ASSERT_NE(console, nullptr);
    // Backspace steps from column 3 to 2 and blanks the cell, and the row still reads back with
    // that blank.
    console->PutString("abc\b");
    EXPECT_EQ(console->RowText(0), "ab ");
    EXPECT_EQ(console->CursorColumn(), 2);
    // Character 127 neither erases nor moves, unlike the backspace.
    console->PutChar(127);
    EXPECT_EQ(console->CursorColumn(), 2);
    // A carriage return starts a new row here, not column 0 of the same one, and the row it leaves
    // reads back without the trailing blank.
    console->PutString("\rx");
    EXPECT_EQ(console->RowText(0), "ab");
    EXPECT_EQ(console->RowText(1), "x");

    // Tabs without a completion list: to the next multiple of 8, and from
    // the last stop back to column 0.
    const struct {
        int from, to;
    } tabs[] = {{0, 8}, {3, 8}, {8, 16}, {71, 72}, {72, 0}, {79, 0}};
    // From column 72 the next stop would be 80, past the last column, so the cursor goes to 0. The
    // row check shows that this return does not also move down a row.
    for (const auto& t : tabs) {
        console->SetCursor(t.from, 5);
        console->PutChar('\t');
        EXPECT_EQ(console->CursorColumn(), t.to) << "from " << t.from;
        EXPECT_EQ(console->CursorRow(), 5);
    }
}

// A cell is 8 pixels wide and 14 high: column 3, row 2 prints at 24, 28 and column 10, row 15 at
// 80, 210. Neighbouring filled cells come out as one print.
TEST(ConsoleText, DrawPrintsFilledCellsAtTheirPixelsAndBlinksTheCursor) {
    std::vector<Printed> printed;
    auto console = MakeConsole(&printed);
    ASSERT_NE(console, nullptr);
    console->SetCursor(3, 2);
    console->PutString("ab");
    console->SetCursor(10, 15);
    console->PutString("z");

    std::string pattern;
    // Two full blink periods are drawn, so the pattern must also repeat. The record is emptied
    // before each frame, otherwise the indexes below would read the first frame again.
    for (int frame = 0; frame < 22; ++frame) {
        printed.clear();
        console->Draw(0, 0);
        ASSERT_GE(printed.size(), 2u);
        EXPECT_EQ(printed[0].text, "ab");
        EXPECT_EQ(printed[0].x, 24);
        EXPECT_EQ(printed[0].y, 28);
        EXPECT_EQ(printed[1].text, "z");
        EXPECT_EQ(printed[1].x, 80);
        EXPECT_EQ(printed[1].y, 210);
        // The cursor is a third print, an underscore in the cell after the z: column 11 times 8 is
        // 88.
        bool cursor = printed.size() == 3 && printed[2].text == "_" && printed[2].x == 88 && printed[2].y == 210;
        pattern += cursor ? '#' : '-';
    }
    // Hidden 5 frames, shown 6: a period of 11.
    EXPECT_EQ(pattern, "-----######-----######");

    printed.clear();
    // The arguments are a pixel offset added to each position: 24 + 5 is 29 and 28 + 7 is 35.
    console->Draw(5, 7);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed[0].x, 29);
    EXPECT_EQ(printed[0].y, 35);
}

// The game's console on a recorder, cleared; its rows read back as text.
class GameConsole : public ::testing::Test {
protected:
    void SetUp() override {
        // As start-up makes it: the window, then the command names.
        ASSERT_TRUE(CreateDebugConsoleOn(std::make_unique<Recorder>(&printed_)));
        BuildCommandCompletionList();
        FrameRateDisplay = 0;
        LineOfSightTest = 0;
        ShowPath = 0;
        // 100 and 2 differ from the values that a refused fc or dv sets, 11 and 1, so the display
        // test can see that change.
        WaterFrameNumber = 100;
        WaterFrameDivider = 2;
        // The clip distance is kept squared: 3600 is the 60 meters that gclip reports.
        GrassClipDistanceSquared = 3600.0f;
        PathDisplayMode = 0;
        WeatherGlobeSettings = {};
        // Battle-only commands do nothing until a test sets screen 13.
        CurrentScreenId = 0;
    }
    void TearDown() override {
        // The console goes first because its recorder still points at printed_, a member of this
        // fixture.
        DestroyDebugConsole();
        CurrentScreenId = 0;
    }
    // Clears the console, runs the line and returns what it printed.
    std::string Run(const char* line, ConsoleOrigin origin) {
        TheDebugConsole()->Clear();
        ConsoleExecute(line, origin);
        return Text();
    }
    // Joins the rows from the top to the cursor's. After a finished line the cursor stands on an
    // empty row, and that row gives the text its final newline, as in "fps: on\n". A row that
    // wrapped gets a newline too, and output that scrolled off is lost.
    std::string Text() const {
        std::string all;
        const DebugConsole& c = *TheDebugConsole();
        for (int row = 0; row <= c.CursorRow(); ++row) all += c.RowText(row) + (row < c.CursorRow() ? "\n" : "");
        return all;
    }
    std::vector<Printed> printed_;
};

TEST_F(GameConsole, StartsWithTheBannerAndTheCursorOnTheLastRow) {
    const DebugConsole& c = *TheDebugConsole();
    // The banner's newline leaves the cursor at the start of the bottom row, where the next output
    // goes.
    EXPECT_EQ(c.RowText(14), "3D kit V1.00 started.");
    EXPECT_EQ(c.CursorRow(), 15);
    EXPECT_EQ(c.CursorColumn(), 0);
    for (int row = 0; row < 14; ++row) EXPECT_EQ(c.RowText(row), "") << row;
}

TEST_F(GameConsole, TabCompletesTheLastWordFromTheCommandNames) {
    DebugConsole& c = *TheDebugConsole();
    const struct {
        const char* typed;
        const char* row;
        int cursor;
    } cases[] = {
        {"gs", "gsize", 5},
        {"fps gc", "fps gclip", 9},
        {"save", "save_scen", 9},
        {"xyz", "xyz", 3},  // no match: nothing changes
    };
    // Only the last word is replaced, so "fps gc" keeps its "fps ". "save" fits both save_scen and
    // savereplay and gets the one that comes first in the help table. Without a match the tab does
    // not move to a stop either: the cursor stays at 3.
    for (const auto& t : cases) {
        c.Clear();
        c.PutString(t.typed);
        c.PutChar('\t');
        EXPECT_EQ(c.RowText(0), t.row) << t.typed;
        EXPECT_EQ(c.CursorColumn(), t.cursor) << t.typed;
    }
    // At column 0 a tab only moves, list or not.
    c.Clear();
    c.PutChar('\t');
    EXPECT_EQ(c.CursorColumn(), 8);
    EXPECT_EQ(c.RowText(0), "");
}

TEST_F(GameConsole, PrintfIsCutAt127Characters) {
    TheDebugConsole()->Clear();
    ConsolePrintf("%s", std::string(200, 'x').c_str());
    std::string text = Text();
    // The x's are counted because the 127 characters wrap into rows of 80 and 47, which puts a
    // newline inside the text.
    EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), 127);
}

TEST_F(GameConsole, HelpListsTheTableInColumnsOfSixteen) {
    std::string text = Run("help", ConsoleOrigin::DataFile);
    // Commands registered later follow on further rows.
    const std::string table =
              "help            fps             gring           save_scen       \n"
              "loadreplay      savereplay      runreplay       soundtest       \n"
              "opentcpip       closeconnection createsession   skirt           \n"
              "lostest         gactive         gsize           fc              \n"
              "dv              dsp             gclip           wts             \n";
    // Only the start is compared, since commands that other tests register are not removed again.
    // Names are padded to 16 columns, four to a row, and the padding counts in the comparison.
    EXPECT_EQ(text.substr(0, table.size()), table);
}

TEST_F(GameConsole, DisplayCommandsFromADataFile) {
    const auto D = ConsoleOrigin::DataFile;
    EXPECT_EQ(Run("fps on", D), "");
    EXPECT_EQ(FrameRateDisplay, 1);
    // "yes" is not "on", so it switches the display off.
    EXPECT_EQ(Run("fps yes", D), "");
    EXPECT_EQ(FrameRateDisplay, 0);

    // Run in order; each line's printed text.
    const struct {
        const char* line;
        const char* printed;
    } steps[] = {
        {"fps on", ""},
        {"fps", "fps: on\n"},
        {"gsize 2", "Globe Scale = 2.000000 \n"},
        {"gsize 0", "Value entered not in 0.01 to 50.00 range\n"},
        {"gsize", "Globe Scale = 2.000000 \n"},
        {"gsize nonsense", "Globe Scale = 0.500000 \n"},
        {"fc 0", "Number has to be between 1 and 100 \n"},
        {"fc", "FRAME_NUMBER = 11 \n"},
        {"fc 40", ""},
        {"fc", "FRAME_NUMBER = 40 \n"},
        {"fc many", "Number has to be between 1 and 100 \n"},
        {"dv 13", "Number has to be between 1 and 12 \n"},
        {"dv", "FRAME_DIVIDE = 1 \n"},
        {"dv 12", ""},
        {"dv", "FRAME_DIVIDE = 12 \n"},
        {"dsp on", ""},
        {"dsp", "ShowPaht  on\n"},
        {"gactive on", ""},
        {"gactive", "WeatherGlobe: on\n"},
        {"gclip 10", "Value entered not in 20.00 to 150.00 range\n"},
        {"gclip 100", ""},
        {"gclip", "Grass being cliped at 100.000000  meters\n"},
        {"wts 3", "Value entered has to be a 0 , 1 , 2\n"},
        {"wts", "Selected unit path will be showen \n"},
        {"wts 2", "Every path will be showen \n"},
        {"wts 1", "Selected group paths will be showen \n"},
        {"skirt on", ""},  // no skirt exists
        {"FPS on", "Unknown: <FPS>\n"},
        {"   ", ""},
    };
    // The order matters because refusals differ. A refused gsize, gclip or wts keeps the earlier
    // value: gsize is still 2 after "gsize 0". A refused fc or dv sets 11 or 1 instead. "gsize
    // nonsense" is not refused but gives 0.5. Names are matched by case, so "FPS" is unknown, and
    // a blank line prints nothing.
    for (const auto& step : steps) EXPECT_EQ(Run(step.line, D), step.printed) << step.line;
    EXPECT_EQ(FrameRateDisplay, 1);
    EXPECT_EQ(WeatherGlobeSettings.scale, 0.5f);
    EXPECT_EQ(WeatherGlobeSettings.active, 1);
    // "fc many" came after "fc 40" and put the number back to 11.
    EXPECT_EQ(WaterFrameNumber, 11);
    EXPECT_EQ(WaterFrameDivider, 12);
    EXPECT_EQ(ShowPath, 1);
    // 100 meters, squared.
    EXPECT_EQ(GrassClipDistanceSquared, 10000.0f);
    EXPECT_EQ(PathDisplayMode, 1);
}

TEST_F(GameConsole, SkirtHidesAndShowsTheBattlesSkirt) {
    SkirtClass skirt;
    // The global points at a local object, so it is set back to null before the test ends.
    TheSkirt = &skirt;
    const struct {
        const char* line;
        bool hidden;
    } steps[] = {{"skirt off", true}, {"skirt", true}, {"skirt on", false}, {"skirt yes", true}, {"skirt on", false}};
    // The command prints nothing, so the hidden flag is the only result to check. "skirt yes"
    // follows a "skirt on" so that its hiding shows as a change.
    for (const auto& step : steps) {
        EXPECT_EQ(Run(step.line, ConsoleOrigin::DataFile), "") << step.line;
        EXPECT_EQ(skirt.IsHidden(), step.hidden) << step.line;
    }
    TheSkirt = nullptr;
}

TEST_F(GameConsole, OtherCommandsAreRefusedFromADataFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    setenv("QOVA_INSTALL_PATH", folder.Path().c_str(), 1);
    // Without this a path resolved under the earlier install folder could be used again.
    win::ClearPathCache();
    // On screen 13 the battle-only commands would answer the keyboard, so the refusal here comes
    // from the line's origin.
    CurrentScreenId = 13;
    const char* lines[] = {"lostest", "lostest on", "save_scen x", "savereplay x", "loadreplay x", "runreplay",
                           "soundtest 1", "opentcpip", "closeconnection", "createsession"};
    for (const char* line : lines) {
        // Takes the word before the first space. When there is no space, find gives npos and
        // substr keeps the whole line.
        std::string name = std::string(line).substr(0, std::string(line).find(' '));
        EXPECT_EQ(Run(line, ConsoleOrigin::DataFile), "Not allowed from a data file: <" + name + ">\n") << line;
    }
    // A refusal must come before the command has an effect: the flag is unchanged and the install
    // folder still empty.
    EXPECT_EQ(LineOfSightTest, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

TEST_F(GameConsole, KeyboardCommands) {
    const auto K = ConsoleOrigin::Keyboard;
    EXPECT_EQ(Run("lostest", K), "Line of sight testing is fps: off\n");
    EXPECT_EQ(Run("lostest on", K), "");
    EXPECT_EQ(LineOfSightTest, 1);
    EXPECT_EQ(Run("gclip", K), "Grass being cliped at 60.000000  meters\n");
    // Opening the transport hosts nothing yet, so the session commands still
    // find no connection.
    EXPECT_EQ(Run("opentcpip", K), "TCPIP connection open.\n");
    EXPECT_EQ(Run("closeconnection", K), "There was no open connection.\n");
    EXPECT_EQ(Run("createsession", K), "There is no open connection. Try opentcpip or openipx.\n");
    // closeconnection found no session and left the transport open, so the test shuts it down
    // itself.
    dp_shutdown();

    // Battle only: outside screen 13 nothing at all.
    for (const char* line : {"loadreplay x", "savereplay x", "runreplay", "soundtest 5"})
        EXPECT_EQ(Run(line, K), "") << line;
    CurrentScreenId = 13;
    // On this screen the same command that was silent above checks its argument.
    EXPECT_EQ(Run("soundtest 5", K), "arg needs to be 0 to 1\n");
    EXPECT_EQ(Run("soundtest x", K), "arg needs to be 0 to 1\n");
    EXPECT_EQ(Run("soundtest 1", K), "");
}

TEST_F(GameConsole, FileNamesStayInTheirFolders) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    setenv("QOVA_INSTALL_PATH", folder.Path().c_str(), 1);
    win::ClearPathCache();
    // Only the save folder is made; the commands must make custombattles and replays inside it
    // themselves.
    std::filesystem::create_directories(folder.Path() / "game" / "save");
    ASSERT_TRUE(QV_Net::Init());
    CurrentScreenId = 13;
    const auto K = ConsoleOrigin::Keyboard;

    // Lists files but not folders, over the whole install folder. A "../x" that left custombattles
    // would land in game/save and be found here.
    auto files = [&] {
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
            if (!e.is_directory()) all.push_back(e.path().string());
        return all;
    };
    // A refused save_scen prints nothing, just like a successful one, so the empty file list below
    // is what shows the refusal.
    for (const char* line : {"save_scen ../x", "save_scen ..", "save_scen /tmp/x", "save_scen c:x"})
        EXPECT_EQ(Run(line, K), "") << line;
    for (const char* line : {"savereplay ../x", "savereplay ..\\x", "savereplay /x", "savereplay"})
        EXPECT_EQ(Run(line, K), "Failed to save replay.\n") << line;
    EXPECT_EQ(Run("loadreplay ../x", K), "Failed to load replay.\n");
    EXPECT_EQ(files(), std::vector<std::string>{});

    // Plain names land in their folders.
    EXPECT_EQ(Run("save_scen mybattle", K), "");
    std::filesystem::path scn = folder.Path() / "game" / "save" / "custombattles" / "mybattle.scn";
    ASSERT_TRUE(std::filesystem::exists(scn));
    std::ifstream in(scn, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only there, so this tests how the text begins.
    EXPECT_EQ(body.rfind("[General] \nOWANLOAD = 1 \nVERSION = 1 \nNUMGROUPS = ", 0), 0u) << body;
    EXPECT_NE(body.find("[Environment] \nWORLDFILE = \"models\\noon.wld\" \n"), std::string::npos) << body;
    EXPECT_NE(body.find("[END_STUFF] \nNUM_ENEMY_ARRAY_LOOPS = 2 \nWHICH_SIDE_0 = 0 \n"), std::string::npos);

    EXPECT_EQ(Run("savereplay orders", K), "Replay saved.\n");
    std::filesystem::path replay = folder.Path() / "game" / "save" / "replays" / "orders";
    ASSERT_TRUE(std::filesystem::exists(replay));
    std::ifstream rin(replay, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(rin)), std::istreambuf_iterator<char>());
    // The length is given because the literal holds zero bytes; without it the string would end
    // after its first byte.
    EXPECT_EQ(bytes, std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    // Reads back the file that savereplay has just written, under the same plain name.
    EXPECT_EQ(Run("loadreplay orders", K), "Replay loaded.\n");
    EXPECT_EQ(Run("loadreplay missing", K), "Failed to load replay.\n");
    EXPECT_EQ(Run("runreplay", K), "Replay running.\n");
    // Starting the replay leaves the net manager at turn 0.
    EXPECT_EQ(TheNetManager->GetCurrentTurn(), 0);

    QV_Net::Shutdown();
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

// A custom battle that cannot be written is named in the log as a file
// that does not open, and an earlier file of its name stays whole.
TEST_F(GameConsole, ACustomBattleThatCannotBeWrittenIsNamedInTheLogAndTheEarlierOneKept) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    setenv("QOVA_INSTALL_PATH", folder.Path().c_str(), 1);
    const std::filesystem::path battles = folder.Path() / "game" / "save" / "custombattles";
    const std::string earlier = "[General] \nOWANLOAD = 1 \n";
    // What stands in the way of the write: a plain file where the folder belongs, a disk that
    // fills up, or nothing.
    enum Block { FolderIsAFile, DiskFills, Nothing };
    const struct {
        const char* name;
        Block block;
        const char* line;
        const char* log;
    } cases[] = {
        {"the folder cannot be made", FolderIsAFile, "save_scen lost",
         "Unable to open game\\save\\custombattles\\lost.scn\n"},
        {"the disk fills up", DiskFills, "save_scen kept", "Unable to open game\\save\\custombattles\\kept.scn\n"},
        {"written", Nothing, "save_scen kept", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty save folder, so no file of the case before can pass for
        // this one's result.
        std::filesystem::remove_all(folder.Path() / "game");
        std::filesystem::create_directories(folder.Path() / "game" / "save");
        if (c.block == FolderIsAFile) {
            std::ofstream(battles) << "a file";
        } else {
            std::filesystem::create_directories(battles);
            // The earlier file has the name that the "kept" cases save to, so a failed write would
            // show as a change in it.
            std::ofstream(battles / "kept.scn", std::ios::binary) << earlier;
        }
        win::ClearPathCache();
        win::DebugOutputCapture log;
        std::string printed;
        {
            // The full disk lasts only while the command runs and is gone before the file is read
            // back. In the other cases the pointer is null and writes go through.
            std::unique_ptr<DiskFull> full(c.block == DiskFills ? new DiskFull(64) : nullptr);
            printed = Run(c.line, ConsoleOrigin::Keyboard);
        }
        // The console stays silent even when the write fails; only the log tells the cases apart.
        EXPECT_EQ(printed, "");
        EXPECT_EQ(log.Text(), c.log);
        // Here custombattles is a file, so there is no kept.scn to read.
        if (c.block == FolderIsAFile) continue;
        std::ifstream in(battles / "kept.scn", std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.block == DiskFills)
            EXPECT_EQ(body, earlier);
        else
            EXPECT_EQ(body.rfind("[General] \nOWANLOAD = 1 \nVERSION = 1 \nNUMGROUPS = ", 0), 0u) << body;
    }
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

TEST_F(GameConsole, RegisteredCommandsRunAndComplete) {
    // Static because the handler is a lambda without captures and stays registered after the test
    // returns. The count is set to zero below in case the test runs again in the same process.
    static int calls = 0;
    static std::string seen;
    calls = 0;
    ConsoleRegisterCommand({"zzprobe", [](const char* a) { ++calls; seen = a ? a : "(none)"; },
                            ConsoleRuns::KeyboardOnly});
    // The handler gets the rest of the line as one string, spaces included, and null when there is
    // nothing after the name.
    EXPECT_EQ(Run("zzprobe two words", ConsoleOrigin::Keyboard), "");
    EXPECT_EQ(seen, "two words");
    EXPECT_EQ(Run("zzprobe", ConsoleOrigin::Keyboard), "");
    EXPECT_EQ(seen, "(none)");
    EXPECT_EQ(Run("zzprobe", ConsoleOrigin::DataFile), "Not allowed from a data file: <zzprobe>\n");
    // Only the two keyboard runs reached the handler; the refused one did not.
    EXPECT_EQ(calls, 2);
    DebugConsole& c = *TheDebugConsole();
    c.Clear();
    c.PutString("zz");
    // Registering is enough for completion: the name list is not built again here.
    c.PutChar('\t');
    EXPECT_EQ(c.RowText(0), "zzprobe");
    // A new command goes to the end of the table, behind the built-in ones.
    EXPECT_EQ(ConsoleCommandTable().back().name, std::string("zzprobe"));
}

// The lines of "default.ext" run once per battle build, as lines from a
// data file: a command that writes files is refused.
TEST_F(GameConsole, TheBattleFilesConsoleLinesRunOncePerBuild) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "game" / "battles");
    std::ofstream(folder.Path() / "game" / "battles" / "default.ext", std::ios::binary)
        << "[END_STUFF]\r\nCONSOLE0 = \"zzlines one\"\r\nCONSOLE1 = \"savereplay x\"\r\n";
    setenv("QOVA_INSTALL_PATH", folder.Path().c_str(), 1);
    win::ClearPathCache();
    // Static for the same reason as in the test above: the registered handler outlives this test.
    static std::vector<std::string> seen;
    seen.clear();
    ConsoleRegisterCommand({"zzlines", [](const char* a) { seen.push_back(a ? a : ""); }, ConsoleRuns::FromDataFile});
    GameBattleLockStep steps;
    // The build below works through this local object, so the pointer is cleared before the test
    // ends.
    SetBattleLockStep(&steps);
    for (int build = 0; build < 2; ++build) {
        build_battle_forces();
        // Cleared after the build, so that the text compared holds only what the console lines
        // print.
        TheDebugConsole()->Clear();
        RunBattleConsoleLines();
        EXPECT_EQ(Text(), "Not allowed from a data file: <savereplay>\n") << build;
    }
    SetBattleLockStep(nullptr);
    // One entry for each build: the quotes are gone and the handler sees only the argument.
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "one"}));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x"));
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

}  // namespace
