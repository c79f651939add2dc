// The multiplayer lobbies and their automatic start.
#include "screens/lobby.h"

#include "ai/player_manager.h"
#include "battle/options.h"
#include "core/bitmap.h"
#include "core/data_checksums.h"
#include "core/font.h"
#include "core/util_library.h"
#include "network/chat.h"
#include "network/dplay/directplay.h"
#include "network/lobby_events.h"
#include "network/net_manager.h"
#include "screens/game_screen.h"
#include "screens/message_box_screen.h"
#include "screens/multiplayer_screen.h"
#include "services/audio.h"
#include "services/input_tables.h"
#include "ui/drawing.h"
#include "ui/gadget.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

// Drives the host's and the client's waiting rooms of a network game, from building the chat to
// handing over to the next screen. Input becomes queued network events or a recorded choice, and
// Update counts that choice down before it swaps the window stack. The join side can also move on
// without a click, once nextScreen_ and the flag below are both set. An automatic start stored in
// g_host or g_join runs from Update over two passes, which BuildChat resets at each opening.
bool ScenarioDataReceived = false;

namespace {

// Nothing clears armed after a start. Repeats are held off by autoStep1_ and autoStep2_ instead,
// so a lobby opened again with no network game up makes its automatic start again.
struct AutoStart {
    bool armed = false;
    std::string name, address;
};
AutoStart g_host, g_join;

constexpr int32_t kHostLobbyId = 6;
constexpr int32_t kJoinLobbyId = 7;
constexpr uint8_t kEscape = 0x01, kEnter = 0x1C;
constexpr int kHostSystemTextId = 44;
constexpr int kHostWaitTextId = 45;
constexpr int kHostFailedTextId = 46;
constexpr int kJoinSystemTextId = 47;
constexpr int kJoinWaitTextId = 48;
constexpr int kJoinFailedTextId = 49;
constexpr int kJoinAttempts = 20;

constexpr QV_UI::Rect kScreen{0, 0, 1024, 768};
constexpr QV_UI::Rect kNext{669, 665, 751, 708};
constexpr QV_UI::Rect kBack{269, 665, 351, 708};
constexpr QV_UI::Rect kChatEntry{213, 595, 800, 614};
constexpr int32_t kChatX = 213, kChatY = 250, kChatLineStep = 50;
// Both edges count: 800 - 213 + 1 gives 588 pixels, the same span as the entry field.
constexpr int32_t kChatWidth = 800 - 213 + 1, kChatRows = 2;
constexpr float kChatScale = 0.875f;
constexpr float kEntryScale = 0.75f;

bool WasPressed(uint8_t key) {
    KeyboardState* keys = TheInput ? TheInput->Keyboard() : nullptr;
    return keys && keys->WasPressed(key);
}

std::string Text(int id) { return QV_Util::String::LoadResource(id).GetNarrow(); }

void Tell(int textId, MessageBoxCallback onOk) {
    MessageBoxScreen::Show(Text(textId).c_str(), MessageBoxScreen::OkButton, onOk, nullptr);
}

// Returns a bare new button, which the caller has to put in a ref. Only image slots 1 and 2 get
// the picture; slot 0 is left unset.
QV_UI::Gadget* MakeArrowButton(const QV_UI::Rect& rect, const char* picture) {
    auto* button = new QV_UI::Button;
    button->SetRect(rect);
    button->SetImage(1, picture, 0);
    button->SetImage(2, picture, 0);
    button->SetOverSound("highbeep.wav");
    button->SetClickSound("ClickD.wav");
    return button;
}

// The Ref holds the event during the call, so callers can pass a plain new. With no net manager
// nothing is queued and the event goes with the Ref.
void Enqueue(QV_Net::Event* made) {
    QV_Util::Ref<QV_Net::Event> event(made);
    if (TheNetManager) TheNetManager->Enqueue(event.Get());
}

// What both automatic starts do before their own call: any session ended,
// the data files checked once per run, fresh players under the automatic
// name. The wait box goes before the check, so that its error is shown.
void PrepareAutoStart(const std::string& name, bool host) {
    if (TheNetManager && dp_is_network_game()) TheNetManager->Disconnect();
    dp_startup();
    MessageBoxScreen::Close();
    if (!DataFileChecksumsComputed && !QV_Util::ComputeDataFileChecksums())
        MessageBoxScreen::Show(MakeFileErrorText().GetNarrow(), MessageBoxScreen::OkButton, HandleLostSession,
                               nullptr);
    // The order matters: the players must exist before a role is set up, and the name goes in
    // after that because it is stored under the local player's index.
    QAI::CPlayerManager::CreatePlayers();
    if (host) QAI::CPlayerManager::SetupHost();
    else QAI::CPlayerManager::SetupClient();
    QAI::CPlayerManager::SetPlayerName(QAI::CPlayerManager::GetLocalPlayerIndex(), name.c_str());
    if (TheOptions) TheOptions->player_name = QV_Util::String(name.c_str());
}

}  // namespace

