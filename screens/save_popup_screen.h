#pragma once
// The save popup over the debriefing (and the editor), and the save game.
//
// The opener presets the name and the completion, then pushes the popup. OK
// takes the typed name and calls the completion at once; either button
// takes the popup off the stack at its next update, and the window below,
// never closed, goes on.
#include <cstdint>
#include <string>

#include "ui/popup_window.h"

class SavePopupScreen : public PopupWindow {
public:
    using Completion = void (*)();

    // Gadget ids.
    enum : int32_t { CancelButton = 0, OkButton = 1, NameField = 2 };
    // The longest name the field takes.
    static constexpr int32_t MaxNameLength = 19;

    static SavePopupScreen& Get();
    bool HandleInput(float seconds) override;
    void Close() override;

    // Set by the opener before every push.
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }
    void SetCompletion(Completion completion) { completion_ = completion; }
    Completion GetCompletion() const { return completion_; }
    // -1 none yet, 0 Cancel, 1 OK.
    int32_t GetChosenAction() const { return answer_; }

private:
    SavePopupScreen();
    void Build() override;

    std::string name_;
    Completion completion_ = nullptr;
};

// Writes the save game under the options' save name; true when written.
// When the file cannot be made or written, the game's message box says so
// over the screen that saved (ShowSaveFailure) and the file there before
// stays whole.
bool SaveCampaign();
// The message box "Unable to save <path>: <why the write failed>.", with
// OK, over whatever screen is up, and the same line in the log.
void ShowSaveFailure(const std::string& path);
// The popup's completion for the debriefing: the popup's name becomes the
// options' save name, then SaveCampaign.
void SaveCampaignAs();
// How often SaveCampaign was called in this process (tests).
int SaveCampaignCallsForTest();
