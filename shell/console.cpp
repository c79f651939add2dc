// The debug console: its text engine and the game's command table.
#include "shell/console.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/custom_battle_file.h"
#include "battle/options.h"
#include "gfx/charset.h"
#include "kit/kit.h"
#include "network/net_manager.h"
#include "network/replay_log.h"
#include "presentation/skirt.h"
#include "presentation/water.h"
#include "presentation/weather_globe.h"
#include "services/direct_input.h"
#include "shell/console_session.h"
#include "shell/game_tick.h"
#include "shell/main_window.h"
#include "shell/replay_commands.h"
#include "shell/sound_facade.h"
#include "simulation/movement_grid.h"
#include "ui/current_screen.h"
#include "win/paths.h"

// ---- The text engine ----

namespace {

class RasterCharSetPrinter : public DebugConsole::Printer {
public:
    explicit RasterCharSetPrinter(std::unique_ptr<gfx::CharSet> set) : set_(std::move(set)) {}
    void SetColors(gfx::Color character, gfx::Color cell) override { set_->SetColors(character, cell); }
    void Print(std::string_view text, int x, int y) override { set_->Print(text, x, y); }

private:
    std::unique_ptr<gfx::CharSet> set_;
};

}  // namespace

std::unique_ptr<DebugConsole::Printer> DebugConsole::RasterPrinter(gfx::Device& device) {
    auto set = gfx::CharSet::Create(device, gfx::MakeColor(255, 0, 0, 255), gfx::MakeColor(0, 0, 0, 0));
    if (!set) return nullptr;
    return std::make_unique<RasterCharSetPrinter>(std::move(set));
}

DebugConsole::DebugConsole(int columns, int rows, std::unique_ptr<Printer> printer, DrawCallback callback)
    : columns_(columns), rows_(rows), printer_(std::move(printer)), callback_(std::move(callback)),
      text_(size_t(columns) * size_t(rows), 0) {}

std::unique_ptr<DebugConsole> DebugConsole::Create(int columns, int rows, std::unique_ptr<Printer> printer,
                                                   DrawCallback callback) {
    if (!printer || columns <= 0 || rows <= 0) return nullptr;
    return std::unique_ptr<DebugConsole>(new DebugConsole(columns, rows, std::move(printer), std::move(callback)));
}

void DebugConsole::Clear() {
    std::fill(text_.begin(), text_.end(), 0);
    column_ = row_ = 0;
}

void DebugConsole::ScrollUp() {
    std::copy(text_.begin() + columns_, text_.end(), text_.begin());
    std::fill(text_.end() - columns_, text_.end(), 0);
}

void DebugConsole::SetColors(gfx::Color character, gfx::Color cell) { printer_->SetColors(character, cell); }

void DebugConsole::SetCompletionList(std::vector<std::string> words) { completions_ = std::move(words); }

void DebugConsole::SetCursor(int column, int row) {
    column_ = std::clamp(column, 0, columns_ - 1);
    row_ = std::clamp(row, 0, rows_ - 1);
}

std::string DebugConsole::RowText(int row) const {
    std::string s;
    for (int i = 0; i < columns_ && Cell(i, row); ++i) s += Cell(i, row);
    return s;
}

void DebugConsole::NextRow() {
    column_ = 0;
    if (++row_ >= rows_) {
        ScrollUp();
        row_ = rows_ - 1;
    }
}

void DebugConsole::Tab() {
    if (column_ > 0 && !completions_.empty()) {
        At(column_, row_) = 0;
        std::string text = RowText(row_);
        size_t blank = text.rfind(' ');
        size_t start;
        if (blank != std::string::npos) start = blank + 1;
        else if (int(text.size()) == column_) start = 0;
        else return;
        std::string_view word = std::string_view(text).substr(start);
        for (const std::string& entry : completions_) {
            if (entry.compare(0, word.size(), word) != 0) continue;
            // The word is replaced; the cursor stays on the row.
            int end = std::min(int(start + entry.size()), columns_ - 1);
            for (int i = int(start); i < end; ++i) At(i, row_) = entry[size_t(i) - start];
            if (end < columns_) At(end, row_) = 0;
            column_ = end;
            return;
        }
        return;
    }
    column_ = (column_ / 8 + 1) * 8;
    if (column_ >= columns_) column_ = 0;
}

void DebugConsole::PutChar(char c) {
    switch (c) {
        case 8:
            if (column_ > 0) --column_;
            At(column_, row_) = ' ';
            return;
        case 9:
            Tab();
            return;
        case 10:
        case 13:
            At(column_, row_) = 0;
            NextRow();
            return;
        case 127:
            return;
        default:
            At(column_, row_) = c;
            if (++column_ >= columns_) NextRow();
            return;
    }
}

void DebugConsole::PutString(std::string_view text) {
    for (char c : text) PutChar(c);
}

void DebugConsole::DrawCells(int x, int y) {
    for (int j = 0; j < rows_; ++j) {
        // Runs of filled cells go out as one line.
        int i = 0;
        while (i < columns_) {
            if (!Cell(i, j)) {
                ++i;
                continue;
            }
            int start = i;
            while (i < columns_ && Cell(i, j)) ++i;
            printer_->Print(std::string_view(&text_[size_t(j) * size_t(columns_) + size_t(start)], size_t(i - start)),
                            x + CellWidth * start, y + CellHeight * j);
        }
    }
    // Hidden for half the period, then shown until the count passes it.
    ++blink_;
    if (blink_ > BlinkPeriod / 2) printer_->Print("_", x + CellWidth * column_, y + CellHeight * row_);
    if (blink_ > BlinkPeriod) blink_ = 0;
}

