#pragma once
// The two application message boxes; each empties its shared text buffer
// once the box has been shown.

void ShowErrorMessage(const char* text);
void ShowWarningMessage(const char* text);
extern char ErrorMessageText[1024];
extern char WarningMessageText[1024];
