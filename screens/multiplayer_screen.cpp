// The multiplayer choice screen.
#include "screens/multiplayer_screen.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "ai/player_manager.h"
#include "battle/options.h"
#include "core/bitmap.h"
#include "core/data_checksums.h"
#include "core/util_library.h"
#include "network/dplay/directplay.h"
#include "network/net_manager.h"
#include "screens/lobby.h"
#include "screens/main_menu_screen.h"
#include "screens/message_box_screen.h"
#include "services/audio.h"
#include "ui/drawing.h"
#include "ui/gadget.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

namespace {

// Turns a typed name and address into a hosted or joined session and moves on to the matching
// lobby. Build drops any earlier session and resets the state, including the two start flags,
// which are globals of this file. OnInput checks the fields and merely raises a request; Update
// carries it over successive calls to StartSession, which makes the network call. Success or Back
// is recorded as a choice, and Update changes windows once the exit countdown has run out.
constexpr int32_t kScreenId = 5;
constexpr int kNoAddressTextId = 50;
constexpr int kNoNameTextId = 51;
constexpr int kWaitTextId = 52;
constexpr int kHostFailedTextId = 53;
constexpr int kGameFullTextId = 54;
constexpr int kJoinFailedTextId = 55;
constexpr int kBadAddressTextId = 68;
constexpr int32_t kNameLength = 10;
constexpr int32_t kAddressLength = 16;
constexpr int32_t kPhaseNoSession = 2;

constexpr QV_UI::Rect kScreen{0, 0, 1024, 768};
constexpr QV_UI::Rect kHostJoin{418, 360, 552, 441};
constexpr QV_UI::Rect kNext{669, 665, 751, 708};
constexpr QV_UI::Rect kBack{269, 665, 351, 708};
constexpr QV_UI::Rect kName{414, 245, 564, 270};
constexpr QV_UI::Rect kAddress{390, 513, 630, 537};
// The face serving "Tahoma" at 20 is a 39-pixel line at full size: in the
// fields' 25 pixels it would hang below them. This scale keeps a line,
// descenders and all, inside.
constexpr float kFieldScale = 0.6f;

// The two steps of a session start: Next asks for it; the next update puts
// the wait box up; the update after makes the blocking call.
bool g_startRequested = false;
bool g_startPending = false;

// The address join mode starts from: the one last typed for a join. The
// options' own default, "0.0.0.0", names no host, and a join to it failed
// with "Failed to join game session.": the field starts empty instead, and
// Next asks for the host's address.
QV_Util::String JoinAddressText() {
    if (!TheOptions || TheOptions->host_address == QV_Util::String("0.0.0.0")) return QV_Util::String();
    return TheOptions->host_address;
}

// The loaded string is a temporary that lives until Show returns, which is enough because Show
// copies the text.
void Tell(int textId) {
    MessageBoxScreen::Show(QV_Util::String::LoadResource(textId).GetNarrow(), MessageBoxScreen::OkButton,
                           nullptr, nullptr);
}

// Callers wrap the returned pointer in a GadgetRef at once, before handing it to the window.
QV_UI::Gadget* MakeArrowButton(const QV_UI::Rect& rect, const char* picture) {
    auto* button = new QV_UI::Button;
    button->SetRect(rect);
    button->SetImage(1, picture, 0);
    button->SetImage(2, picture, 0);
    button->SetOverSound("highbeep.wav");
    button->SetClickSound("ClickD.wav");
    return button;
}

QV_UI::TextEdit* MakeField(const QV_UI::Rect& rect, int32_t length, const QV_Util::String& text) {
    auto* field = new QV_UI::TextEdit;
    field->SetFont(DefaultFont20);
    field->SetMaxLength(length);
    field->SetTextScale(kFieldScale);
    field->SetColor(0, 0, 0, 255);
    field->SetRectLTRB(rect.left, rect.top, rect.right, rect.bottom);
    field->SetText(text, true);
    return field;
}

QV_UI::TextEdit* Field(const GameWindowClass& window, int index) {
    // Gives null both for a missing gadget and for one that is not a text field, so callers must
    // test the result.
    return dynamic_cast<QV_UI::TextEdit*>(window.GetGadget(index));
}

std::string FieldText(const GameWindowClass& window, int index) {
    const QV_UI::TextEdit* field = Field(window, index);
    // A missing field reads as empty text, which Next then reports like a field left blank.
    return field ? field->GetText().GetNarrow() : std::string();
}

}  // namespace