void DebugConsole::Draw(int x, int y) {
    if (callback_) callback_([&] { DrawCells(x, y); });
    else DrawCells(x, y);
}

// ---- The game's console ----

float GrassClipDistanceSquared = 3600.0f;
int PathDisplayMode = 0;

namespace {

std::unique_ptr<DebugConsole> g_console;
constexpr int kKitVersion = kit::kVersion;

const char* OnOff(int on) { return on ? "on" : "off"; }

// "on" is on; anything else is off.
int ReadSwitch(const char* argument) { return std::strcmp(argument, "on") == 0 ? 1 : 0; }

// Reads a whole number; false when the argument starts with none.
bool ReadInt(const char* argument, int* value) { return std::sscanf(argument, "%d", value) == 1; }

bool InBattle() { return CurrentScreenId == InBattleScreenId; }

// A file name from a command line stays in its folder.
std::string FileInFolder(const char* folder, const char* argument) {
    if (!argument) return {};
    std::string name = argument;
    if (!win::IsPlainFileName(name)) return {};
    return std::string(folder) + name;
}

constexpr const char* kReplayFolder = "game\\save\\replays\\";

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

void SaveScenario(const char* argument) {
    if (!argument) return;
    char word[260] = {};
    if (std::sscanf(argument, "%259s", word) != 1) return;
    if (!win::IsPlainFileName(word)) return;
    write_custom_battle_file(word);
}

void PrintIfActed(const char* text) {
    if (text) ConsolePrintf("%s", text);
}

void LoadReplay(const char* argument) {
    std::string path = FileInFolder(kReplayFolder, argument);
    PrintIfActed(LoadReplayCommand(path.empty() ? nullptr : path.c_str()));
}

void SaveReplay(const char* argument) {
    std::string path = FileInFolder(kReplayFolder, argument);
    if (!path.empty() && InBattle() && !win::CreateFolder(kReplayFolder)) path.clear();
    PrintIfActed(SaveReplayCommand(path.empty() ? nullptr : path.c_str()));
}

void RunReplay(const char*) { PrintIfActed(RunReplayCommand()); }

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

void GlobeSize(const char* argument) {
    if (argument) {
        float scale = 0.5f;
        if (std::sscanf(argument, "%f", &scale) != 1) scale = 0.5f;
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
        ConsolePrintf(stateFormat, *value);
        return;
    }
    int read = 0;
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

void FrameDivide(const char* argument) {
    SetBoundedInt(argument, &WaterFrameDivider, 1, 12, 1, "Number has to be between 1 and 12 \n",
                  "FRAME_DIVIDE = %d \n");
}

void DisplayShowPath(const char* argument) {
    if (argument) ShowPath = ReadSwitch(argument);
    else ConsolePrintf("ShowPaht  %s\n", OnOff(ShowPath));
}

void GrassClip(const char* argument) {
    if (!argument) {
        ConsolePrintf("Grass being cliped at %f  meters\n", double(std::sqrt(GrassClipDistanceSquared)));
        return;
    }
    float distance = 1.0f;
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
    int width = int((longest + 4) / 4 * 4);
    int limit = (g_console ? g_console->Columns() : 80) - 2;
    int column = 0;
    for (const ConsoleCommand& c : Commands()) {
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

DebugConsole* TheDebugConsole() { return g_console.get(); }

bool CreateDebugConsoleOn(std::unique_ptr<DebugConsole::Printer> printer) {
    g_console = DebugConsole::Create(80, 16, std::move(printer));
    if (!g_console) return false;
    g_console->SetColors(gfx::MakeColor(255, 255, 255, 255), gfx::MakeColor(0, 0, 0, 0));
    g_console->SetCursor(0, 15);
    ConsolePrintf("3D kit V%d.%d%d started.\n", (kKitVersion >> 8) & 0xFF, (kKitVersion >> 4) & 0xF,
                  kKitVersion & 0xF);
    BuildCommandCompletionList();
    return true;
}

bool CreateDebugConsole() {
    // The camera's frame buffer is the window's render target.
    gfx::Device* device = MainWindowDevice();
    if (!device) return false;
    return CreateDebugConsoleOn(DebugConsole::RasterPrinter(*device));
}

void BuildCommandCompletionList() {
    if (!g_console) return;
    std::vector<std::string> names;
    for (const ConsoleCommand& c : Commands()) names.emplace_back(c.name);
    g_console->SetCompletionList(std::move(names));
}

void DestroyDebugConsole() { g_console.reset(); }

void DrawDebugConsole() {
    if (ConsoleVisible && g_console) g_console->Draw(0, 0);
}

void ConsolePrintf(const char* format, ...) {
    if (!g_console) return;
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_console->PutString(buffer);
}

const std::vector<ConsoleCommand>& ConsoleCommandTable() { return Commands(); }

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
    if (end != std::string_view::npos && end + 1 < text.size()) {
        rest = std::string(text.substr(end + 1));
        hasRest = true;
    }
    for (const ConsoleCommand& c : Commands()) {
        if (token != c.name) continue;
        if (origin == ConsoleOrigin::DataFile && c.runs != ConsoleRuns::FromDataFile) {
            ConsolePrintf("Not allowed from a data file: <%s>\n", token.c_str());
            return;
        }
        c.handler(hasRest ? rest.c_str() : nullptr);
        return;
    }
    ConsolePrintf("Unknown: <%s>\n", token.c_str());
}

void RunBattleConsoleLines() {
    for (int32_t i = 0; i < console_line_count(); ++i) ConsoleExecute(console_line(i), ConsoleOrigin::DataFile);
}
