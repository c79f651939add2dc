#pragma once
// The save popup over the debriefing (and the editor), and the save game.
#include <string>

#include "ui/game_window.h"

class SavePopupScreen : public GameWindowClass {
public:
    using Completion = void (*)();

    static SavePopupScreen& Get();
    void Open() override;
    void Close() override;

    // Set by the opener before every push.
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }
    void SetCompletion(Completion completion) { completion_ = completion; }

private:
    SavePopupScreen();

    std::string name_;
    Completion completion_ = nullptr;
};

// Writes the save game under the options' save name; true when written.
bool SaveCampaign();
// The popup's completion for the debriefing: the popup's name becomes the
// options' save name, then SaveCampaign.
void SaveCampaignAs();
// How often SaveCampaign was called in this process (tests).
int SaveCampaignCallsForTest();