QV_Util::String MakeFileErrorText() {
    return QV_Util::String("Error! Unable to open or locate file: ") + DataFileChecksumError;
}

MultiplayerScreen::MultiplayerScreen() : MenuScreen("MultiplayerScreen", kScreenId, true, InSession) {}

MultiplayerScreen& MultiplayerScreen::Get() {
    static MultiplayerScreen screen;
    return screen;
}

bool MultiplayerScreen::IsStartRequested() { return g_startRequested; }
bool MultiplayerScreen::IsStartPending() { return g_startPending; }

bool MultiplayerScreen::IsValidAddress(const std::string& text) {
    if (text.empty())
        return false;
    int groups = 1;
    bool digit = false;
    for (char c : text) {
        if (c == '.') {
            if (!digit)
                return false;
            digit = false;
            ++groups;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return groups == 4;
}

QV_Util::String MultiplayerScreen::GetLocalAddressText() {
    // The host name's lookup gives a loopback alias on many systems; the
    // interface list names the address another machine can reach.
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    // On failure the loopback default stays and there is no list to free.
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            // An interface entry may have no address at all, so null is tested before the family
            // is read. The family test in turn must precede the cast to sockaddr_in below.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
                continue;
            if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
                continue;
            // INET_ADDRSTRLEN covers the longest dotted IPv4 text and its terminator.
            char text[INET_ADDRSTRLEN] = {};
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text))) {
                found = text;
                // Leaves only the loop, so the list is still freed below; found holds its own copy
                // of the text.
                break;
            }
        }
        freeifaddrs(list);
    }
    return QV_Util::String(found.c_str());
}

void MultiplayerScreen::Build() {
    QAI::CPlayerManager::CreatePlayers();
    // A running session is disconnected before the phase changes; the phase change is sent whether
    // or not there was one.
    if (TheNetManager) {
        if (dp_is_network_game())
            TheNetManager->Disconnect();
        TheNetManager->SendPhaseChange(kPhaseNoSession);
    }
    // These globals outlive a showing of the screen, so a start left over from an earlier visit
    // must be cleared here.
    g_startRequested = false;
    g_startPending = false;
    // Has to agree with the address field made below, which starts disabled and shows this
    // machine's own address.
    hostMode_ = true;

    QV_UI::BitmapRef background(QV_UI::LoadBitmap("Multiplayer\\Multiplayer_QOVA.bmp", 0));
    // Placing dereferences the bitmap, so it is skipped when loading gave none.
    if (background)
        QV_UI::PlaceBitmap(*background, kScreen);
    SetBitmap(0, background.Get());

    QV_UI::GadgetRef hostJoin(new QV_UI::Switch);
    hostJoin->SetRect(kHostJoin);
    hostJoin->SetImage(1, "Multiplayer\\Join.bmp", 0);
    hostJoin->SetClickSound("ClickD.wav");
    SetGadget(hostJoin.Get(), HostJoinGadget);
    SetGadget(QV_UI::GadgetRef(MakeArrowButton(kNext, "Gizmos\\Next_Button.bmp")).Get(), NextGadget);
    SetGadget(QV_UI::GadgetRef(MakeArrowButton(kBack, "Gizmos\\Back_Arrow.bmp")).Get(), BackGadget);
    const QV_Util::String name = TheOptions ? TheOptions->player_name : QV_Util::String();
    SetGadget(QV_UI::GadgetRef(MakeField(kName, kNameLength, name)).Get(), NameGadget);
    QV_UI::GadgetRef address(MakeField(kAddress, kAddressLength, GetLocalAddressText()));
    address->Disable();
    SetGadget(address.Get(), AddressGadget);

    // The computation is tried only while the checksums are not marked as computed. On failure the
    // box carries HandleLostSession, so it is modal and holds this screen until its OK.
    if (!DataFileChecksumsComputed && !QV_Util::ComputeDataFileChecksums())
        MessageBoxScreen::Show(MakeFileErrorText().GetNarrow(), MessageBoxScreen::OkButton,
                               HandleLostSession, nullptr);
}

