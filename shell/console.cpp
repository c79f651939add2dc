// The debug console: its text engine and the game's console window.
#include "shell/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "gfx/charset.h"
#include "kit/kit.h"
#include "shell/main_window.h"

// ---- The text engine ----

namespace {

// Keeps a grid of characters with a cursor, edits it one character at a time and prints it over
// the frame through a Printer. Text enters by ConsolePrintf or PutString, and PutChar turns each
// character into a cell, a cursor move, a new row or a tab completion. A cell of 0 is empty and
// ends the row's text for RowText, while drawing goes on to filled cells after it. The game's
// single console sits below the text engine and must be created before its prints have an effect.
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
    // The constructor is private, so this test is what lets the other methods use the printer
    // unchecked and count on at least one cell.
    if (!printer || columns <= 0 || rows <= 0) return nullptr;
    return std::unique_ptr<DebugConsole>(new DebugConsole(columns, rows, std::move(printer), std::move(callback)));
}

void DebugConsole::Clear() {
    std::fill(text_.begin(), text_.end(), 0);
    column_ = row_ = 0;
}

// The top row is lost and the cursor stays where it is; NextRow puts it back on the last row
// itself.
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

// Completes the word before the cursor, or moves to the next tab stop when the cursor is at column
// 0 or there are no words. With "frame" in the list and "set fr" typed, the blank at 3 makes the
// word start at 4; "frame" fills cells 4 to 8 and the cursor lands on 9.
void DebugConsole::Tab() {
    if (column_ > 0 && !completions_.empty()) {
        // Ends the row's text at the cursor, so that what lies to the right is not taken for part
        // of the word.
        At(column_, row_) = 0;
        std::string text = RowText(row_);
        size_t blank = text.rfind(' ');
        size_t start;
        // Without a blank the word starts at column 0, but only if the text reaches the cursor
        // unbroken; an empty cell between them leaves nothing to complete.
        if (blank != std::string::npos) start = blank + 1;
        else if (int(text.size()) == column_) start = 0;
        else return;
        std::string_view word = std::string_view(text).substr(start);
        for (const std::string& entry : completions_) {
            // A match is by prefix and by case. After a trailing blank the word is empty, so the
            // first entry fits.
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
    // Stops are 8 cells apart: column 3 goes to 8, and 8 to 16. In 80 columns, 77 gives 80, which
    // wraps to column 0 of the same row.
    column_ = (column_ / 8 + 1) * 8;
    if (column_ >= columns_) column_ = 0;
}

void DebugConsole::PutChar(char c) {
    switch (c) {
        case 8:
            if (column_ > 0) --column_;
            // A blank, not 0: an empty cell here would cut the row's text short for RowText.
            At(column_, row_) = ' ';
            return;
        case 9:
            Tab();
            return;
        case 10:
        case 13:
            // Carriage return and line feed each start a row, so the pair together moves down two.
            At(column_, row_) = 0;
            NextRow();
            return;
        case 127:
            return;
        default:
            At(column_, row_) = c;
            // Wrapping at once keeps the cursor inside the grid. A line of exactly 80 characters
            // and its newline therefore leaves an empty row behind it.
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
    // The count is in draws, not time: with a period of 10 the cursor is hidden for draws 1 to 5
    // and shown for 6 to 11, then the count restarts.
    if (blink_ > BlinkPeriod / 2) printer_->Print("_", x + CellWidth * column_, y + CellHeight * row_);
    if (blink_ > BlinkPeriod) blink_ = 0;
}

void DebugConsole::Draw(int x, int y) {
    // The drawing passed on refers to this call's x and y, so the callback must run it before
    // returning and not store it.
    if (callback_) callback_([&] { DrawCells(x, y); });
    else DrawCells(x, y);
}

// ---- The game's console ----

namespace {

std::unique_ptr<DebugConsole> g_console;
constexpr int kKitVersion = kit::kVersion;

}  // namespace

DebugConsole* TheDebugConsole() { return g_console.get(); }

bool CreateDebugConsoleOn(std::unique_ptr<DebugConsole::Printer> printer) {
    g_console = DebugConsole::Create(80, 16, std::move(printer));
    if (!g_console) return false;
    g_console->SetColors(gfx::MakeColor(255, 255, 255, 255), gfx::MakeColor(0, 0, 0, 0));
    // Starting on the last row makes new lines push older ones upwards.
    g_console->SetCursor(0, 15);
    // The version is read as hex digits: 0x352 would print as 3.52. The console must already be in
    // g_console, since ConsolePrintf prints there.
    ConsolePrintf("3D kit V%d.%d%d started.\n", (kKitVersion >> 8) & 0xFF, (kKitVersion >> 4) & 0xF,
                  kKitVersion & 0xF);
    return true;
}

bool CreateDebugConsole() {
    // The camera's frame buffer is the window's render target.
    gfx::Device* device = MainWindowDevice();
    if (!device) return false;
    return CreateDebugConsoleOn(DebugConsole::RasterPrinter(*device));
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
    // Text that was cut has lost its closing newline too, so the next print goes on in the same
    // row.
    g_console->PutString(buffer);
}
