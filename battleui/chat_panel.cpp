// The chat panel.
#include "battleui/chat_panel.h"

#include "ai/player_manager.h"
#include "core/font.h"
#include "core/util_library.h"
#include "network/chat.h"
#include "network/net_manager.h"
#include "services/input_tables.h"
#include "ui/text_edit.h"
#include "view/input_controller.h"

namespace {

constexpr uint8_t kEscape = 1, kEnter = 28;
constexpr int32_t kSystemSender = -1;
constexpr int kSystemString = 27;
// Ages in milliseconds of the net manager's clock: a line is opaque for the first 15 seconds and
// gone after the 16th.
constexpr int32_t kOpaqueMs = 15000, kGoneMs = 16000;
constexpr float kLineX = 15.0f, kFirstLineY = 36.0f, kLineStep = 15.0f;
constexpr float kScale = 0.5f;
constexpr int32_t kWrapWidth = 806, kRowsPerLine = 2;
constexpr int32_t kLinear = 8;

struct Colour {
    int red, green, blue;
};
constexpr Colour kSystemColour = {240, 249, 7};
constexpr Colour kLocalColour = {249, 121, 7};
constexpr Colour kOtherColour = {249, 7, 172};

bool WasPressed(uint8_t key) {
    KeyboardState* keys = TheInput ? TheInput->Keyboard() : nullptr;
    return keys && keys->WasPressed(key);
}

// The resource is loaded on the first call and kept, so drawing a system line does not load it
// every frame.
const QV_Util::String& SystemName() {
    static const QV_Util::String name = QV_Util::String::LoadResource(kSystemString);
    return name;
}

// 255 up to 15 s, then falling linearly to nothing at 16 s.
int32_t AlphaOfAge(int32_t age) {
    if (age < kOpaqueMs) return 255;
    // At an age of 15500 this is 500 * 0.001 * 255 = 127.5, cut to 127. Beyond 16000 it would turn
    // negative, which is why RenderLines drops such lines before asking.
    return static_cast<int32_t>(static_cast<double>(kGoneMs - age) * 0.001 * 255.0);
}

}  // namespace

ChatPanel::ChatPanel() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowOnTop); }

ChatPanel& ChatPanel::Get() {
    static ChatPanel panel;
    return panel;
}

// The entry is whatever text edit sits in slot 0, where Open puts it; the callers check for null
// because it does not exist before that.
QV_UI::TextEdit* ChatPanel::GetEntry() const { return dynamic_cast<QV_UI::TextEdit*>(GetGadget(0)); }

void ChatPanel::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    auto* entry = new QV_UI::TextEdit;
    entry->SetRectLTRB(15, 8, 820, 28);
    entry->SetFont(DefaultFont20);
    entry->SetMaxLength(MaxLength);
    entry->SetTextScale(kScale);
    entry->SetColor(kLocalColour.red, kLocalColour.green, kLocalColour.blue, 255);
    entry->SetText(QV_Util::String(), true);
    // The entry starts disabled and hidden although it holds the focus; StartTyping and StopTyping
    // switch it on and off without building it again.
    entry->Disable();
    entry->Hide();
    SetGadget(entry, 0);
    SetFocus(entry);
    LockFocus();
    typing_ = false;
    TellTyping();
    SetOpen(true);
}

void ChatPanel::Reset() {
    GameWindowClass::Reset();
    typing_ = false;
    endedThisPass_ = false;
    QV_Net::ChatHistory::Clear();
    QV_Net::ChatHistory::SetCapacity(KeptLines);
    // Told last, once both flags are down, so the listeners get the settled answer.
    TellTyping();
}

// TakesKeys also depends on whether the panel is on the window stack, so a push or a pop can
// change the answer while both flags stay as they are. That is why OnPush and OnPop tell the
// listeners again.
void ChatPanel::OnPush() {
    GameWindowClass::OnPush();
    TellTyping();
}

void ChatPanel::OnPop() {
    GameWindowClass::OnPop();
    TellTyping();
}

void ChatPanel::TellTyping() const { TellChatTyping(TakesKeys()); }

