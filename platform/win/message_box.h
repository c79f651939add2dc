#pragma once
// Application message boxes. Every box is logged to standard error; it is
// shown on screen (an SDL message box, modal until closed) when a display is
// present, boxes are switched on and no test is capturing them.
//
// Texts are the game's narrow code-page-1252 text.
#include <string>
#include <string_view>
#include <vector>

namespace win {

enum class MessageBoxIcon { Error, Warning, Information };

inline constexpr const char* kErrorTitle = "QOVA Application Error";
inline constexpr const char* kWarningTitle = "QOVA Application Warning";

void MessageBox(std::string_view text, std::string_view title, MessageBoxIcon icon);
// The two boxes of the application, with their titles and icons.
void ShowErrorBox(std::string_view text);
void ShowWarningBox(std::string_view text);

// Automated runs switch the on-screen box off so nothing waits for a click.
void SetMessageBoxesOnScreen(bool shown);
// The window the box belongs to (an SDL_Window*), or nullptr.
void SetMessageBoxParent(void* sdlWindow);

struct MessageBoxRecord {
    std::string text;
    std::string title;
    MessageBoxIcon icon;
};

// While one lives, boxes are recorded here instead of shown. Captures nest;
// the newest receives.
class MessageBoxCapture {
public:
    MessageBoxCapture();
    ~MessageBoxCapture();
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

    const std::vector<MessageBoxRecord>& Boxes() const { return boxes_; }

private:
    friend void MessageBox(std::string_view, std::string_view, MessageBoxIcon);
    std::vector<MessageBoxRecord> boxes_;
    MessageBoxCapture* previous_;
};

}  // namespace win
