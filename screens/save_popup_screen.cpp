// The save popup and the save game.
#include "screens/save_popup_screen.h"

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "screens/message_box_screen.h"
#include "ui/text_edit.h"
#include "win/debug.h"
#include "win/file_writer.h"

namespace {

// Counts calls, not written files: SaveCampaign raises it before its first check, so failed saves
// and calls without options count too.
int g_saveCalls = 0;

constexpr QV_UI::Rect kPanel{337, 319, 688, 449};
constexpr QV_UI::Rect kCancel{401, 412, 419, 431};
constexpr QV_UI::Rect kOk{572, 412, 590, 431};
constexpr QV_UI::Rect kName{369, 370, 652, 387};
// The trailing space belongs to the set, so a name may hold spaces; dots and slashes are not in
// it.
constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";

}  // namespace

SavePopupScreen::SavePopupScreen() : PopupWindow(false) {}

SavePopupScreen& SavePopupScreen::Get() {
    static SavePopupScreen screen;
    return screen;
}

void SavePopupScreen::Build() {
    SetPanel("Common\\Savegame_Window_QOVA.bmp", kPanel);
    SetGadget(QV_UI::GadgetRef(MakeButton(kCancel)).Get(), CancelButton);
    QV_UI::GadgetRef ok(MakeButton(kOk));
    // OK starts disabled even with a preset name; the first HandleInput that finds text in the
    // field enables it.
    ok->Disable();
    SetGadget(ok.Get(), OkButton);

    QV_UI::TextEdit* field = MakeTextField(kName, 0.6f);
    QV_UI::GadgetRef gadget(field);
    field->SetMaxLength(MaxNameLength);
    field->SetAllowedCharacters(kNameCharacters);
    field->SetText(QV_Util::String(name_.c_str()), true);
    SetGadget(gadget.Get(), NameField);
    SetFocus(gadget.Get());
}

void SavePopupScreen::Close() {
    if (!IsOpen()) return;
    PopupWindow::Close();
    // Dropped so that a later opening which sets no completion does not run this one. The early
    // return above spares a completion set before the push.
    completion_ = nullptr;
}

bool SavePopupScreen::HandleInput(float seconds) {
    // Once a button has answered, further clicks are ignored, so a second click cannot run the
    // completion again.
    if (answer_ != -1) return false;
    GameWindowClass::HandleInput(seconds);
    QV_UI::Gadget* cancel = GetGadget(CancelButton);
    QV_UI::Gadget* ok = GetGadget(OkButton);
    const auto* field = static_cast<const QV_UI::TextEdit*>(GetGadget(NameField));
    if (cancel && cancel->WasLeftClicked()) Answer(0);
    if (ok && ok->WasLeftClicked()) {
        Answer(1);
        // Stored before the completion runs, because SaveCampaignAs reads the name back through
        // GetName.
        if (field) name_ = field->GetText().GetNarrow();
        if (completion_) completion_();
    }
    if (ok && field) {
        if (field->GetText().Empty())
            ok->Disable();
        else
            ok->Enable();
    }
    return true;
}

// Gathers everything in the archive and writes the file last. If the options or the players cannot
// be added, it returns false with no WriteFile and no message box.
bool SaveCampaign() {
    ++g_saveCalls;
    if (!TheOptions) return false;
    const QV_Util::String path = TheOptions->GetSavePath();
    QV_Util::Archive archive;
    QV_GameSystem::AddToArchive(archive, QV_GameSystem::TheCampaign);
    bool ok = TheOptions->WriteScenarioOptions(archive) && QAI::CPlayerManager::WritePlayers(archive);
    if (ok) {
        // A survivor out of line is logged by the writer and saved as it
        // stands: the campaign is worth more than a fault of the records.
        if (TheScenario) {
            TheScenario->write_survivors(archive);
        } else {
            // No battle to take the forces from: a record of no groups.
            auto* none = new scenario();
            none->group_count = 0;
            archive.Add(none);
        }
        ok = archive.WriteFile(path);
        // The old file, if any, is left whole by the writer.
        if (!ok) ShowSaveFailure(path.GetNarrow());
    }
    return ok;
}

void ShowSaveFailure(const std::string& path) {
    // The reason is asked for here and not passed in, so call this right after the failed write,
    // before another one.
    const std::string text = "Unable to save " + path + ": " + win::LastWriteFailure() + ".";
    win::DebugOutput(text + "\n");
    MessageBoxScreen::Show(text.c_str(), MessageBoxScreen::OkButton, nullptr, nullptr);
}

void SaveCampaignAs() {
    if (TheOptions) TheOptions->save_name = QV_Util::String(SavePopupScreen::Get().GetName().c_str());
    // A completion returns nothing, so the result is dropped here; the player learns of a failed
    // write from the message box.
    SaveCampaign();
}

int SaveCampaignCallsForTest() { return g_saveCalls; }
