// The two application message boxes.
#include "shell/message_boxes.h"

#include "win/message_box.h"

// Shows an error or warning box and then empties the matching buffer, in that order because the
// text passed in may be that buffer.
char ErrorMessageText[1024];
char WarningMessageText[1024];

void ShowErrorMessage(const char* text) {
    win::MessageBox(text, win::kErrorTitle, win::MessageBoxIcon::Error);
    ErrorMessageText[0] = '\0';
}

void ShowWarningMessage(const char* text) {
    win::MessageBox(text, win::kWarningTitle, win::MessageBoxIcon::Warning);
    WarningMessageText[0] = '\0';
}
