#pragma once
// The debugger-output sink: the shell's and the environment library's
// diagnostics ("Render() - CameraClear failed!\n"). As on Windows with no
// debugger attached, the text goes nowhere unless someone listens: the shell
// may echo it to standard error, and tests capture it.
#include <string>
#include <string_view>

namespace win {

void DebugOutput(std::string_view text);

// Echo every text to standard error (off at start).
void SetDebugOutputEcho(bool toStderr);

// A progress note (a file being read, a device found, a step begun): sent
// as DebugOutput sends, but echoed only while notes are echoed too, so a
// player's terminal shows what went wrong and not every file read.
void DebugNote(std::string_view text);

// Echo the notes as well (off at start; the trace or --verbose turn it on).
void SetDebugNoteEcho(bool toStderr);

// Whether a note would go anywhere: an echo or a capture. A caller whose
// note costs to compose may skip it otherwise.
bool DebugNoteHeard();

// While one lives, every text is also appended to it. Captures nest; the
// newest receives.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    const std::string& Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    friend void DebugOutput(std::string_view text);
    friend void DebugNote(std::string_view text);
    std::string text_;
    DebugOutputCapture* previous_;
};

}  // namespace win
