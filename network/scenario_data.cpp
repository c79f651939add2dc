// The two-player set-up events.
#include "network/scenario_data.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "battle/campaign.h"
#include "battle/options.h"
#include "core/counted_ref.h"
#include "network/file_xfer.h"
#include "network/net_manager.h"
#include "platform/win/debug.h"
#include "platform/win/paths.h"

// Carries the set-up of a two-player battle between the machines as events and applies it where
// they run. ScenarioData brings settings and a scenario name; its Execute applies the settings,
// checks the name as a path, then loads the file if its checksum and hash match. On a mismatch a
// client queues EventFileMissing, which the host answers with its campaign's files followed by a
// fresh ScenarioData, so the same Execute judges the result. The HandShakes of the net manager
// hold what must last from one event to the next: the name already asked for and the two
// task-force marks.
QV_DEFINE_FACTORY_CLASS(QV_Net::ScenarioData, "ScenarioData", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::TaskForceData, "TaskForceData", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventFileMissing, "EventFileMissing", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventScenarioChange, "EventScenarioChange", QV_Net::Event)

namespace QV_Net {
namespace {

constexpr int kHostMovedOnTextId = 60;
constexpr int kLostConnectionTextId = 64;
// The block, the name's length word, the checksum byte and the hash.
constexpr int32_t kScenarioFixedBytes = ScenarioSetUp::kBytes + 4 + 1 + 8;
// Points and owner.
constexpr int32_t kTaskForceFixedBytes = 8;

// Battle time limits by index; index 3 has none.
constexpr int32_t kTimeLimitMs[] = {900000, 1800000, 2700000, -1};
// Turn lengths in milliseconds: 67 gives about 15 turns a second, 100 gives 10. Speeds 0 and 1
// share the fast one.
constexpr int32_t kFastTurnMs = 67;
constexpr int32_t kSlowTurnMs = 100;

// Shifts the low byte out first, so the block is the same whatever the machine's byte order:
// 900000 (0x000DBBA0) becomes A0 BB 0D 00.
void PutInt32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetUInt32(const uint8_t* at) {
    uint32_t value = 0;
    // Widened to unsigned before the shift; a plain byte would promote to int, and one of 0x80 or
    // more shifted by 24 would run into the sign bit.
    for (int i = 0; i < 4; ++i) value |= uint32_t{at[i]} << (8 * i);
    return value;
}

int32_t GetInt32(const uint8_t* at) { return static_cast<int32_t>(GetUInt32(at)); }

// The manager running the event, or null when the event's class is not exactly the one given. Each
// Execute here returns at once on null.
NetManager* Running(const Event& event, const QV_Util::ClassInfo& info) {
    return event.GetClassInfo() == &info ? ExecutingManager() : nullptr;
}

// False in a game that is not networked, so such a game takes the same branches as a host.
bool IsClientSide(NetSeam& seam) { return seam.IsNetworkGame() && !seam.IsHost(); }

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    // The casts matter: tolower is undefined for a negative char, which a byte above 0x7F can be.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    // The length test must come first: the subtraction is unsigned and would wrap for a text
    // shorter than the suffix, making substr throw.
    return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Each mode has its own loader. Any other mode gives null, which FileMatches counts as no match.
QV_GameSystem::Campaign* LoadByMode(const QV_Util::String& name, int32_t mode) {
    if (mode == 0) return QV_GameSystem::Campaign::LoadBattle(name, mode);
    if (mode == 1) return QV_GameSystem::Campaign::LoadOperation(name, mode);
    if (mode == 2) return QV_GameSystem::Campaign::LoadCampaign(name, mode);
    return nullptr;
}

// Whether the named file loaded by mode has the checksum and the hash.
bool FileMatches(const QV_Util::String& name, int32_t mode, uint8_t checksum, uint64_t hash) {
    const QV_Util::Ref<QV_GameSystem::Campaign> campaign(LoadByMode(name, mode));
    return campaign && campaign->GetChecksum() == checksum && campaign->GetFileHash() == hash;
}

// The values may come from another machine, so numbers with a known range are bounded here: some
// are clamped (a fire level of 12 becomes 9), while a handicap outside 0-2 leaves the old one in
// place.
void ApplySetUp(const ScenarioSetUp& b, NetManager& manager, QV_AI::AIOptionsC& options) {
    options.SetGameMode(b.game_mode);
    options.SetTimeLimit(b.time_limit);
    // The range test guards the table index; another value leaves the manager's limit as it was.
    if (b.time_limit >= 0 && b.time_limit <= 3) manager.SetTimeLimit(kTimeLimitMs[b.time_limit]);
    options.game_speed = std::clamp(b.game_speed, 0, 2);
    if (b.game_speed == 0 || b.game_speed == 1) manager.SetTurnLength(kFastTurnMs);
    else if (b.game_speed == 2) manager.SetTurnLength(kSlowTurnMs);
    for (int i = 0; i < 2; ++i)
        if (b.handicap[i] >= 0 && b.handicap[i] <= 2) options.handicap[i] = b.handicap[i];
    options.no_morale = b.no_morale;
    options.fixed_qualities = b.fixed_qualities;
    options.enemy_always_visible = b.enemy_always_visible;
    options.all_locations_win = b.all_locations_win;
    // The client plays the other side; the options' side is the battle's
    // local side.
    int32_t side = b.side;
    // The block holds the sender's side: a host on side 0 puts the client on 1, and a host on 1
    // puts it on 0.
    if (IsClientSide(manager.GetSeam())) side = b.side == 0 ? 1 : 0;
    options.side = side == 1 ? 1 : 0;
    options.fire_modifier_level = std::clamp(b.fire_level, 0, 9);
    options.saved_games = b.saved_games;
    options.update_while_paused = b.camera_while_paused;
    options.auto_pause = b.auto_pause;
    options.auto_pause_interval = std::clamp(b.auto_pause_interval, 10, 120);
    options.SetAirSupportDelay(b.air_delay);
    options.SetArtillerySupportDelay(b.artillery_delay);
    options.SetNavalSupportDelay(b.naval_delay);
}

}  // namespace

void ScenarioSetUp::ToBytes(uint8_t bytes[kBytes]) const {
    // The fields leave bytes 34-35 and 41-43 unwritten; clearing first makes equal set-ups give
    // equal blocks.
    std::memset(bytes, 0, kBytes);
    PutInt32(bytes + 0, static_cast<uint32_t>(game_mode));
    PutInt32(bytes + 4, static_cast<uint32_t>(time_limit));
    PutInt32(bytes + 8, static_cast<uint32_t>(game_speed));
    PutInt32(bytes + 12, static_cast<uint32_t>(handicap[0]));
    PutInt32(bytes + 16, static_cast<uint32_t>(handicap[1]));
    bytes[20] = no_morale;
    bytes[21] = fixed_qualities;
    bytes[22] = enemy_always_visible;
    bytes[23] = all_locations_win;
    PutInt32(bytes + 24, static_cast<uint32_t>(side));
    PutInt32(bytes + 28, static_cast<uint32_t>(fire_level));
    bytes[32] = saved_games;
    bytes[33] = auto_pause;
    PutInt32(bytes + 36, static_cast<uint32_t>(auto_pause_interval));
    bytes[40] = camera_while_paused;
    PutInt32(bytes + 44, air_delay);
    PutInt32(bytes + 48, artillery_delay);
    PutInt32(bytes + 52, naval_delay);
}

// The offsets must mirror ToBytes. Nothing is range-checked here: ApplySetUp bounds the settings,
// and ScenarioData::Execute tests the game mode against the file's kind.
void ScenarioSetUp::FromBytes(const uint8_t bytes[kBytes]) {
    game_mode = GetInt32(bytes + 0);
    time_limit = GetInt32(bytes + 4);
    game_speed = GetInt32(bytes + 8);
    handicap[0] = GetInt32(bytes + 12);
    handicap[1] = GetInt32(bytes + 16);
    no_morale = bytes[20];
    fixed_qualities = bytes[21];
    enemy_always_visible = bytes[22];
    all_locations_win = bytes[23];
    side = GetInt32(bytes + 24);
    fire_level = GetInt32(bytes + 28);
    saved_games = bytes[32];
    auto_pause = bytes[33];
    auto_pause_interval = GetInt32(bytes + 36);
    camera_while_paused = bytes[40];
    air_delay = GetUInt32(bytes + 44);
    artillery_delay = GetUInt32(bytes + 48);
    naval_delay = GetUInt32(bytes + 52);
}

ScenarioFileKind ScenarioFileKindOf(const std::string& path) {
    static const struct {
        const char* folder;
        const char* extension;
        ScenarioFileKind kind;
    } kKinds[] = {
        {"game\\battles\\", ".btl", ScenarioFileKind::Battle},
        {"game\\save\\custombattles\\", ".btl", ScenarioFileKind::CustomBattle},
        {"game\\operations\\", ".op", ScenarioFileKind::Operation},
        {"game\\campaigns\\", ".cpn", ScenarioFileKind::Campaign},
    };
    // The first folder that matches decides, and no folder is the start of another, so the table's
    // order is free. "game\battles\Test.btl" leaves "Test.btl" and is a Battle;
    // "game\battles\Test.op" is None without trying the other rows.
    for (const auto& k : kKinds) {
        if (!StartsWithNoCase(path, k.folder)) continue;
        const std::string name = path.substr(std::strlen(k.folder));
        // The order counts: front and back need at least one character, so they are reached only
        // for a name IsPlainFileName has accepted.
        if (!win::IsPlainFileName(name) || name.front() == '.' || name.front() == ' ' || name.back() == ' ')
            return ScenarioFileKind::None;
        for (char c : name)
            if (c < 0x20 || c > 0x7E || std::strchr("<>:\"/\\|?*", c)) return ScenarioFileKind::None;
        const bool named = name.size() > std::strlen(k.extension) && EndsWithNoCase(name, k.extension);
        return named ? k.kind : ScenarioFileKind::None;
    }
    return ScenarioFileKind::None;
}

bool IsScenarioOfMode(ScenarioFileKind kind, int32_t mode) {
    switch (kind) {
    case ScenarioFileKind::Battle:
    case ScenarioFileKind::CustomBattle: return mode == 0;
    case ScenarioFileKind::Operation: return mode == 1;
    case ScenarioFileKind::Campaign: return mode == 2;
    case ScenarioFileKind::None: break;
    }
    return false;
}

std::string ScenarioPathKey(const std::string& path) {
    std::string key = path;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string ScenarioErrorText(const std::string& name) { return "Error! Unable to open or locate file: " + name; }

// Takes down the message box before showing the text. A network game is disconnected; otherwise
// only the session is marked inactive, with the same text.
void EndSessionWithText(NetManager& manager, const std::string& text) {
    NetSeam& seam = manager.GetSeam();
    seam.CloseMessageBox();
    if (seam.IsNetworkGame()) manager.Disconnect(text);
    else manager.SetSessionActive(false, text);
    seam.ShowLostConnection(text.c_str());
}

void EndSessionAsLost(NetManager& manager) { EndSessionWithText(manager, StringTableText(kLostConnectionTextId)); }

// ScenarioData.

ScenarioData::ScenarioData(const QV_AI::AIOptionsC& options) : Event(PhaseLobby, kAnyTurn, kSystemPlayer) {
    // Copied without bounds, since ApplySetUp sets them on arrival. The side is the sender's own.
    setUp_.game_mode = options.game_mode;
    setUp_.time_limit = options.time_limit;
    setUp_.game_speed = options.game_speed;
    setUp_.handicap[0] = options.handicap[0];
    setUp_.handicap[1] = options.handicap[1];
    setUp_.no_morale = options.no_morale;
    setUp_.fixed_qualities = options.fixed_qualities;
    setUp_.enemy_always_visible = options.enemy_always_visible;
    setUp_.all_locations_win = options.all_locations_win;
    setUp_.side = options.side;
    setUp_.fire_level = options.fire_modifier_level;
    setUp_.saved_games = options.saved_games;
    setUp_.auto_pause = options.auto_pause;
    setUp_.auto_pause_interval = options.auto_pause_interval;
    setUp_.camera_while_paused = options.update_while_paused;
    setUp_.air_delay = options.air_delay;
    setUp_.artillery_delay = options.artillery_delay;
    setUp_.naval_delay = options.naval_delay;
    if (const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign) {
        name_ = campaign->GetFileName();
        checksum_ = campaign->GetChecksum();
        hash_ = campaign->GetFileHash();
    }
}

ScenarioData::ScenarioData(const ScenarioSetUp& setUp, const QV_Util::String& name, uint8_t checksum, uint64_t hash)
    : Event(PhaseLobby, kAnyTurn, kSystemPlayer), setUp_(setUp), name_(name), checksum_(checksum), hash_(hash) {}

// Must take the fields in the order Write puts them, as nothing in the stream marks where one
// ends.
void ScenarioData::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    // Zeroed so that FromBytes has defined bytes to decode however many ReadBytes fills.
    uint8_t block[ScenarioSetUp::kBytes] = {};
    archive.ReadBytes(block, ScenarioSetUp::kBytes);
    setUp_.FromBytes(block);
    archive.ReadString(name_);
    checksum_ = archive.ReadByte();
    hash_ = static_cast<uint64_t>(archive.ReadInt64());
}

void ScenarioData::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    uint8_t block[ScenarioSetUp::kBytes];
    setUp_.ToBytes(block);
    archive.WriteBytes(block, ScenarioSetUp::kBytes);
    archive.WriteString(name_);
    archive.WriteByte(checksum_);
    // The hash travels as a signed 64-bit value; the casts here and in Read keep all its bits.
    archive.WriteInt64(static_cast<int64_t>(hash_));
}