bool MultiplayerScreen::OnInput() {
    QV_UI::TextEdit* address = Field(*this, AddressGadget);
    if (GetGadget(HostJoinGadget)->WasLeftClicked() && address) {
        hostMode_ = !hostMode_;
        if (!hostMode_) {
            address->SetText(JoinAddressText(), true);
            address->Enable();
        } else {
            // The typed address is stored before the field is overwritten with the local one, so
            // switching back to join brings it back. It is not checked here, so half-typed text is
            // kept too.
            if (TheOptions)
                TheOptions->host_address = address->GetText();
            address->SetText(GetLocalAddressText(), true);
            address->Disable();
        }
    }
    if (GetGadget(NextGadget)->WasLeftClicked()) {
        // Kept in a member because StartSession reads it in a later update, not during this input.
        address_ = FieldText(*this, AddressGadget);
        const std::string name = FieldText(*this, NameGadget);
        // Only the first failing check is reported. Empty text is tested apart from
        // IsValidAddress, which would reject it too, so that it gets its own message.
        if (address_.empty()) {
            Tell(kNoAddressTextId);
        } else if (!IsValidAddress(address_)) {
            Tell(kBadAddressTextId);
        } else if (name.empty()) {
            Tell(kNoNameTextId);
        } else {
            if (TheOptions) {
                TheOptions->player_name = QV_Util::String(name.c_str());
                // In host mode the field shows this machine's address; storing that would
                // overwrite the remembered host.
                if (!hostMode_)
                    TheOptions->host_address = QV_Util::String(address_.c_str());
            }
            g_startRequested = true;
        }
    }
    if (GetGadget(BackGadget)->WasLeftClicked()) {
        // Back stores the fields without the checks of Next, so an empty name or an unfinished
        // address is kept as it stands.
        if (TheOptions) {
            TheOptions->player_name = QV_Util::String(FieldText(*this, NameGadget).c_str());
            if (!hostMode_)
                TheOptions->host_address = QV_Util::String(FieldText(*this, AddressGadget).c_str());
        }
        // The disconnect and the change of window happen in Update, when the countdown is over.
        MakeChoice(BackToMainMenu, QV_UI::kScreenLeaveSeconds);
    }
    return true;
}

void MultiplayerScreen::StartSession() {
    dp_startup();
    // Stays false without a net manager, which then counts as a failed start.
    bool started = false;
    if (TheNetManager)
        started = hostMode_ ? TheNetManager->HostSession() : TheNetManager->JoinSession(address_.c_str());
    // The wait box must leave the stack before Tell is called: Show drops a request while a box is
    // up, so the failure message would be lost.
    MessageBoxScreen::Close();
    g_startPending = false;
    if (started) {
        MakeChoice(SessionStarted, QV_UI::kScreenLeaveSeconds);
        return;
    }
    // A full game has its own text; every other join failure, a missing net manager included,
    // shares the general one.
    if (hostMode_)
        Tell(kHostFailedTextId);
    else
        Tell(TheNetManager && TheNetManager->GetLastJoinError() == DPNERR_SESSIONFULL ? kGameFullTextId
                                                                                       : kJoinFailedTextId);
    // With no choice pending Update opens no other window, and the player can try again.
    choice_ = -1;
}

void MultiplayerScreen::Leave(GameWindowClass* next) {
    if (!TheInterfaceController)
        return;
    // Every open window goes before the next screen is pushed, so none stays beneath it.
    TheInterfaceController->CloseAllWindows();
    TheInterfaceController->PushWindow(next, 0);
}

void MultiplayerScreen::Update(float seconds) {
    // Read before the base class update, so it describes the state on entry.
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    keep_music_playing();
    // While such a fade runs, neither a start nor an exit is handled; the flags keep their values
    // for a later update.
    if (fading_ && fadeDirection_ == 0)
        return;
    if (g_startRequested) {
        MessageBoxScreen::Show(QV_Util::String::LoadResource(kWaitTextId).GetNarrow(),
                               MessageBoxScreen::NoButton, nullptr, nullptr);
        g_startRequested = false;
        g_startPending = true;
        // Returning here leaves the blocking call to the next update. Making it now would stall
        // the program before the wait box could be drawn.
        return;
    }
    if (g_startPending) {
        StartSession();
        return;
    }
    // The first update's time is not counted, so the countdown begins with the second.
    if (!first)
        exitCountdown_ -= seconds;
    if (exitCountdown_ > 0.0f)
        return;
    if (choice_ == SessionStarted) {
        // The cast gives the conditional a common type: the join screen's pointer converts to the
        // base pointer, whereas two different screen pointers would not compile.
        Leave(hostMode_ ? static_cast<GameWindowClass*>(&MPHostScreen::Get()) : &MPJoinScreen::Get());
    } else if (choice_ == BackToMainMenu) {
        if (TheNetManager)
            TheNetManager->Disconnect();
        Leave(&MainMenuScreen::Get());
    }
}