// The shared chat.

LobbyScreen::LobbyScreen(const char* className, int32_t screenId, int systemNameTextId)
    : MenuScreen(className, screenId, true, InSession), systemNameTextId_(systemNameTextId) {}

// Called from each lobby's Build with that lobby's own ChatGadget index: 2 for the host, 1 for the
// client. The index is kept in entryIndex_, which is how HandleChatKeys finds the entry again.
void LobbyScreen::BuildChat(const char* background, int entryIndex) {
    TakeFont();
    QV_UI::BitmapRef picture(QV_UI::LoadBitmap(background, 0));
    if (picture) QV_UI::PlaceBitmap(*picture, kScreen);
    SetBitmap(0, picture.Get());
    auto* entry = new QV_UI::TextEdit;
    entry->SetFont(DefaultFont20);
    entry->SetMaxLength(kChatLength);
    entry->SetTextScale(kEntryScale);
    entry->SetColor(0, 0, 0, 255);
    entry->SetRectLTRB(kChatEntry.left, kChatEntry.top, kChatEntry.right, kChatEntry.bottom);
    entry->SetText(QV_Util::String(), true);
    QV_UI::GadgetRef held(entry);
    SetGadget(entry, entryIndex);
    SetFocus(entry);
    entryIndex_ = entryIndex;
    QV_Net::ChatHistory::Clear();
    QV_Net::ChatHistory::SetCapacity(kChatLines);
    // Rearms the two-pass automatic start. Without this reset a lobby that had tried once would
    // never try again on a later visit.
    autoStep1_ = true;
    autoStep2_ = false;
}

void LobbyScreen::HandleChatKeys() {
    auto* entry = dynamic_cast<QV_UI::TextEdit*>(GetGadget(entryIndex_));
    if (!entry) return;
    // Enter on an empty entry sends nothing. Otherwise the text goes into the event first and the
    // entry is emptied after, since the reverse order would send an empty line.
    if (WasPressed(kEnter)) {
        if (entry->GetText().Empty()) return;
        Enqueue(new QV_Net::Chat(QAI::CPlayerManager::GetLocalPlayerIndex(), entry->GetText(),
                                 QV_Net::Chat::kEverybody));
        entry->SetText(QV_Util::String(), true);
    } else if (WasPressed(kEscape)) {
        entry->SetText(QV_Util::String(), true);
    }
}

bool LobbyScreen::RenderText() {
    QV_Util::Font2* font = GetFont();
    if (!font) return false;
    int32_t y = kChatY;
    // Lines are a fixed 50 pixels apart whatever their length: five of them start at 250, 300,
    // 350, 400 and 450, above the entry at 595. The row limit of 2 goes with that spacing, so
    // change the two together.
    for (uint32_t n = 0; n < QV_Net::ChatHistory::Count(); ++n, y += kChatLineStep) {
        const QV_Net::Chat* line = QV_Net::ChatHistory::Get(n);
        // A missing line still uses up its place, because continue runs the loop's y step too.
        if (!line) continue;
        const int32_t sender = line->GetPlayer();
        // A line keeps the name it was written under once the session has
        // ended and the players are single play's again.
        const QV_Util::String name = sender == QV_Net::kSystemPlayer ? QV_Util::String::LoadResource(systemNameTextId_)
                                     : !line->GetSenderName().empty()
                                         ? QV_Util::String(line->GetSenderName().c_str())
                                         : QV_Util::String(QAI::CPlayerManager::GetPlayerName(sender).c_str());
        QV_UI::DrawWrappedFontText(*font, name + ": " + line->GetText(), float(kChatX), float(y), kChatScale,
                                   kChatWidth, kChatRows, 0);
    }
    return true;
}