int32_t ScenarioData::GetMemorySize() const {
    return Event::GetMemorySize() + static_cast<int32_t>(sizeof(setUp_) + sizeof(name_) + sizeof(checksum_) + sizeof(hash_));
}

// The fixed part is 56 + 4 + 1 + 8 = 69 bytes, so a name of 21 bytes adds 90 to the event part.
// Change it together with Write.
int32_t ScenarioData::GetStreamSize() const { return Event::GetStreamSize() + kScenarioFixedBytes + name_.Length(); }

void ScenarioData::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (!manager || !TheOptions) return;
    NetSeam& seam = manager->GetSeam();
    HandShakes& state = manager->GetHandShakes();
    const bool client = IsClientSide(seam);
    // Whatever this one brings, the answer to an earlier request is over.
    state.FilesRequested = 0;
    // Done before the name is judged, so the settings take effect even when the scenario is
    // refused or still has to be fetched.
    ApplySetUp(setUp_, *manager, *TheOptions);

    const std::string name = name_.GetNarrow();
    const int32_t mode = setUp_.game_mode;
    // The name is opened as a path: only a scenario file of the mode's kind
    // is.
    const ScenarioFileKind kind = ScenarioFileKindOf(name);
    // This gate stands before any load. Mode 1 with "game\battles\Test.btl" is refused, because a
    // Battle belongs to mode 0. A host only clears the flag; a client's session ends.
    if (!IsScenarioOfMode(kind, mode)) {
        win::DebugOutput("Scenario refused: " + name + "\n");
        seam.SetScenarioReceived(false);
        if (client) EndSessionWithText(*manager, ScenarioErrorText(name));
        return;
    }
    // The one-byte checksum lets many changes through; the hash does not.
    if (FileMatches(name_, mode, checksum_, hash_)) {
        // FileMatches loaded the file only to compare it; this load gives the campaign that
        // becomes current, unless it already is.
        QV_GameSystem::Campaign* loaded = LoadByMode(name_, mode);
        if (loaded) {
            if (loaded != QV_GameSystem::TheCampaign) QV_GameSystem::SetCurrentCampaign(loaded);
            // Forgetting the name lets a later mismatch of the same scenario ask for the files
            // again.
            state.FilesRequestedName.clear();
            seam.SetScenarioReceived(true);
            return;
        }
    }
    seam.SetScenarioReceived(false);
    // Only a client asks, and once per name: the host's files answer a
    // second request no better than the first.
    if (!client) return;
    // The name is still set from the first request, so the host's answer has been tried and the
    // files still differ. Asking again would go round without end.
    if (state.FilesRequestedName == name) {
        EndSessionWithText(*manager, ScenarioErrorText(name));
        return;
    }
    // The player's own battle of that name is another one: a transfer would
    // replace it, so the data files do not match, on both machines.
    if (kind == ScenarioFileKind::CustomBattle && win::FileExists(name)) {
        win::DebugOutput("Scenario would replace the player's own battle, refused: " + name + "\n");
        QV_Util::Ref<Event> mismatch(
            new EventFileMismatch(manager->GetPhase(), manager->GetNextFrameTurn(), seam.GetLocalPlayerIndex()));
        manager->Enqueue(mismatch.Get());
        return;
    }
    // Recorded before the request is queued. The name stops a second request, FilesRequested stays
    // 1 until the next ScenarioData runs, and the two lists start afresh for this scenario.
    state.FilesRequestedName = name;
    state.FilesRequested = 1;
    state.FilesAsked = {ScenarioPathKey(name)};
    state.FilesTaken.clear();
    // The request carries no name: the host answers with the files of whatever campaign is current
    // there.
    QV_Util::Ref<Event> request(
        new EventFileMissing(manager->GetPhase(), manager->GetNextFrameTurn(), seam.GetLocalPlayerIndex()));
    manager->Enqueue(request.Get());
}

