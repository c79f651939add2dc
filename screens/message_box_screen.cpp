// The message window and the lost-session callback.
#include "screens/message_box_screen.h"

#include <utility>

#include "ai/player_manager.h"
#include "network/lobby_events.h"
#include "network/net_manager.h"
#include "screens/multiplayer_screen.h"
#include "screens/screen_trace.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

namespace {

// Runs the program's single message box through one shared window object. Show fills in text, mode
// and callbacks and then pushes the window; Open derives its flags from them, and Build its
// picture and its one usable button. HandleInput turns a click into an answer plus a callback, and
// Close drops both callbacks. Two network helpers stand beside it: one ends a lost session, the
// other queues the client's cancel.
constexpr QV_UI::Rect kPanel{387, 309, 637, 459};
constexpr QV_UI::Rect kTextField{406, 329, 618, 414};
constexpr QV_UI::Rect kButton{503, 428, 521, 447};

// Without an interface controller the screens are left alone, yet the player manager still goes
// back to single play.
void EndLostSession() {
    if (TheInterfaceController) TheInterfaceController->EndSession(&MultiplayerScreen::Get());
    QAI::CPlayerManager::SetupSinglePlayer();
}

// OK is tested first, so a mode with both bits, 3, gets the OK picture.
const char* PanelPicture(int32_t mode) {
    if (mode & MessageBoxScreen::OkButton) return "Common\\OK_Window_QOVA.bmp";
    if (mode & MessageBoxScreen::CancelButton) return "Common\\Cancel_Window_QOVA.bmp";
    return "Common\\Plain_Window_QOVA.bmp";
}

}  // namespace

// The session-ending mark set here is what makes Open turn the box modal. constinit has the value
// ready before any dynamic initialisation runs.
constinit const MessageBoxCallback HandleLostSession = MessageBoxCallback::EndingSession(EndLostSession);

void MessageBoxScreen::Show(const char* text, int mode, MessageBoxCallback onOk, MessageBoxCallback onCancel) {
    MessageBoxWindow& box = MessageBoxWindow::Get();
    // Building a std::string from null is undefined, so null becomes empty text. The copy also
    // frees callers to pass the buffer of a temporary string.
    const std::string shown = text ? text : "";
    // Returns before any member is written, so the box on screen keeps its own text, mode and
    // callbacks.
    if (box.IsOnStack() || !TheInterfaceController) {
        ScreenTrace("message dropped " + shown);
        return;
    }
    box.text_ = shown;
    box.onCancel_ = onCancel;
    box.mode_ = mode;
    box.onOk_ = onOk;
    TheInterfaceController->PushWindow(&box, 0);
    ScreenTrace("message " + std::to_string(box.mode_) + " " + box.text_);
}

void MessageBoxScreen::Close() {
    MessageBoxWindow& box = MessageBoxWindow::Get();
    // Does nothing while the box is off the stack, so requesters need not check first.
    if (box.IsOnStack() && TheInterfaceController) TheInterfaceController->RemoveWindow(&box);
}

bool MessageBoxScreen::IsOpen() { return MessageBoxWindow::Get().IsOnStack(); }
// This refers to the box's own string, whose contents change at the next accepted Show; copy it to
// keep the old text.
const std::string& MessageBoxScreen::GetText() { return MessageBoxWindow::Get().GetText(); }
int MessageBoxScreen::GetMode() { return MessageBoxWindow::Get().GetMode(); }
// Null again after the box has closed, while text and mode stay readable.
MessageBoxCallback MessageBoxScreen::GetOnOk() { return MessageBoxWindow::Get().GetOnOk(); }
MessageBoxCallback MessageBoxScreen::GetOnCancel() { return MessageBoxWindow::Get().GetOnCancel(); }

MessageBoxWindow::MessageBoxWindow() : PopupWindow(false) {}

MessageBoxWindow& MessageBoxWindow::Get() {
    static MessageBoxWindow box;
    return box;
}