// Closing comes before the push, so a lobby that is itself the next screen is closed and then
// built afresh. The lobbies are static objects and outlive the closing of their own window, so
// Update can call this on itself.
void LobbyScreen::LeaveFor(GameWindowClass* next) {
    if (!TheInterfaceController) return;
    TheInterfaceController->CloseAllWindows();
    TheInterfaceController->PushWindow(next, 0);
}

// The host lobby.

MPHostScreen::MPHostScreen() : LobbyScreen("MPHostScreen", kHostLobbyId, kHostSystemTextId) {}

MPHostScreen& MPHostScreen::Get() {
    static MPHostScreen screen;
    return screen;
}

void MPHostScreen::Build() {
    // The temporary ref lasts until the end of the statement and so keeps the button alive while
    // SetGadget takes it.
    SetGadget(QV_UI::GadgetRef(MakeArrowButton(kNext, "Gizmos\\Next_Button.bmp")).Get(), NextGadget);
    SetGadget(QV_UI::GadgetRef(MakeArrowButton(kBack, "Gizmos\\Back_Arrow.bmp")).Get(), BackGadget);
    BuildChat("Multiplayer\\Multiplayer_Host_QOVA.bmp", ChatGadget);
    clientReady_ = true;
}

// A choice made here also ends input, as MenuScreen::HandleInput refuses it from then on, so each
// event below is queued once per visit. OnInput relies on Build having filled both arrow slots.
bool MPHostScreen::OnInput() {
    HandleChatKeys();
    if (GetGadget(NextGadget)->WasLeftClicked()) {
        MakeChoice(NextChosen, QV_UI::kScreenLeaveSeconds);
        if (TheNetManager)
            Enqueue(new QV_Net::EventHostToScenario(TheNetManager->GetPhase(), TheNetManager->GetNextFrameTurn(),
                                                    QAI::CPlayerManager::GetLocalPlayerIndex()));
    } else if (GetGadget(BackGadget)->WasLeftClicked()) {
        MakeChoice(BackChosen, QV_UI::kScreenLeaveSeconds);
        if (TheNetManager && TheNetManager->IsSessionActive())
            Enqueue(new QV_Net::EventPlayerQuit(0, -1, QAI::CPlayerManager::GetLocalPlayerIndex()));
    }
    return true;
}

void MPHostScreen::Update(float seconds) {
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    keep_music_playing();
    // Direction 0 is the fade-in. Until it ends the countdown stands still, no automatic start
    // begins and the Next button keeps its state.
    if (fading_ && fadeDirection_ == 0) return;
    if (!first) exitCountdown_ -= seconds;
    if (!dp_is_network_game() && g_host.armed) {
        // One pass puts up the wait box and the next makes the call, so the box can be drawn
        // before the call blocks. Both steps are then false, and a failed start is not repeated
        // while the lobby stays open.
        if (autoStep1_) {
            MessageBoxScreen::Show(Text(kHostWaitTextId).c_str(), MessageBoxScreen::NoButton, nullptr, nullptr);
            autoStep1_ = false;
            autoStep2_ = true;
        } else if (autoStep2_) {
            autoStep2_ = false;
            StartAutoHost();
        }
    }
    // The return matters as well as the button state. The countdown begins at 1.0 in Open and runs
    // out while the host waits; without the return, choice_ at -1 would count as not NextChosen
    // and lead to the multiplayer screen.
    if (choice_ == -1) {
        QV_UI::Gadget* next = GetGadget(NextGadget);
        if (next && ClientJoined() && clientReady_)
            next->Enable();
        else if (next)
            next->Disable();
        return;
    }
    if (exitCountdown_ > 0.0f) return;
    clientReady_ = false;
    // The cast gives both branches a common type, which two pointers to different screen classes
    // do not have by themselves.
    LeaveFor(choice_ == NextChosen ? static_cast<GameWindowClass*>(&GameScreen::Get()) : &MultiplayerScreen::Get());
}

bool MPHostScreen::ClientJoined() { return dp_is_network_game() && TheNetManager && TheNetManager->IsSessionActive(); }

// Both pointers must be non-null, since a std::string is built from each. Longer input is cut: a
// 60-character name keeps its first 49. The address is only stored here and handed out by
// AutoAddress; StartAutoHost does not use it.
void MPHostScreen::SetAutoHost(const char* playerName, const char* address) {
    g_host = {true, std::string(playerName).substr(0, kAutoNameLength),
              std::string(address).substr(0, kAutoAddressLength)};
}
bool MPHostScreen::AutoHostArmed() { return g_host.armed; }
std::string MPHostScreen::AutoPlayerName() { return g_host.name; }
std::string MPHostScreen::AutoAddress() { return g_host.address; }
void MPHostScreen::SetClientReady() { Get().clientReady_ = true; }

