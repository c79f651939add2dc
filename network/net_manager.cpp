// The lock-step scheduler: turns, queues, frames and the keep-alive.
#include "network/net_manager.h"

#include <iterator>

#include "network/dplay/directplay.h"
#include "network/battle_files.h"
#include "network/chat.h"
#include "network/flow_events.h"
#include "network/session_events.h"
#include "win/clock.h"
#include "win/debug.h"
#include "win/resources.h"

QV_Net::NetManager* TheNetManager = nullptr;

namespace QV_Net {
namespace {

bool g_elapsedStarted = false;
int g_lastElapsedMs = 0;

SinglePlaySeam g_singlePlaySeam;
NetSeam* g_gameSeam = nullptr;
thread_local NetManager* t_executing = nullptr;

constexpr int kLostConnectionTextId = 64;
constexpr int kJoinedTextId = 66;
constexpr int kLeftTextId = 67;
constexpr int32_t kSessionPlayers = 2;
// After the battle a lost connection ends the session without a word.
constexpr int32_t kPhaseAfterBattle = 5;
constexpr int32_t kClientPlayer = 1;
// The second expiry without an answer gives the connection up.
constexpr int32_t kLostAfterExpiries = 2;

// Wrapping difference: the system timer runs over after 49 days.
int32_t MsSince(int32_t start, int32_t now) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
}

// Wrapping add: the clocks are allowed to run over.
int32_t AddWrapping(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// What a client may put in its frame: events of the classes a client may
// send, for player 1 only. Anything else would let it act for the host.
// A system line the client addresses to itself (a notice only its player
// sees) is the one exception: the host does not show it.
bool ClientMaySend(const Event& event) {
    if (!event.IsClientSendable())
        return false;
    if (event.GetPlayer() == kClientPlayer)
        return true;
    const auto* line = dynamic_cast<const Chat*>(&event);
    return line && line->GetPlayer() == kSystemPlayer && line->GetTarget() == kClientPlayer;
}

// The session layer's notices, told to the debugger output.
void Remark(int32_t type) {
    static const char* const kRemarks[] = {"Player Joined", "Server Player Joined", "Player Left", "Connection Lost"};
    if (type >= 0 && type < static_cast<int32_t>(std::size(kRemarks)))
        win::DebugNote(std::string("Net Remark: Processing ") + kRemarks[type] + " event.\n");
}

}  // namespace

std::string LostConnectionText;
std::string NetDebugFileName;

void SetGameSeam(NetSeam* seam) { g_gameSeam = seam; }

NetManager::NetManager(NetSeam* seam) : seam_(seam ? seam : g_gameSeam ? g_gameSeam : &g_singlePlaySeam) {
    SetGameClock(0);
}

NetManager::~NetManager() {
    hostFrame_.Release();
    clientFrame_.Release();
    for (EventQueue& queue : queues_)
        queue.Clear();
    replayLog_.Clear();
    SetGameClock(0);
}

bool NetManager::IsHostSide() { return !seam_->IsNetworkGame() || seam_->IsHost(); }

void NetManager::Enqueue(Event* event) {
    if (!event)
        return;
    // Phase -1 is never queued; a peer's or a fault's phase outside the six
    // queues must not index past them.
    const int32_t phase = event->GetPhase();
    if (phase < 0 || phase >= kPhaseQueueCount)
        return;
    // A turn stamp already passed is kept: the event runs with the next
    // frame that drains its queue.
    queues_[phase].Push(event);
}

void NetManager::EnqueueAndRecord(Event* event) {
    if (!event)
        return;
    // Held meanwhile, so a fresh event that neither keeps is freed.
    QV_Util::Ref<Event> held(event);
    Enqueue(event);
    replayLog_.Add(event);
}

bool NetManager::RunReplay() {
    if (sessionActive_ || seam_->IsNetworkGame())
        return false;
    replayLog_.FillQueue(queues_[PhaseLoading]);
    if (!replayLog_.FillQueue(queues_[PhaseBattle]))
        return false;
    ResetTurnCounter();
    return true;
}

void NetManager::FillFrame(Frame* frame) {
    if (!frame)
        return;
    frame->Clear();
    frame->SetPhase(phase_);
    frame->SetTurn(nextFrameTurn_);
    auto drain = [frame](EventQueue& queue) {
        while (Event* event = queue.Front()) {
            frame->Push(event);
            queue.Pop();
        }
    };
    drain(queues_[PhaseAny]);
    if (phase_ >= 0 && phase_ < kPhaseQueueCount)
        drain(queues_[phase_]);
}

void NetManager::ExecuteFrame() {
    // Keep the frame alive: an event may replace the stored one.
    QV_Util::Ref<HostFrame> frame = hostFrame_;
    if (!frame)
        return;
    struct Executing {
        NetManager* outer = t_executing;
        explicit Executing(NetManager* manager) { t_executing = manager; }
        ~Executing() { t_executing = outer; }
    } executing(this);
    while (Event* front = frame->Front()) {
        QV_Util::Ref<Event> event(front);
        frame->Pop();
        event->Execute();
        if (observer_)
            observer_->OnEventExecuted(*event);
    }
}

void NetManager::SendFrame(Frame* frame) { SendEvent(frame); }

void NetManager::SendEvent(Event* event) {
    if (!event || !seam_->IsMultiplayer())
        return;
    QV_Util::Ref<Packet> packet(new Packet(event));
    SendPacket(packet.Get());
}

bool NetManager::SendPacket(Packet* packet) {
    if (!packet)
        return false;
    const std::vector<uint8_t>& bytes = packet->GetBytes();
    const auto length = static_cast<int32_t>(bytes.size());
    if (IsHostSide())
        return seam_->ServerSendAll(bytes.data(), length);
    return seam_->ClientSend(bytes.data(), length);
}

QV_Util::Ref<Packet> NetManager::ReceivePacket() {
    std::vector<uint8_t> bytes;
    const bool received = IsHostSide() ? seam_->ServerReceive(bytes) : seam_->ClientReceive(bytes);
    if (!received || bytes.empty())
        return {};
    return QV_Util::Ref<Packet>(new Packet(bytes.data(), static_cast<int32_t>(bytes.size())));
}

void NetManager::SetSessionActive(bool active, const std::string& why) {
    if (sessionActive_ && !active)
        win::DebugOutput("Session ended: " + why + ".\n");
    sessionActive_ = active ? 1 : 0;
    firstFrameOfSession_ = sessionActive_;
    frameWaitArmed_ = 0;
    // A ping of an earlier session, never answered, would count against
    // this one: the next joiner's first wait would end it at once.
    pingArmed_ = 0;
    pingCounter_ = 0;
    handShakes_ = {};
}

void NetManager::SendStartGame() {
    QV_Util::Ref<Event> event(new EventStartGame(phase_, nextFrameTurn_, seam_->GetLocalPlayerIndex()));
    Enqueue(event.Get());
}

void NetManager::SendPauseGame() {
    QV_Util::Ref<Event> event(new EventPauseGame(phase_, nextFrameTurn_, seam_->GetLocalPlayerIndex()));
    Enqueue(event.Get());
}

void NetManager::SendUnpauseGame() {
    QV_Util::Ref<Event> event(new EventUnpauseGame(phase_, nextFrameTurn_, seam_->GetLocalPlayerIndex()));
    Enqueue(event.Get());
}

void NetManager::SendPhaseChange(int phase) {
    requestedPhase_ = phase;
    QV_Util::Ref<Event> event(new EventPhaseChange(PhaseAny, kAnyTurn, seam_->GetLocalPlayerIndex()));
    Enqueue(event.Get());
}

void NetManager::Disconnect(const std::string& why) {
    seam_->ShutdownTransport();
    SetSessionActive(false, why);
    seam_->SetupSinglePlayer();
}

void NetManager::LoseConnection(bool showMessage, const std::string& why) {
    seam_->CloseMessageBox();
    if (seam_->IsNetworkGame()) {
        Disconnect(why);
    } else {
        // The layer has already let the connection go; the session ends all
        // the same, or this machine would wait for frames that cannot come.
        // The player manager goes back to single play with the message's OK.
        SetSessionActive(false, why);
    }
    if (showMessage)
        seam_->ShowLostConnection(LostConnectionText.c_str());
}

void NetManager::RefusePeer() {
    refusal_ = IsHostSide() ? "the client sent what this game cannot take (unreadable, out of step or too large)"
                            : "the host sent what this game cannot take (unreadable or out of step)";
    if (IsHostSide()) {
        // The client's player is lost; the host plays on.
        seam_->DropLastSender();
        SetSessionActive(false, refusal_);
    } else {
        OnClientSystemMessage(kDpConnectionLost);
    }
    refusal_ = nullptr;
}

std::string NetManager::WhyTheLinkWent() {
    if (refusal_)
        return refusal_;
    const std::string link = seam_->LinkEnd();
    return link.empty() ? "the connection was lost" : link;
}

bool NetManager::HostSession() {
    const std::string name = seam_->GetPlayerName(seam_->GetLocalPlayerIndex());
    const bool hosted = seam_->HostTransport(name.c_str(), dpSettings_, kSessionPlayers, [this](int32_t type, const void* data) {
        OnHostSystemMessage(type, data);
    });
    pingEnabled_ = 1;
    // Read now, once in the run, not in the frame that compares it.
    if (hosted)
        BattleFileChecksum();
    return hosted;
}

bool NetManager::JoinSession(const char* address) {
    const std::string name = seam_->GetOptionsPlayerName();
    const bool joined = seam_->JoinTransport(name.c_str(), address, dpSettings_.port);
    seam_->SetClientNotifyCallback([this](int32_t type, const void*) { OnClientSystemMessage(type); });
    if (!joined) {
        lastJoinError_ = seam_->LastJoinError();
        return false;
    }
    seam_->SetupClient();
    SetSessionActive(true);
    SendPhaseChange(PhaseLobby);
    turnClockRunning_ = 1;
    pingEnabled_ = 1;
    QV_Util::Ref<Event> checksum(
        new DataChecksum(seam_->GetLocalPlayerIndex(), DataFileChecksums, BattleFileChecksum(), JoinScenarioHash(),
                         EncodeBattleFiles(BattleFileEntries())));
    Enqueue(checksum.Get());
    return true;
}

void NetManager::OnHostSystemMessage(int32_t type, const void* data) {
    // A client joining has a remark of its own.
    if (type != kDpClientJoined)
        Remark(type);
    switch (type) {
    case kDpClientJoined: {
        if (!data)
            return;
        const auto* player = static_cast<const DpPlayer*>(data);
        seam_->SetupHost();
        win::DebugOutput(std::string("Net Remark: Client Player ") + player->name + " joining from " +
                         player->address + ".\n");
        SendPhaseChange(PhaseLobby);
        turnClockRunning_ = 1;
        seam_->SetGuestPlayer(player->name);
        // The host runs the frame it holds at its next frame turn, then
        // waits for the client's first.
        SetSessionActive(true);
        frameReady_ = 1;
        const int32_t local = seam_->GetLocalPlayerIndex();
        QV_Util::Ref<Event> welcome(new ClientWelcome(QV_Util::String(seam_->GetPlayerName(0).c_str()),
                                                      seam_->GetPlayerSide(0)));
        Enqueue(welcome.Get());
        QV_Util::Ref<Event> joinedLine(new Chat(
            kSystemPlayer, QV_Util::String((player->name + StringTableText(kJoinedTextId)).c_str()), local));
        Enqueue(joinedLine.Get());
        QV_Util::Ref<Event> seed(new SeedRandom(PhaseAny, kAnyTurn, kSystemPlayer, LastSeed));
        Enqueue(seed.Get());
        break;
    }
    case kDpPlayerLeft: {
        if (!data)
            break;
        // Only the host lobby waits for a client that may come again. A
        // client gone anywhere else (crashed, timed out) sent no quit, and
        // every later hand-shake would wait for it for ever.
        const auto* player = static_cast<const DpPlayer*>(data);
        const std::string why = std::string(player->name) + " left: " + WhyTheLinkWent();
        if (seam_->IsHostLobbyCurrent()) {
            QV_Util::Ref<Event> leftLine(
                new Chat(kSystemPlayer, QV_Util::String((player->name + StringTableText(kLeftTextId)).c_str()),
                         seam_->GetLocalPlayerIndex()));
            Enqueue(leftLine.Get());
            SetSessionActive(false, why);
        } else {
            LoseConnectionUnlessOver(why);
        }
        break;
    }
    case kDpConnectionLost:
        LoseConnectionUnlessOver("the connection to the client was lost: " + WhyTheLinkWent());
        break;
    default:
        break;
    }
}

void NetManager::LoseConnectionUnlessOver(const std::string& why) {
    // A two-player battle is a single battle (game mode 0) too: the player
    // is told wherever a session runs, except after the battle.
    LoseConnection(phase_ != kPhaseAfterBattle, why);
}

void NetManager::OnClientSystemMessage(int32_t type) {
    Remark(type);
    if (type == kDpPlayerLeft) {
        SetSessionActive(false, "the host left");
    } else if (type == kDpConnectionLost) {
        const bool wasActive = sessionActive_ != 0;
        const std::string why = "the connection to the host was lost: " + WhyTheLinkWent();
        RunLastFrames();
        // A frame that ended the session has said why.
        if (!wasActive || sessionActive_)
            LoseConnectionUnlessOver(why);
    }
}

void NetManager::RunLastFrames() {
    if (!sessionActive_ || seam_->IsHost())
        return;
    if (frameReady_ && hostFrame_)
        RunLastFrame();
    frameReady_ = 0;
    std::vector<uint8_t> bytes;
    while (sessionActive_ && seam_->ClientReceive(bytes)) {
        QV_Util::Ref<Packet> packet(new Packet(bytes.data(), static_cast<int32_t>(bytes.size())));
        QV_Util::Object* object = packet->IsReadable() ? packet->GetObject() : nullptr;
        if (!object || !object->IsKindOf(&HostFrame::StaticClassInfo()))
            continue;
        // Frames come in order: none after one out of step is in step.
        if (!IsFrameDue(*static_cast<HostFrame*>(object)))
            break;
        TakeFrame();
        hostFrame_ = static_cast<HostFrame*>(object);
        RunLastFrame();
    }
}

void NetManager::RunLastFrame() {
    currentTurn_ = nextFrameTurn_;
    ExecuteFrame();
    AdvanceFrameTurn();
}

bool NetManager::IsFrameDue(const Frame& frame) const {
    return firstFrameOfSession_ || frame.GetTurn() == nextFrameTurn_;
}

void NetManager::TakeFrame() { firstFrameOfSession_ = 0; }

bool NetManager::MergeClientFrame(ClientFrame* clientFrame) {
    if (clientFrame->Count() > kMaxClientFrameEvents)
        return false;
    const auto seed = static_cast<int32_t>(ThePerfClock.NowMs());
    LastSeed = seed;
    Enqueue(new SeedRandom(PhaseAny, kAnyTurn, kSystemPlayer, seed));
    FillFrame(hostFrame_.Get());
    for (int32_t i = 0; i < clientFrame->Count(); ++i) {
        Event* event = clientFrame->Get(i);
        if (ClientMaySend(*event))
            hostFrame_->Push(event);
    }
    SendFrame(hostFrame_.Get());
    return true;
}

void NetManager::AnswerPing(Ping* ping) {
    if (ping->GetCounter() == Ping::kAnswer) {
        pingArmed_ = 0;
    } else if (ping->GetPlayer() != seam_->GetLocalPlayerIndex()) {
        ping->SetCounter(Ping::kAnswer);
        SendEvent(ping);
    }
}

void NetManager::ReceiveFrame(bool hostSide, bool& anyPacket) {
    while (QV_Util::Ref<Packet> packet = ReceivePacket()) {
        anyPacket = true;
        // Messages arrive reliably and in order: what could not be read
        // will never come again, so waiting for it would be for ever.
        if (!packet->IsReadable()) {
            RefusePeer();
            return;
        }
        QV_Util::Object* object = packet->GetObject();
        if (!object)
            continue;
        if (object->IsKindOf(&Frame::StaticClassInfo())) {
            if (hostSide) {
                clientFrame_ = object->IsKindOf(&ClientFrame::StaticClassInfo()) ? static_cast<ClientFrame*>(object)
                                                                                 : nullptr;
                if (clientFrame_) {
                    const bool due = IsFrameDue(*clientFrame_);
                    if (due) TakeFrame();
                    if (!due || !MergeClientFrame(clientFrame_.Get())) {
                        clientFrame_ = nullptr;
                        RefusePeer();
                        return;
                    }
                    frameReady_ = 1;
                    return;
                }
            } else {
                hostFrame_ =
                    object->IsKindOf(&HostFrame::StaticClassInfo()) ? static_cast<HostFrame*>(object) : nullptr;
                if (hostFrame_) {
                    if (!IsFrameDue(*hostFrame_)) {
                        hostFrame_ = nullptr;
                        RefusePeer();
                        return;
                    }
                    TakeFrame();
                    frameReady_ = 1;
                    return;
                }
            }
        } else if (object->IsKindOf(&Ping::StaticClassInfo())) {
            AnswerPing(static_cast<Ping*>(object));
        }
    }
}

void NetManager::KeepAlive() {
    const int32_t now = win::GetTimeMs();
    if (!pingArmed_) {
        pingCounter_ = 0;
        pingArmed_ = 1;
        pingCheckTime_ = now;
        return;
    }
    if (MsSince(pingCheckTime_, now) < kKeepAliveMs)
        return;
    ++pingCounter_;
    if (pingCounter_ >= kLostAfterExpiries) {
        LoseConnection(true, "the other machine answered no keep-alive ping for " +
                                 std::to_string(kLostAfterExpiries * kKeepAliveMs / 1000) + " s");
    } else {
        QV_Util::Ref<Ping> ping(new Ping(PhaseAny, kAnyTurn, seam_->GetLocalPlayerIndex(), pingCounter_));
        SendEvent(ping.Get());
    }
    pingCheckTime_ = now;
}

void NetManager::WaitForFrame() {
    const int32_t now = win::GetTimeMs();
    if (!frameWaitArmed_) {
        frameWaitArmed_ = 1;
        frameWaitStart_ = now;
    } else if (MsSince(frameWaitStart_, now) >= kFrameWaitMs) {
        frameWaitArmed_ = 0;
        LoseConnection(true, "no frame came from the other machine for " + std::to_string(kFrameWaitMs / 1000) + " s");
    }
}

void NetManager::Update() {
    seam_->ProcessMessages();
    const bool hostSide = IsHostSide();
    if (hostSide) {
        if (!hostFrame_)
            hostFrame_ = new HostFrame();
    } else if (!clientFrame_) {
        clientFrame_ = new ClientFrame();
    }

    if (!frameReady_) {
        if (!sessionActive_) {
            // Single play, or a host with no client yet.
            if (!hostFrame_)
                hostFrame_ = new HostFrame();
            FillFrame(hostFrame_.Get());
            frameReady_ = 1;
        } else {
            bool anyPacket = false;
            ReceiveFrame(hostSide, anyPacket);
            if (!frameReady_ && pingEnabled_ && sessionActive_)
                WaitForFrame();
            else
                frameWaitArmed_ = 0;
            if (!anyPacket && pingEnabled_ && sessionActive_)
                KeepAlive();
        }
    }

    if (currentTurn_ == nextFrameTurn_ && frameReady_) {
        ExecuteFrame();
        if (observer_)
            observer_->OnFrameExecuted(currentTurn_);
        AdvanceFrameTurn();
        if (!IsHostSide() && seam_->IsMultiplayer() && sessionActive_) {
            FillFrame(clientFrame_.Get());
            SendFrame(clientFrame_.Get());
        }
        frameReady_ = 0;
    }

    stalled_ = (currentTurn_ >= nextFrameTurn_ && !frameReady_) ? 1 : 0;
    if (!stalled_ && turnClockRunning_)
        AdvanceTurn();
}

void NetManager::ResetTurnCounter() {
    currentTurn_ = 0;
    nextFrameTurn_ = frameInterval_;
    SetGameClock(0);
}

void NetManager::AdvanceTurn() {
    ++currentTurn_;
    elapsedTime_ = AddWrapping(elapsedTime_, msPerTurn_);
    if (battleClockRunning_ && !paused_)
        SetGameClock(::GetGameClock() + static_cast<uint32_t>(msPerTurn_));
}

void NetManager::AdvanceFrameTurn() {
    if (currentTurn_ == nextFrameTurn_)
        nextFrameTurn_ += frameInterval_;
}

std::string StringTableText(int id) {
    char text[1025];
    const int length = win::LoadStringResource(id, text, sizeof(text));
    return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}

bool ModelsHeld() { return TheNetManager && (TheNetManager->IsStalled() || TheNetManager->IsPaused()); }

bool Init() {
    NetDebugFileName = "NetDebug.txt";
    if (LostConnectionText.empty())
        LostConnectionText = StringTableText(kLostConnectionTextId);
    delete TheNetManager;
    TheNetManager = new NetManager();
    g_elapsedStarted = false;
    return true;
}

bool Shutdown() {
    NetDebugFileName.clear();
    delete TheNetManager;
    TheNetManager = nullptr;
    return true;
}

bool Update() {
    if (TheNetManager)
        TheNetManager->Update();
    return true;
}

int TakeElapsedTime() {
    int now = win::GetTimeMs();
    if (!g_elapsedStarted) {
        g_elapsedStarted = true;
        g_lastElapsedMs = now;
        return 0;
    }
    int elapsed = static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(g_lastElapsedMs));
    g_lastElapsedMs = now;
    return elapsed;
}

NetManager* ExecutingManager() { return t_executing ? t_executing : TheNetManager; }

}  // namespace QV_Net
