// The debug console's command table: what its lines run.
#include "shell/console_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/custom_battle_file.h"
#include "battle/options.h"
#include "presentation/skirt.h"
#include "presentation/water.h"
#include "presentation/weather_globe.h"
#include "shell/console.h"
#include "shell/console_session.h"
#include "shell/replay_commands.h"
#include "shell/sound_facade.h"
#include "simulation/movement_grid.h"
#include "ui/current_screen.h"
#include "win/paths.h"

// Keeps the debug console's commands in one table of name, handler and permission, and runs text
// lines against it. ConsoleExecute cuts a line into its first word and the rest, finds the word in
// the table, checks the line's origin and hands the rest, or null, to the handler. Many handlers
// set a global owned by another subsystem when given an argument and print its value when given
// none; the replay and session ones print the text their worker functions return. Lookup, help and
// tab completion all read the same table, so registering a command also rebuilds the completion
// list.
float GrassClipDistanceSquared = 3600.0f;
int PathDisplayMode = 0;

namespace {

const char* OnOff(int on) { return on ? "on" : "off"; }

// "on" is on; anything else is off.
int ReadSwitch(const char* argument) { return std::strcmp(argument, "on") == 0 ? 1 : 0; }

// Reads a whole number; false when the argument starts with none.
bool ReadInt(const char* argument, int* value) { return std::sscanf(argument, "%d", value) == 1; }

// Judged by the current screen alone, not by whether battle objects exist.
bool InBattle() { return CurrentScreenId == InBattleScreenId; }

// A file name from a command line stays in its folder.
std::string FileInFolder(const char* folder, const char* argument) {
    if (!argument) return {};
    std::string name = argument;
    // An empty result stands for a missing and a refused name alike; the replay handlers turn it
    // into null for their command.
    if (!win::IsPlainFileName(name)) return {};
    return std::string(folder) + name;
}

// Ends in a separator because FileInFolder joins folder and name without adding one.
constexpr const char* kReplayFolder = "game\\save\\replays\\";

// Declared early because the table holds Help while Help's body reads the table.
void Help(const char*);

void Fps(const char* argument) {
    if (argument) FrameRateDisplay = ReadSwitch(argument);
    else ConsolePrintf("fps: %s\n", OnOff(FrameRateDisplay));
}

void GroupRing(const char* argument) {
    if (!TheOptions) return;
    if (argument) TheOptions->group_rings = uint8_t(ReadSwitch(argument));
    else ConsolePrintf("GroupRing: %s\n", TheOptions->group_rings ? "On" : "OFF");
}

// Uses only the first word of the argument. The width 259 leaves room for the terminator in the
// 260-byte buffer, and a blank argument reads no word and writes nothing.
void SaveScenario(const char* argument) {
    if (!argument) return;
    char word[260] = {};
    if (std::sscanf(argument, "%259s", word) != 1) return;
    if (!win::IsPlainFileName(word)) return;
    write_custom_battle_file(word);
}

void PrintIfActed(const char* text) {
    // Printed through "%s" so that a percent sign in the text, from a file name for instance, is
    // not taken as a format.
    if (text) ConsolePrintf("%s", text);
}

void LoadReplay(const char* argument) {
    std::string path = FileInFolder(kReplayFolder, argument);
    PrintIfActed(LoadReplayCommand(path.empty() ? nullptr : path.c_str()));
}

void SaveReplay(const char* argument) {
    std::string path = FileInFolder(kReplayFolder, argument);
    // The folder is made only when a name was accepted and a battle is on. If that fails the path
    // is cleared, so the save command gets null, just as it does without a name.
    if (!path.empty() && InBattle() && !win::CreateFolder(kReplayFolder)) path.clear();
    PrintIfActed(SaveReplayCommand(path.empty() ? nullptr : path.c_str()));
}

void RunReplay(const char*) { PrintIfActed(RunReplayCommand()); }

// Acts only in battle: 1 stops sound slots 1 to 23, while 0 is accepted and does nothing.
void SoundTest(const char* argument) {
    if (!InBattle() || !argument) return;
    int value = 0;
    if (!ReadInt(argument, &value) || value < 0 || value > 1) {
        ConsolePrintf("arg needs to be 0 to 1\n");
        return;
    }
    if (value == 1)
        for (int slot = 1; slot <= 23; ++slot) SoundFacade::StopSound(slot);
}

void OpenTcpIp(const char*) { ConsolePrintf("%s", ConsoleOpenTcpIp().c_str()); }

void CloseConnection(const char*) { ConsolePrintf("%s", ConsoleCloseConnection().c_str()); }

void CreateSession(const char*) { ConsolePrintf("%s", ConsoleCreateSession().c_str()); }

// A battle's skirt; between battles there is none and the command does nothing.
void Skirt(const char* argument) {
    if (!TheSkirt || !argument) return;
    if (ReadSwitch(argument)) TheSkirt->Show();
    else TheSkirt->Hide();
}

void LineOfSight(const char* argument) {
    if (argument) LineOfSightTest = ReadSwitch(argument);
    else ConsolePrintf("Line of sight testing is fps: %s\n", OnOff(LineOfSightTest));
}

void GlobeActive(const char* argument) {
    if (argument) WeatherGlobeSettings.active = uint8_t(ReadSwitch(argument));
    else ConsolePrintf("WeatherGlobe: %s\n", OnOff(WeatherGlobeSettings.active));
}

// Unlike the plain switches, this prints the scale after setting it as well as when no argument is
// given.
void GlobeSize(const char* argument) {
    if (argument) {
        float scale = 0.5f;
        // Text that is no number falls back to 0.5, which passes the range test below and so
        // becomes the new scale.
        if (std::sscanf(argument, "%f", &scale) != 1) scale = 0.5f;
        // Written as a negated "inside the range" test so that NaN, which "%f" can read, is
        // refused too; comparing for "outside" would let it through.
        if (!(scale >= 0.01f && scale <= 50.0f)) {
            ConsolePrintf("Value entered not in 0.01 to 50.00 range\n");
            return;
        }
        WeatherGlobeSettings.scale = scale;
    }
    ConsolePrintf("Globe Scale = %f \n", double(WeatherGlobeSettings.scale));
}

// A whole number within [low, high]; out of range (or no number) sets the
// fallback and prints the range text.
void SetBoundedInt(const char* argument, int* value, int low, int high, int fallback, const char* rangeText,
                   const char* stateFormat) {
    if (!argument) {
        // The caller's text is used as the format here, so it must hold exactly one conversion,
        // for an int.
        ConsolePrintf(stateFormat, *value);
        return;
    }
    int read = 0;
    // With the limits of "fc", an argument of 40 is stored silently, while 150 or "abc" stores 11
    // and prints the range text.
    if (!ReadInt(argument, &read) || read < low || read > high) {
        *value = fallback;
        ConsolePrintf("%s", rangeText);
        return;
    }
    *value = read;
}

void FrameCount(const char* argument) {
    SetBoundedInt(argument, &WaterFrameNumber, 1, 100, 11, "Number has to be between 1 and 100 \n",
                  "FRAME_NUMBER = %d \n");
}

// The lower limit and the fallback are both 1, so this command never stores a zero divider.
void FrameDivide(const char* argument) {
    SetBoundedInt(argument, &WaterFrameDivider, 1, 12, 1, "Number has to be between 1 and 12 \n",
                  "FRAME_DIVIDE = %d \n");
}

void DisplayShowPath(const char* argument) {
    if (argument) ShowPath = ReadSwitch(argument);
    else ConsolePrintf("ShowPaht  %s\n", OnOff(ShowPath));
}

// Users type and read metres, but the square is stored: "gclip 50" stores 2500, and the starting
// 3600 prints as 60.
void GrassClip(const char* argument) {
    if (!argument) {
        ConsolePrintf("Grass being cliped at %f  meters\n", double(std::sqrt(GrassClipDistanceSquared)));
        return;
    }
    float distance = 1.0f;
    // Here the fallback of 1 lies outside 20 to 150, so text that is no number is refused below
    // and the old distance stays, unlike in GlobeSize.
    if (std::sscanf(argument, "%f", &distance) != 1) distance = 1.0f;
    if (!(distance >= 20.0f && distance <= 150.0f)) {
        ConsolePrintf("Value entered not in 20.00 to 150.00 range\n");
        return;
    }
    GrassClipDistanceSquared = distance * distance;
}

void WhichPaths(const char* argument) {
    if (argument) {
        int value = 0;
        // This check keeps the mode a valid index into the three texts below; a new mode needs
        // both a wider limit and another text.
        if (!ReadInt(argument, &value) || value < 0 || value > 2) {
            ConsolePrintf("Value entered has to be a 0 , 1 , 2\n");
            return;
        }
        PathDisplayMode = value;
    }
    static const char* const texts[] = {"Selected unit path will be showen \n",
                                        "Selected group paths will be showen \n", "Every path will be showen \n"};
    ConsolePrintf("%s", texts[PathDisplayMode]);
}

std::vector<ConsoleCommand>& Commands() {
    using enum ConsoleRuns;
    // Built on the first call, so code that registers a command during static initialisation finds
    // the table ready. Names are kept as pointers, so a registered name must live as long as the
    // table.
    static std::vector<ConsoleCommand> table = {
        {"help", Help, FromDataFile},
        {"fps", Fps, FromDataFile},
        {"gring", GroupRing, FromDataFile},
        {"save_scen", SaveScenario, KeyboardOnly},
        {"loadreplay", LoadReplay, KeyboardOnly},
        {"savereplay", SaveReplay, KeyboardOnly},
        {"runreplay", RunReplay, KeyboardOnly},
        {"soundtest", SoundTest, KeyboardOnly},
        {"opentcpip", OpenTcpIp, KeyboardOnly},
        {"closeconnection", CloseConnection, KeyboardOnly},
        {"createsession", CreateSession, KeyboardOnly},
        {"skirt", Skirt, FromDataFile},
        {"lostest", LineOfSight, KeyboardOnly},
        {"gactive", GlobeActive, FromDataFile},
        {"gsize", GlobeSize, FromDataFile},
        {"fc", FrameCount, FromDataFile},
        {"dv", FrameDivide, FromDataFile},
        {"dsp", DisplayShowPath, FromDataFile},
        {"gclip", GrassClip, FromDataFile},
        {"wts", WhichPaths, FromDataFile},
    };
    return table;
}

void Help(const char*) {
    size_t longest = 0;
    for (const ConsoleCommand& c : Commands()) longest = std::max(longest, std::strlen(c.name));
    // Rounds up to a multiple of 4 with at least one space after the longest name:
    // "closeconnection" has 15 letters, so (15 + 4) / 4 * 4 gives 16.
    int width = int((longest + 4) / 4 * 4);
    const DebugConsole* console = TheDebugConsole();
    int limit = (console ? console->Columns() : 80) - 2;
    int column = 0;
    for (const ConsoleCommand& c : Commands()) {
        // With 80 columns the limit is 78. At width 16 the fourth name ends at 64, and a fifth
        // would reach 80, so each row holds four names.
        if (column + width >= limit) {
            ConsolePrintf("\n");
            column = 0;
        }
        ConsolePrintf("%-*s", width, c.name);
        column += width;
    }
    ConsolePrintf("\n");
}

}  // namespace