void MPHostScreen::StartAutoHost() {
    PrepareAutoStart(g_host.name, true);
    // A missing net manager is reported in the same way as a failed HostSession.
    if (!TheNetManager || !TheNetManager->HostSession()) Tell(kHostFailedTextId, HandleLostSession);
}

// The join lobby.

MPJoinScreen::MPJoinScreen() : LobbyScreen("MPJoinScreen", kJoinLobbyId, kJoinSystemTextId) {}

MPJoinScreen& MPJoinScreen::Get() {
    static MPJoinScreen screen;
    return screen;
}

void MPJoinScreen::Build() {
    SetGadget(QV_UI::GadgetRef(MakeArrowButton(kBack, "Gizmos\\Back_Arrow.bmp")).Get(), BackGadget);
    BuildChat("Multiplayer\\Multiplayer_Join_QOVA.bmp", ChatGadget);
    // Both flags belong to one visit. A request left over from an earlier one would block input
    // and could move the client on at once.
    nextScreen_ = false;
    moveStarted_ = false;
}

// Once the host has moved on, Back is refused even if the scenario data is still on its way.
bool MPJoinScreen::HandleInput(float seconds) {
    if (nextScreen_) return false;
    return MenuScreen::HandleInput(seconds);
}

bool MPJoinScreen::OnInput() {
    HandleChatKeys();
    if (GetGadget(BackGadget)->WasLeftClicked()) MakeChoice(BackChosen, QV_UI::kScreenLeaveSeconds);
    return true;
}

void MPJoinScreen::Update(float seconds) {
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    keep_music_playing();
    if (fading_ && fadeDirection_ == 0) return;
    if (!first) exitCountdown_ -= seconds;
    if (!dp_is_network_game() && g_join.armed) {
        if (autoStep1_) {
            MessageBoxScreen::Show(Text(kJoinWaitTextId).c_str(), MessageBoxScreen::NoButton, nullptr, nullptr);
            autoStep1_ = false;
            autoStep2_ = true;
        } else if (autoStep2_) {
            autoStep2_ = false;
            StartAutoJoin();
        }
    }
    // The request and the data may arrive in either order; the move waits for the later one.
    const bool moveOn = nextScreen_ && ScenarioDataReceived;
    // The countdown may long since have run out while the client waited, so it is set anew here to
    // give the fade-out its time. moveStarted_ keeps later updates from setting it again, which
    // would put off the leaving for ever.
    if (moveOn && !moveStarted_) {
        exitCountdown_ = QV_UI::kScreenLeaveSeconds;
        StartFade(1, QV_UI::kScreenFadeSeconds);
        moveStarted_ = true;
        return;
    }
    if (exitCountdown_ > 0.0f) return;
    // Tested before the choice, so a client that had already chosen Back still follows the host if
    // both flags are set by the time the countdown ends.
    if (moveOn) {
        // The host's wait message is still up.
        MessageBoxScreen::Close();
        nextScreen_ = false;
        LeaveFor(&GameScreen::Get());
    } else if (choice_ == BackChosen) {
        LeaveFor(&MultiplayerScreen::Get());
    }
}

void MPJoinScreen::SetAutoJoin(const char* playerName, const char* hostAddress) {
    g_join = {true, std::string(playerName).substr(0, kAutoNameLength),
              std::string(hostAddress).substr(0, kAutoAddressLength)};
}
bool MPJoinScreen::AutoJoinArmed() { return g_join.armed; }
std::string MPJoinScreen::AutoPlayerName() { return g_join.name; }
std::string MPJoinScreen::AutoAddress() { return g_join.address; }
void MPJoinScreen::RequestNextScreen() { Get().nextScreen_ = true; }
void MPJoinScreen::Reopen() { LeaveFor(&Get()); }

void MPJoinScreen::StartAutoJoin() {
    PrepareAutoStart(g_join.name, false);
    bool joined = false;
    // Stops at the first success, after 20 attempts, or as soon as there is no net manager. With
    // none from the start no attempt is made and the failure box appears directly.
    for (int attempt = 0; attempt < kJoinAttempts && !joined && TheNetManager; ++attempt)
        joined = TheNetManager->JoinSession(g_join.address.c_str());
    if (!joined) Tell(kJoinFailedTextId, HandleLostSession);
}
