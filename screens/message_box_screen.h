#pragma once
// The one message window of the program: a 250 x 150 panel in the middle of
// the screen with a text and, by its mode, no button, an OK button or a
// Cancel button. Every requester goes through the two static entry points
// of MessageBoxScreen; the window itself is MessageBoxWindow, so its own
// Close (the window stack's) is not the requesters' Close.
//
// There is one box: a request while it is on the window stack is dropped,
// so the text on screen is the first of overlapping requests. The box
// takes all input; it is not modal (the windows below keep updating, their
// waits go on) unless it tells why a session ended (its OK ends the
// session): then the windows below stand still until the OK, so no pending
// choice, fade or countdown of theirs closes it and carries the machine on
// into a set-up or a battle with nobody. A
// button box closes itself at the update after the click, having called
// the button's callback while still on the stack (a Show from inside a
// callback is therefore dropped); a box without a button hides the mouse
// cursor and stays until its requester closes it, or until a screen closes
// all windows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/string.h"
#include "ui/popup_window.h"

// What a button of the box does once clicked: a plain function, or the end
// of the session the box tells of. A box whose OK ends the session holds
// the windows below it until that OK.
class MessageBoxCallback {
public:
    constexpr MessageBoxCallback(std::nullptr_t = nullptr) {}
    constexpr MessageBoxCallback(void (*run)()) : run_(run) {}
    static constexpr MessageBoxCallback EndingSession(void (*run)()) {
        MessageBoxCallback callback(run);
        callback.endsSession_ = true;
        return callback;
    }

    void operator()() const {
        if (run_) run_();
    }
    explicit operator bool() const { return run_ != nullptr; }
    bool EndsSession() const { return endsSession_; }
    friend bool operator==(const MessageBoxCallback&, const MessageBoxCallback&) = default;

private:
    void (*run_)() = nullptr;
    bool endsSession_ = false;
};

class MessageBoxScreen {
public:
    // Bit 0 OK, bit 1 Cancel; both bits are taken as OK.
    enum Mode { NoButton = 0, OkButton = 1, CancelButton = 2 };

    // Opens the window with text; a request while one is open is ignored.
    static void Show(const char* text, int mode, MessageBoxCallback onOk, MessageBoxCallback onCancel);
    // Takes the window off the stack at once when it is on it.
    static void Close();

    static bool IsOpen();
    // What the box shows or last showed.
    static const std::string& GetText();
    static int GetMode();
    static MessageBoxCallback GetOnOk();
    static MessageBoxCallback GetOnCancel();
};

class MessageBoxWindow : public PopupWindow {
public:
    enum Gadgets { TextGadget = 0, OkGadget = 1, CancelGadget = 2 };

    static MessageBoxWindow& Get();

    bool HandleInput(float seconds) override;
    void Open() override;
    void Close() override;
    void OnPop() override;

    // -1 none, 1 OK, 2 Cancel.
    int32_t GetPressedButton() const { return answer_; }
    int32_t GetMode() const { return mode_; }
    const std::string& GetText() const { return text_; }
    MessageBoxCallback GetOnOk() const { return onOk_; }
    MessageBoxCallback GetOnCancel() const { return onCancel_; }
    // Its OK ends the session: it tells why a session ended.
    bool EndsSession() const { return onOk_.EndsSession(); }

private:
    friend class MessageBoxScreen;
    MessageBoxWindow();
    void Build() override;
    void Press(int32_t button, MessageBoxCallback callback);

    std::string text_;
    int32_t mode_ = MessageBoxScreen::OkButton;
    MessageBoxCallback onOk_ = nullptr;
    MessageBoxCallback onCancel_ = nullptr;
};

// The OK of every box that tells why a session ended, also run by the
// cancelling client's own cancel: the window stack leads the screens of the
// session to the multiplayer screen (InterfaceControllerClass::EndSession)
// and the player manager goes back to single play.
extern const MessageBoxCallback HandleLostSession;
// The Cancel of the client's wait for the host: the client gives up, which
// both machines learn when the event executes.
void SendClientCanceled();
