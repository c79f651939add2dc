#pragma once
// The debug console: a text window of 80 x 16 character cells drawn over the
// frame, and the game's command table that its lines are run against.
//
// Lines come from the console lines of the custom battle set-up, which may
// come with a battle made by someone else, so ConsoleExecute is told where a
// line came from: from a data file only the commands that change display
// settings run.
//
// Adding a command: write a handler taking the rest of the line (null when
// nothing follows the name) and either add a row to the table in console.cpp
// (its place there is the order "help" lists), or, from code of its own,
//     ConsoleRegisterCommand({"mycommand", MyHandler, ConsoleRuns::KeyboardOnly});
// which appends it, or replaces the handler of a command of that name. A
// command that writes files, touches the network or changes the simulation
// runs from the keyboard only; one that only changes what is drawn may run
// from a data file. Handlers print with ConsolePrintf.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/device.h"
#include "services/debug_switches.h"

class DebugConsole {
public:
    // What the cells are printed with: the raster character set, or a
    // recorder in tests.
    class Printer {
    public:
        virtual ~Printer() = default;
        virtual void SetColors(gfx::Color character, gfx::Color cell) = 0;
        // One line of text with its first cell's top-left at (x, y).
        virtual void Print(std::string_view text, int x, int y) = 0;
    };
    // Runs the console's drawing inside the raster context of its target;
    // none draws straight away.
    using DrawCallback = std::function<void(const std::function<void()>& draw)>;

    static constexpr int CellWidth = 8;
    static constexpr int CellHeight = 14;
    static constexpr int BlinkPeriod = 10;

    // The device's raster character set (red on transparent cells); null
    // when it cannot be made.
    static std::unique_ptr<Printer> RasterPrinter(gfx::Device& device);
    // Null without a printer or with no cells.
    static std::unique_ptr<DebugConsole> Create(int columns, int rows, std::unique_ptr<Printer> printer,
                                                DrawCallback callback = {});

    void Clear();
    void ScrollUp();
    void SetColors(gfx::Color character, gfx::Color cell);
    // The words a tab completes to, first match wins; empty for none.
    void SetCompletionList(std::vector<std::string> words);
    void PutChar(char c);
    void PutString(std::string_view text);
    // Prints every non-empty cell at (x + 8 column, y + 14 row), and the
    // blinking underscore at the cursor.
    void Draw(int x, int y);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int CursorColumn() const { return column_; }
    int CursorRow() const { return row_; }
    void SetCursor(int column, int row);
    // The cell's character, 0 when empty.
    char Cell(int column, int row) const { return text_[size_t(row) * size_t(columns_) + size_t(column)]; }
    // A row's text up to its first empty cell.
    std::string RowText(int row) const;

private:
    DebugConsole(int columns, int rows, std::unique_ptr<Printer> printer, DrawCallback callback);
    char& At(int column, int row) { return text_[size_t(row) * size_t(columns_) + size_t(column)]; }
    void NextRow();
    void Tab();
    void DrawCells(int x, int y);

    int blink_ = 0;
    int column_ = 0, row_ = 0;
    int columns_, rows_;
    std::unique_ptr<Printer> printer_;
    DrawCallback callback_;
    std::vector<char> text_;
    std::vector<std::string> completions_;
};

// The game's console, null when it could not be made.
DebugConsole* TheDebugConsole();
// Makes the game's console on the main window's device: 80 x 16, white on
// clear cells, the cursor on the last row, the kit's banner, the command
// names for tab completion. Start-up goes on when it fails.
bool CreateDebugConsole();
// The same on a device of the caller's (tests).
bool CreateDebugConsoleOn(std::unique_ptr<DebugConsole::Printer> printer);
void BuildCommandCompletionList();
void DestroyDebugConsole();
// Draws the console at (0, 0) while ConsoleVisible is set.
void DrawDebugConsole();
// Formats into 128 bytes (longer text is cut at 127 characters) and prints.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where a command line came from.
enum class ConsoleOrigin { Keyboard, DataFile };
enum class ConsoleRuns { FromDataFile, KeyboardOnly };

struct ConsoleCommand {
    const char* name;
    void (*handler)(const char* argument);
    ConsoleRuns runs;
};

// The commands in the order "help" lists them and the lookup follows.
const std::vector<ConsoleCommand>& ConsoleCommandTable();
void ConsoleRegisterCommand(const ConsoleCommand& command);

// Runs one command line: its first word is matched (case-sensitive) against
// the table; an unknown word prints "Unknown: <word>".
void ConsoleExecute(const char* line, ConsoleOrigin origin);
// Runs the console lines of the last battle build ("default.ext"), in
// order, as lines from a data file: the set-up screens call it.
void RunBattleConsoleLines();

// Values only the console's commands set and read.
extern float GrassClipDistanceSquared;  // 3600 at start: 60 metres
extern int PathDisplayMode;             // 0-2