// TaskForceData.

TaskForceData::TaskForceData(int32_t player, const QAI::GroupList& reserve, const QAI::GroupList& force,
                             int32_t points, int32_t owner)
    : Event(PhaseLobby, kAnyTurn, player), reserve_(reserve), force_(force), points_(points), owner_(owner) {}

TaskForceData::TaskForceData(const TaskForceData& other)
    : Event(other), reserve_(other.reserve_), force_(other.force_), points_(other.points_), owner_(other.owner_) {}

void TaskForceData::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    // The force comes before the reserve in the stream, the reverse of the constructor's order;
    // Write must agree.
    QV_Util::ReadNested(archive, force_);
    QV_Util::ReadNested(archive, reserve_);
    points_ = archive.ReadInt32();
    owner_ = archive.ReadInt32();
}

void TaskForceData::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    force_.Write(archive);
    reserve_.Write(archive);
    archive.WriteInt32(points_);
    archive.WriteInt32(owner_);
}

int32_t TaskForceData::GetMemorySize() const {
    return Event::GetMemorySize() + reserve_.GetMemorySize() + force_.GetMemorySize() +
           static_cast<int32_t>(sizeof(points_) + sizeof(owner_));
}

int32_t TaskForceData::GetStreamSize() const {
    return Event::GetStreamSize() + force_.GetStreamSize() + reserve_.GetStreamSize() + kTaskForceFixedBytes;
}