void ChatPanel::StartTyping() {
    QV_UI::TextEdit* entry = GetEntry();
    // Without an entry typing_ stays false, so the panel never claims the keyboard for a field
    // that is not there.
    if (!entry) return;
    entry->SetText(QV_Util::String(), true);
    entry->Enable();
    entry->Show();
    typing_ = true;
    TellTyping();
}

// Enter and Esc both end here, and the text is wiped either way, so HandleInput has to read it
// before the call.
void ChatPanel::StopTyping() {
    if (QV_UI::TextEdit* entry = GetEntry()) {
        entry->SetText(QV_Util::String(), true);
        entry->Disable();
        entry->Hide();
    }
    typing_ = false;
    // Raised as typing_ falls, so TakesKeys stays true on the stack and the Enter or Esc that
    // ended the entry is not also acted on elsewhere in this pass.
    endedThisPass_ = true;
    TellTyping();
}

bool ChatPanel::HandleInput(float seconds) {
    // A new input pass begins, so the key that ended the entry in an earlier pass no longer holds
    // the keyboard.
    endedThisPass_ = false;
    TellTyping();
    GameWindowClass::HandleInput(seconds);
    if (!typing_) {
        if (WasPressed(kEnter)) StartTyping();
        // Returning here keeps one Enter press from doing two things: falling through, the same
        // press would meet the test below and close the entry it has just opened.
        return false;
    }
    if (WasPressed(kEnter)) {
        QV_UI::TextEdit* entry = GetEntry();
        // Empty text, or no net manager to carry it, sends nothing, but Enter still ends the
        // typing.
        if (entry && !entry->GetText().Empty() && TheNetManager) {
            QV_Util::Ref<QV_Net::Event> line(new QV_Net::Chat(QAI::CPlayerManager::GetLocalPlayerIndex(),
                                                              entry->GetText(), QV_Net::Chat::kEverybody));
            TheNetManager->Enqueue(line.Get());
        }
        StopTyping();
    } else if (WasPressed(kEscape)) {
        StopTyping();
    }
    return false;
}

void ChatPanel::Update(float seconds) {
    GameWindowClass::Update(seconds);
    // Lowers the flag that StopTyping raised and tells the listeners, which gives them the
    // keyboard back.
    endedThisPass_ = false;
    TellTyping();
}

void ChatPanel::RenderLines() {
    QV_Util::Font2* font = DefaultFont20;
    // The net manager is needed for its clock, against which the age of each line is measured.
    if (!font || !TheNetManager) return;
    const int32_t now = TheNetManager->GetElapsedTime();
    const int32_t local = QAI::CPlayerManager::GetLocalPlayerIndex();
    float y = kFirstLineY;
    for (uint32_t n = 0; n < QV_Net::ChatHistory::Count(); ++n, y += kLineStep) {
        const QV_Net::Chat* line = QV_Net::ChatHistory::Get(n);
        if (!line) continue;
        const int32_t age = now - line->GetTime();
        if (age >= kGoneMs) continue;
        const int32_t sender = line->GetPlayer();
        const Colour colour = sender == kSystemSender ? kSystemColour : sender == local ? kLocalColour : kOtherColour;
        // The system sender is -1, not a player's index, so its name comes from the resource and
        // GetPlayerName is not asked.
        const QV_Util::String name =
            sender == kSystemSender ? SystemName() : QV_Util::String(QAI::CPlayerManager::GetPlayerName(sender).c_str());
        QV_UI::SetFontColor(*font, colour.red, colour.green, colour.blue, AlphaOfAge(age));
        QV_UI::DrawWrappedFontText(*font, name + ": " + line->GetText(), kLineX, y, kScale, kWrapWidth, kRowsPerLine,
                                   kLinear);
    }
}

void ChatPanel::Render() {
    GameWindowClass::Render();
    RenderLines();
}

// Off the window stack neither flag counts, so a panel popped in the middle of typing does not
// keep the keyboard.
bool ChatPanel::TakesKeys() const { return IsOnStack() && (typing_ || endedThisPass_); }

bool ChatPanel::IsTyping() { return Get().TakesKeys(); }