void MessageBoxWindow::Open() {
    if (IsOpen()) return;
    // A box without a button is a notice to wait: no cursor.
    if (mode_ & (MessageBoxScreen::OkButton | MessageBoxScreen::CancelButton))
        SetFlags(GetFlags() | QV_UI::WindowShowsCursor);
    else
        SetFlags(GetFlags() & ~uint32_t(QV_UI::WindowShowsCursor));
    // A box that says why the session ended holds the screens below it: no
    // fade, countdown or pending choice of theirs may close it and carry
    // the machine on alone. Its OK decides where they go.
    if (EndsSession())
        SetFlags(GetFlags() | QV_UI::WindowModal);
    else
        SetFlags(GetFlags() & ~uint32_t(QV_UI::WindowModal));
    PopupWindow::Open();
}

void MessageBoxWindow::Build() {
    // Mode 3 becomes 1 before the picture and buttons are chosen; the loop below tests each bit by
    // itself and would leave both buttons active.
    if (mode_ == (MessageBoxScreen::OkButton | MessageBoxScreen::CancelButton)) mode_ = MessageBoxScreen::OkButton;
    SetPanel(PanelPicture(mode_), kPanel);

    QV_UI::TextEdit* edit = MakeTextField(kTextField, 0.5f);
    QV_UI::GadgetRef text(edit);
    edit->SetText(QV_Util::String(text_.c_str()), true);
    edit->Disable();
    SetGadget(text.Get(), TextGadget);
    // Both buttons sit on one spot; only the one the mode names is there.
    for (const auto& [id, bit] : {std::pair{OkGadget, MessageBoxScreen::OkButton},
                                 std::pair{CancelGadget, MessageBoxScreen::CancelButton}}) {
        QV_UI::GadgetRef button(MakeButton(kButton, "Gizmos\\Editor_but_2.bmp"));
        // The other button is still created and stored, so both ids have a gadget.
        if (!(mode_ & bit)) {
            button->Hide();
            button->Disable();
        }
        SetGadget(button.Get(), id);
    }
}

void MessageBoxWindow::Close() {
    PopupWindow::Close();
    // Assigning null also resets the session-ending mark, so EndsSession is false until a later
    // Show sets it.
    onOk_ = nullptr;
    onCancel_ = nullptr;
}

void MessageBoxWindow::OnPop() {
    GameWindowClass::OnPop();
    // The box without a button had hidden the cursor.
    if (!(GetFlags() & QV_UI::WindowShowsCursor) && TheMouseCursor) TheMouseCursor->hidden = 0;
}

// The callback is taken by value, so it survives a Close that clears onOk_ and onCancel_ while it
// runs.
void MessageBoxWindow::Press(int32_t button, MessageBoxCallback callback) {
    Answer(button);
    if (callback) callback();
}

bool MessageBoxWindow::HandleInput(float seconds) {
    // After an answer or a close request no more clicks are read, so a callback cannot run twice
    // for one message.
    if (answer_ != -1 || IsCloseRequested()) return false;
    GameWindowClass::HandleInput(seconds);
    const QV_UI::Gadget* ok = GetGadget(OkGadget);
    const QV_UI::Gadget* cancel = GetGadget(CancelGadget);
    if (ok && ok->WasLeftClicked())
        Press(1, onOk_);
    else if (cancel && cancel->WasLeftClicked())
        Press(2, onCancel_);
    return true;
}

// The event carries the current phase, the next frame's turn and the local player's index. It is
// only queued here; nothing is cancelled yet.
void SendClientCanceled() {
    if (!TheNetManager) return;
    QV_Util::Ref<QV_Net::Event> event(new QV_Net::EventClientCanceled(
        TheNetManager->GetPhase(), TheNetManager->GetNextFrameTurn(), QAI::CPlayerManager::GetLocalPlayerIndex()));
    TheNetManager->Enqueue(event.Get());
}