// The two copies may arrive in either order. If the own one is first, it sets its mark and
// returns; the other's then hands over its force, finds the own mark set and completes the
// exchange.
void TaskForceData::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (!manager) return;
    NetSeam& seam = manager->GetSeam();
    const int32_t groups = force_.GetTotalCount();
    // Both machines run the same event, so both end the session on a
    // force no player could have chosen.
    if (owner_ != GetPlayer() || (owner_ != 0 && owner_ != 1) || groups < 1 || groups > kMaxForceGroups ||
        points_ < 0) {
        win::DebugOutput("Task force refused\n");
        EndSessionAsLost(*manager);
        return;
    }
    HandShakes& state = manager->GetHandShakes();
    if (owner_ == seam.GetLocalPlayerIndex()) {
        state.TaskForceOwnArrived = 1;
        if (!state.TaskForceOtherArrived) return;
    } else {
        seam.SetRemoteTaskForce(reserve_, force_, points_);
        state.TaskForceOtherArrived = 1;
        if (!state.TaskForceOwnArrived) return;
    }
    // Both marks are cleared so that the next exchange again waits for two arrivals.
    state.TaskForceOwnArrived = state.TaskForceOtherArrived = 0;
    seam.SetTaskForcesExchanged();
}

// EventFileMissing.