void BuildCommandCompletionList() {
    DebugConsole* console = TheDebugConsole();
    // Without a console the names are not kept for later, so the list must be built again once one
    // exists.
    if (!console) return;
    std::vector<std::string> names;
    for (const ConsoleCommand& c : Commands()) names.emplace_back(c.name);
    console->SetCompletionList(std::move(names));
}

const std::vector<ConsoleCommand>& ConsoleCommandTable() { return Commands(); }

// A known name keeps its place in the table but has its whole entry replaced, the permission as
// well as the handler; a new name goes to the end.
void ConsoleRegisterCommand(const ConsoleCommand& command) {
    for (ConsoleCommand& c : Commands()) {
        if (std::strcmp(c.name, command.name) == 0) {
            c = command;
            BuildCommandCompletionList();
            return;
        }
    }
    Commands().push_back(command);
    BuildCommandCompletionList();
}

void ConsoleExecute(const char* line, ConsoleOrigin origin) {
    if (!line) return;
    std::string_view text(line);
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return;
    size_t end = text.find(' ', start);
    std::string token(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    std::string rest;
    bool hasRest = false;
    // The rest begins after a single space and keeps any further ones. When nothing follows that
    // space, the handler gets null, as if the name stood alone.
    if (end != std::string_view::npos && end + 1 < text.size()) {
        rest = std::string(text.substr(end + 1));
        hasRest = true;
    }
    for (const ConsoleCommand& c : Commands()) {
        if (token != c.name) continue;
        // The origin is checked before the handler runs, so a refused line changes nothing and
        // only prints its notice.
        if (origin == ConsoleOrigin::DataFile && c.runs != ConsoleRuns::FromDataFile) {
            ConsolePrintf("Not allowed from a data file: <%s>\n", token.c_str());
            return;
        }
        // Returning right after the call matters: a handler may register a command, which can move
        // the vector's entries and leave this loop's reference dangling.
        c.handler(hasRest ? rest.c_str() : nullptr);
        return;
    }
    ConsolePrintf("Unknown: <%s>\n", token.c_str());
}

// A refused or unknown line prints its message and the lines after it still run.
void RunBattleConsoleLines() {
    for (int32_t i = 0; i < console_line_count(); ++i) ConsoleExecute(console_line(i), ConsoleOrigin::DataFile);
}
