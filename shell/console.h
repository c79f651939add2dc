#pragma once
// The debug console: a text window of 80 x 16 character cells drawn over the
// frame. The commands its lines run are in console_commands.h: what prints
// here (the cover map's progress among them) needs nothing of them.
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
// clear cells, the cursor on the last row, the kit's banner. Start-up goes on
// when it fails, and gives it the command names (BuildCommandCompletionList).
bool CreateDebugConsole();
// The same on a device of the caller's (tests).
bool CreateDebugConsoleOn(std::unique_ptr<DebugConsole::Printer> printer);
void DestroyDebugConsole();
// Draws the console at (0, 0) while ConsoleVisible is set.
void DrawDebugConsole();
// Formats into 128 bytes (longer text is cut at 127 characters) and prints.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