void EventFileMissing::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    // A client's own copy stops here; only the host side answers.
    if (!manager || !manager->IsHostSide() || !TheOptions) return;
    // Copied: each transfer reads its file while the list stays put. A
    // file the list names twice goes twice; the client takes it once.
    std::vector<QV_Util::String> files;
    if (QV_GameSystem::TheCampaign) files = QV_GameSystem::TheCampaign->GetFileList();
    // Every transfer is built before the first is queued, so one file that cannot be sent stops
    // the whole answer instead of leaving half of it under way.
    std::vector<QV_Util::Ref<Event>> transfers;
    for (const QV_Util::String& file : files) {
        QV_Util::Ref<FileXfer> transfer(new FileXfer(file, true));
        // A file the host cannot send (unreadable, or larger than a
        // transfer holds) leaves the client's files unlike the host's for
        // good: both machines are told so, and nothing is sent.
        if (transfer->GetPath().Empty()) {
            QV_Util::Ref<Event> mismatch(
                new EventFileMismatch(manager->GetPhase(), manager->GetNextFrameTurn(), kSystemPlayer));
            manager->Enqueue(mismatch.Get());
            return;
        }
        // The list takes its own reference, which keeps the transfer alive after the local one
        // goes, until the loop below queues it.
        transfers.emplace_back(transfer.Get());
    }
    // The files go ahead of the set-up. A ScenarioData run before them would find the client's old
    // files under a name already asked for, and end the session.
    for (const QV_Util::Ref<Event>& transfer : transfers) manager->Enqueue(transfer.Get());
    QV_Util::Ref<Event> setUp(new ScenarioData(*TheOptions));
    manager->Enqueue(setUp.Get());
}

// EventScenarioChange.

void EventScenarioChange::Execute() {
    NetManager* manager = Running(*this, StaticClassInfo());
    if (!manager) return;
    NetSeam& seam = manager->GetSeam();
    // Ahead of the client test, so the host's lists are emptied too.
    seam.ClearGroupLists();
    if (!IsClientSide(seam)) return;
    seam.ReturnToJoinLobby();
    seam.ShowWaitWithCancel(StringTableText(kHostMovedOnTextId).c_str());
}

}  // namespace QV_Net
