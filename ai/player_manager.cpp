// The player manager.
#include "ai/player_manager.h"

#include <cstdio>

#include "ai/map_manager.h"
#include "ai/player.h"
#include "ai/state_machine.h"
#include "battle/campaign.h"
#include "battle/options.h"
#include "battle/save_game.h"
#include "battle/scenario.h"
#include "battle/state_fields.h"
#include "battle/state_hash.h"
#include "core/archive.h"
#include "core/counted_ref.h"
#include "network/net_manager.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "win/paths.h"

namespace QAI {

// Keeps the battle's players and steps them through a small state machine. Each Update feeds the
// one pending input to the machine, and the state that comes out decides whether the players are
// told to plan, are updated or are left alone. Update does nothing before Init; CreatePlayers or
// ReadPlayers fills the player list, and lookups by index go through GetPlayer, which turns a bad
// index or a missing manager into null. EndBattle sets the ending input and scores through
// ComputeBattleResults, whose levels GetResultLevel reads back. The visitors at the end hand the
// same fields over as lock-step state.
CPlayerManager* ThePlayerManager = nullptr;

namespace {

CPlayerManager g_playerManager;

// Returned by reference when there is no player, so it has to outlive the call; a local empty list
// would leave the caller a dangling reference.
const GroupList g_noList;

// The ratio at which both sides draw, single precision as the game scores.
constexpr float kDrawRatio = 0.9f;

// The levels a test fixed in place of the scoring, by player; empty: none.
std::vector<int32_t> g_fixedResults;

QV_Util::String OptionsName() { return TheOptions ? TheOptions->player_name : QV_Util::String(); }

}  // namespace

// A later manager takes the pointer over, which is why the destructor compares it with this before
// it shuts down or clears anything shared.
CPlayerManager::CPlayerManager() { ThePlayerManager = this; }

CPlayerManager::~CPlayerManager() {
    if (ThePlayerManager == this) Shutdown();
    // Still needed after Shutdown, which returns early when Init never ran and is skipped for a
    // manager that is not the current one.
    RemovePlayers();
    resultLevels_.clear();
    if (ThePlayerManager == this) ThePlayerManager = nullptr;
}

void CPlayerManager::RemovePlayers() {
    for (CPlayer* player : players_) player->Release();
    players_.clear();
}

void CPlayerManager::BuildMachine() {
    struct Transition {
        int32_t state, input, next;
    };
    // A pair missing here leaves the state as it is, since CState::GetOutput falls back to the
    // state's own id. Running, for example, has no row for InputRun, which can therefore stay
    // pending on every tick of the battle.
    static constexpr Transition kTable[] = {
        {StateStarting, InputRun, StateRunning}, {StateStarting, InputEnd, StateEnded},
        {StateRunning, InputShutdown, StateIdle}, {StateRunning, InputEnd, StateEnded},
        {StateIdle, InputStart, StateStarting},  {StateEnded, InputShutdown, StateIdle},
        {StateEnded, InputRun, StateRunning},
    };
    machine_ = std::make_unique<CStateMachine>(StateIdle);
    for (int32_t id = StateStarting; id <= StateEnded; ++id) {
        // The capacities match the rows above: one for Idle, two for each other state.
        // AddTransition stores nothing past the capacity and its return value is not looked at
        // here, so a new row needs a larger capacity.
        auto state = std::make_unique<CState>(id, id == StateIdle ? 1 : 2);
        for (const Transition& t : kTable)
            if (t.state == id) state->AddTransition(t.input, t.next);
        machine_->AddState(std::move(state));
    }
}

void CPlayerManager::Init() {
    CPlayerManager* m = ThePlayerManager;
    if (!m) return;
    // The fresh machine starts in Idle, while currentState_ reads 0 until the first Update copies
    // the machine's state out.
    m->BuildMachine();
    m->currentState_ = 0;
    // Idle has no row for InputEnd, so the machine rests there tick after tick until InputStart is
    // posted.
    m->pendingInput_ = InputEnd;
    m->initialised_ = true;
    // The players' task forces are the battle's from now on.
    register_battle_state_part(battle_state_part::task_forces, VisitTaskForces);
}

void CPlayerManager::InitForBattle() {
    Init();
    register_battle_state_part(battle_state_part::players, VisitState);
}

void CPlayerManager::Shutdown() {
    CPlayerManager* m = ThePlayerManager;
    if (!m || !m->initialised_) return;
    m->RemovePlayers();
    // Without a machine Update returns early, so the input set next is not fed to anything; Init
    // builds a new machine and sets its own input.
    m->machine_.reset();
    m->pendingInput_ = InputShutdown;
    m->initialised_ = false;
}

// With InputStart posted in Idle, one Update reaches Starting and sets InputRun; the next reaches
// Running and updates the players in that same call.
void CPlayerManager::Update() {
    CPlayerManager* m = ThePlayerManager;
    if (!m || !m->initialised_ || !m->machine_) return;
    m->currentState_ = m->machine_->StateTransition(m->pendingInput_);
    if (m->currentState_ == StateStarting) {
        for (CPlayer* player : m->players_) player->SetPendingInput(CPlayer::InputPlan);
        // Replaces the input just used, so Starting lasts a single Update unless another input is
        // posted before the next one.
        m->pendingInput_ = InputRun;
    } else if (m->currentState_ == StateRunning) {
        // A player's update may not change the list, but a copy costs little.
        const std::deque<CPlayer*> players = m->players_;
        for (CPlayer* player : players) player->Update();
    }
}

// There is one slot and no queue: a second post before the next Update replaces the first, and the
// state does not change until that Update.
void CPlayerManager::PostInput(int input) {
    if (ThePlayerManager) ThePlayerManager->pendingInput_ = input;
}

bool CPlayerManager::IsInitialised() { return ThePlayerManager && ThePlayerManager->initialised_; }
int CPlayerManager::GetCurrentState() { return ThePlayerManager ? ThePlayerManager->currentState_ : 0; }
int CPlayerManager::GetPendingInput() { return ThePlayerManager ? ThePlayerManager->pendingInput_ : 0; }

void CPlayerManager::CreatePlayers() {
    CPlayerManager* m = ThePlayerManager;
    if (!m) return;
    m->RemovePlayers();
    m->resultLevels_.clear();
    // Scoring sets index 0 against index 1, so the list gets exactly two players, and the result
    // levels grow in step with it.
    for (int32_t index = 0; index < 2; ++index) {
        auto* player = new CPlayer;
        // This is the reference that RemovePlayers gives back with Release.
        player->AddRef();
        player->Init(index);
        m->players_.push_back(player);
        m->resultLevels_.push_back(-1);
    }
    m->players_[0]->SetName(OptionsName());
    // Finds the player by index through GetPlayer, so it must come after the player has joined the
    // list.
    SetPlayerSide(0, 0);
    m->players_[1]->SetName(QV_Util::String("HAL2000"));
    SetPlayerSide(1, 1);
}

int CPlayerManager::GetNumPlayers() {
    return ThePlayerManager ? static_cast<int>(ThePlayerManager->players_.size()) : 0;
}

CPlayer* CPlayerManager::GetPlayer(int index) {
    // The count is 0 without a manager, so this test also guards the dereference below.
    if (index < 0 || index >= GetNumPlayers()) return nullptr;
    return ThePlayerManager->players_[size_t(index)];
}

std::deque<CPlayer*> CPlayerManager::GetEnemyPlayers(int side) {
    std::deque<CPlayer*> enemies;
    for (int i = 0; i < GetNumPlayers(); ++i) {
        CPlayer* player = GetPlayer(i);
        if (player->GetSide() == side) continue;
        // With a reference for each entry the returned pointers stay valid even if RemovePlayers
        // runs before the caller is done with them.
        player->AddRef();
        enemies.push_back(player);
    }
    return enemies;
}

int CPlayerManager::GetPlayerSide(int index) {
    const CPlayer* player = GetPlayer(index);
    return player ? player->GetSide() : -1;
}

void CPlayerManager::SetPlayerSide(int index, int side) {
    if (CPlayer* player = GetPlayer(index)) {
        player->SetSide(side);
        player->ComputeArmy();
    }
}

int CPlayerManager::GetPlayerGroupArmy(int index) {
    const CPlayer* player = GetPlayer(index);
    return player ? player->GetGroupArmy() : -1;
}

std::string CPlayerManager::GetPlayerName(int index) {
    const CPlayer* player = GetPlayer(index);
    return player ? player->GetPlayerName().GetNarrow() : std::string();
}

void CPlayerManager::SetPlayerName(int index, const std::string& name) {
    if (CPlayer* player = GetPlayer(index)) player->SetName(QV_Util::String(name.c_str()));
}

int CPlayerManager::FindPlayerBySide(int side) {
    for (int i = 0; i < GetNumPlayers(); ++i)
        if (GetPlayer(i)->GetSide() == side) return i;
    return -1;
}

const GroupList& CPlayerManager::GetPlayerForceList(int index) {
    const CPlayer* player = GetPlayer(index);
    return player ? player->GetForceList() : g_noList;
}

void CPlayerManager::SetPlayerForceList(int index, const GroupList& list) {
    if (CPlayer* player = GetPlayer(index)) player->SetForceList(list);
}

const GroupList& CPlayerManager::GetPlayerReserveList(int index) {
    const CPlayer* player = GetPlayer(index);
    return player ? player->GetReserveList() : g_noList;
}

void CPlayerManager::SetPlayerReserveList(int index, const GroupList& list) {
    if (CPlayer* player = GetPlayer(index)) player->SetReserveList(list);
}

int CPlayerManager::GetPlayerPoints(int index) {
    const CPlayer* player = GetPlayer(index);
    return player ? player->GetPoints() : 0;
}

void CPlayerManager::SetPlayerPoints(int index, int points) {
    if (CPlayer* player = GetPlayer(index)) player->SetPoints(points);
}

void CPlayerManager::ClearGroupLists() {
    for (int i = 0; i < GetNumPlayers(); ++i) GetPlayer(i)->ClearGroupLists();
}

void CPlayerManager::LoadBattleGroupLists() {
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    if (!campaign) return;
    for (int i = 0; i < GetNumPlayers(); ++i) {
        CPlayer* player = GetPlayer(i);
        const int32_t side = player->GetSide();
        // The campaign is asked by side, not by player index, so a player that has changed sides
        // gets the lists of the side it holds now.
        player->MergeReserveList(campaign->GetReserveList(side));
        player->MergeForceList(campaign->GetGroupList(side));
    }
}

void CPlayerManager::AddBattlePurchasePoints() {
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    for (int i = 0; i < GetNumPlayers(); ++i) {
        CPlayer* player = GetPlayer(i);
        player->AddPoints(campaign ? campaign->GetPurchasePoints(player->GetSide()) : 0);
    }
}

void CPlayerManager::GetPlayerFrontDirection(int player, float& dx, float& dz) {
    // Planning finds it; until then every player faces its side's way.
    if (const CPlayer* p = GetPlayer(player); p && p->HasPlanned()) {
        p->GetFrontDirection(dx, dz);
        return;
    }
    // An index with no player gives side -1 here, and with it the direction 0, 0.
    GetSideFrontDirection(GetPlayerSide(player), dx, dz);
}

void CPlayerManager::GetSideFrontDirection(int side, float& dx, float& dz) {
    // For an unknown side both outputs are still written, as 0, so the caller does not read them
    // uninitialised; one that normalises the direction must allow for zero length.
    const bool known = ThePlayerManager && (side == 0 || side == 1);
    dx = known ? ThePlayerManager->sideFronts_[side][0] : 0.0f;
    dz = known ? ThePlayerManager->sideFronts_[side][1] : 0.0f;
}

void CPlayerManager::SetSideFrontDirection(int side, float dx, float dz) {
    if (!ThePlayerManager || (side != 0 && side != 1)) return;
    ThePlayerManager->sideFronts_[side][0] = dx;
    ThePlayerManager->sideFronts_[side][1] = dz;
}

void CPlayerManager::NotifyGroupIdle(int group) {
    const full_group* g = group_at(group);
    if (!g) return;
    // The owner comes from the group's record and may name no player; GetPlayer then gives null
    // and the notice is dropped.
    if (CPlayer* player = GetPlayer(g->owning_player)) player->MarkGroupIdle(group);
}

namespace {

// The flags, then the names of the players that exist.
void SetRole(bool multiplayer, bool host, const QV_Util::String& name0, const QV_Util::String& name1) {
    CPlayerManager::SetFlags(multiplayer, host);
    if (CPlayer* p = CPlayerManager::GetPlayer(0)) p->SetName(name0);
    if (CPlayer* p = CPlayerManager::GetPlayer(1)) p->SetName(name1);
}

}  // namespace

void CPlayerManager::SetFlags(bool multiplayer, bool host) {
    if (!ThePlayerManager) return;
    ThePlayerManager->multiplayer_ = multiplayer;
    ThePlayerManager->host_ = host;
}

void CPlayerManager::SetupSinglePlayer() { SetRole(false, true, OptionsName(), QV_Util::String("COMPUTER")); }
void CPlayerManager::SetupHost() { SetRole(true, true, OptionsName(), QV_Util::String("UNINITIALIZED")); }
// The names trade places compared with SetupHost: on the client the local player is index 1, so
// the options' name goes there. The far player keeps the placeholder until SetHostPlayer, or
// SetGuestPlayer on the host, names it.
void CPlayerManager::SetupClient() { SetRole(true, false, QV_Util::String("UNINITIALIZED"), OptionsName()); }

void CPlayerManager::SetGuestPlayer(const char* name) {
    CPlayer* guest = GetPlayer(1);
    if (!guest) return;
    guest->SetName(QV_Util::String(name ? name : ""));
    // Player 0's side decides: side 0 gives the guest side 1, and any other side gives it 0.
    guest->SetSide(GetPlayerSide(0) != 0 ? 0 : 1);
}

void CPlayerManager::SetHostPlayer(const char* name, int side) {
    if (CPlayer* host = GetPlayer(0)) {
        host->SetName(QV_Util::String(name ? name : ""));
        host->SetSide(side);
    }
    // Worked out from the argument, so it does not depend on player 0's record: side 0 gives the
    // guest 1, and any other value gives it 0.
    if (CPlayer* guest = GetPlayer(1)) guest->SetSide(side == 0 ? 1 : 0);
}

bool CPlayerManager::IsMultiplayer() { return ThePlayerManager && ThePlayerManager->multiplayer_; }
bool CPlayerManager::IsHost() { return ThePlayerManager && ThePlayerManager->host_; }
// The host flag counts only in multiplayer, so single play answers 0 even before a setup has set
// the flag.
int CPlayerManager::GetLocalPlayerIndex() { return IsMultiplayer() && !IsHost() ? 1 : 0; }
// With the seats numbered 0 and 1, the other one is 1 minus the local index, whether or not that
// player exists.
int CPlayerManager::GetRemotePlayerIndex() { return 1 - GetLocalPlayerIndex(); }
int CPlayerManager::GetLocalSide() { return GetPlayerSide(GetLocalPlayerIndex()); }
bool CPlayerManager::IsComputerPlayer(int index) {
    // A mask of 0 or more replaces the session rule altogether. Mask 3, binary 11, makes players 0
    // and 1 both computer players, and mask 0 makes neither one. The index stops at 30, the
    // highest value bit of a non-negative 32-bit int, which also keeps the shift defined.
    if (ThePlayerManager && ThePlayerManager->computerMask_ >= 0)
        return index >= 0 && index < 31 && (ThePlayerManager->computerMask_ >> index & 1) != 0;
    return !IsMultiplayer() && index == 1;
}

void CPlayerManager::SetComputerPlayersForTest(int mask) {
    if (ThePlayerManager) ThePlayerManager->computerMask_ = mask;
}

void CPlayerManager::SetBattleResultsForTest(const std::vector<int>& levels) {
    g_fixedResults.assign(levels.begin(), levels.end());
}

void CPlayerManager::SetDropOrders(bool drop) {
    if (ThePlayerManager) ThePlayerManager->dropOrders_ = drop;
}

void CPlayerManager::IssueOrder(QV_Net::Event* order, int player) {
    // Held before the checks, so the reference is given up in the same way whether the order is
    // enqueued or dropped.
    QV_Util::Ref<QV_Net::Event> held(order);
    QV_Net::NetManager* net = QV_Net::ExecutingManager();
    if (!order || !net || (ThePlayerManager && ThePlayerManager->dropOrders_)) return;
    if (IsMultiplayer() && player != GetLocalPlayerIndex()) return;
    net->EnqueueAndRecord(order);
}
bool CPlayerManager::IsHumanPlayer(int index) { return !IsComputerPlayer(index); }

void CPlayerManager::BuyComputerReinforcements() {
    for (int i = 0; i < GetNumPlayers(); ++i)
        if (IsComputerPlayer(i)) GetPlayer(i)->BuyReinforcements();
}

void CPlayerManager::StartComputerPlayers() {
    for (int i = 0; i < GetNumPlayers(); ++i)
        if (IsComputerPlayer(i)) GetPlayer(i)->StartCountdown();
}

void CPlayerManager::EndBattle() {
    CPlayerManager* m = ThePlayerManager;
    if (!m || m->currentState_ == StateEnded) return;
    // The scoring below runs at once, while the machine takes this input only at the next Update,
    // which is when the players stop being updated. It is set even when there is no scenario to
    // score.
    m->pendingInput_ = InputEnd;
    scenario* battle = TheScenario;
    if (!battle) return;
    battle->evaluate_end_of_battle();
    battle->gain_experience();
    if (TheOptions && (TheOptions->game_mode == 1 || TheOptions->game_mode == 2)) {
        // The battle strikes weak groups from copies of the sides' force
        // lists, which go back to the players afterwards.
        GroupList lists[2];
        // A side that no player holds keeps a null entry here, and the write-back loop skips it by
        // that null.
        GroupList* forces[2] = {};
        for (int side = 0; side < 2; ++side) {
            const int player = FindPlayerBySide(side);
            if (player < 0) continue;
            // Stored by side, because either player may hold it: with player 0 on side 1, lists[1]
            // is the copy of player 0's list.
            lists[side] = GetPlayerForceList(player);
            forces[side] = &lists[side];
        }
        battle->copy_groups_to_task_forces(forces);
        for (int side = 0; side < 2; ++side)
            if (forces[side]) SetPlayerForceList(FindPlayerBySide(side), lists[side]);
    }
    // Runs after the changed lists are back with the players. GetBattleResult scores the whole
    // battle anew on each pass, so the level handed on is not left from an earlier scoring; it is
    // -1 when the scoring reached no result.
    for (int i = 0; i < GetNumPlayers(); ++i)
        battle->award_medals(GetPlayerSide(i), GetBattleResult(i), IsHumanPlayer(i));
}

int CPlayerManager::GetBattleResult(int index) {
    ComputeBattleResults();
    return GetResultLevel(index);
}

int CPlayerManager::GetResultLevel(int index) {
    CPlayerManager* m = ThePlayerManager;
    // The bound comes from the levels, not the players: Shutdown removes the players but keeps the
    // levels, which stay readable afterwards.
    if (!m || index < 0 || index >= static_cast<int>(m->resultLevels_.size())) return -1;
    return m->resultLevels_[size_t(index)];
}

namespace {

// Both products truncated toward zero on their own.
int32_t WithHandicap(int32_t value, int32_t side) {
    if (!TheOptions || (side != 0 && side != 1)) return value;
    const int32_t handicap = TheOptions->handicap[side];
    // The cast cuts the fraction: 103 becomes 128.75 and so 128, while handicap 2 makes it 77.25
    // and so 77. A handicap other than 0 or 2 leaves the value alone.
    if (handicap == 0) return static_cast<int32_t>(static_cast<float>(value) * 1.25f);
    if (handicap == 2) return static_cast<int32_t>(static_cast<float>(value) * 0.75f);
    return value;
}

}  // namespace

int32_t CPlayerManager::GetBattleScore(int index) {
    const CPlayer* player = GetPlayer(index);
    if (!player) return 0;
    const int32_t side = player->GetSide();
    // Each term is scaled and cut by itself. For 103 and 103 at handicap 0 the sum is 128 + 128 =
    // 256, whereas scaling 206 in one go would give 257, so merging the two calls could tip a
    // close result.
    return WithHandicap(CMapManager::GetVictoryScore(side), side) + WithHandicap(player->GetStrength(), side);
}

void CPlayerManager::ComputeBattleResults() {
    CPlayerManager* m = ThePlayerManager;
    if (!m) return;
    const int count = GetNumPlayers();
    // Levels of an earlier battle never stand for this one.
    m->resultLevels_.assign(size_t(count), -1);
    if (!g_fixedResults.empty()) {
        // Stops at the shorter list: a player without a fixed level keeps -1, and surplus levels
        // are ignored.
        for (size_t i = 0; i < m->resultLevels_.size() && i < g_fixedResults.size(); ++i)
            m->resultLevels_[i] = g_fixedResults[i];
        return;
    }
    const int32_t beaten = TheScenario ? TheScenario->beaten_side : -1;
    // A beaten side settles the result without any scores: a player on it gets level 0, a player
    // on another side gets 4.
    if (beaten != -1) {
        for (int i = 0; i < count; ++i) m->resultLevels_[size_t(i)] = GetPlayerSide(i) == beaten ? 0 : 4;
        return;
    }
    if (count < 2) return;
    std::vector<int32_t> scores;
    for (int i = 0; i < count; ++i) scores.push_back(GetBattleScore(i));
    int winner = 0;
    int32_t best = 0;
    // Starting from 0 with a strict comparison, only a positive score can win. A tie stays with
    // the lower index, which does not matter, since equal scores give a ratio of 1 and a draw.
    for (int i = 0; i < count; ++i)
        if (scores[size_t(i)] > best) {
            best = scores[size_t(i)];
            winner = i;
        }
    // With no positive score the levels stay -1, and the division below never meets a zero
    // divisor.
    if (best <= 0) return;
    const int other = winner == 0 ? 1 : 0;
    const double ratio = static_cast<double>(scores[size_t(other)]) / static_cast<double>(best);
    int32_t& won = m->resultLevels_[size_t(winner)];
    int32_t& lost = m->resultLevels_[size_t(other)];
    // Against a best score of 1000, 499 gives levels 4 and 0; 500 gives exactly 0.5 and so 3 and
    // 1; 900 already draws, because 0.9f widened to double lies just below 0.9. A negative losing
    // score makes the ratio negative and lands in the first case.
    if (ratio < 0.5) {
        won = 4, lost = 0;
    } else if (ratio < static_cast<double>(kDrawRatio)) {
        won = 3, lost = 1;
    } else {
        won = lost = 2;
    }
}

// The order of writing does not matter to ReadPlayers, which places each player by its own stored
// index.
bool CPlayerManager::WritePlayers(QV_Util::Archive& archive) {
    for (int i = 0; i < GetNumPlayers(); ++i)
        if (!archive.Add(GetPlayer(i))) return false;
    return true;
}

int CPlayerManager::ReadPlayers(QV_Util::Archive& archive) {
    CPlayerManager* m = ThePlayerManager;
    if (!m) return 0;
    CPlayer* found[2] = {nullptr, nullptr};
    int players = 0;
    for (int32_t i = 0; i < archive.GetCount(); ++i) {
        QV_Util::Object* object = archive.GetObject(uint32_t(i));
        // Objects of other kinds are passed over, and passing this test is what makes the
        // static_cast below valid.
        if (!object || !object->IsKindOf(&CPlayer::StaticClassInfo())) continue;
        auto* player = static_cast<CPlayer*>(object);
        // Counted before the index is looked at, so a third player or one with another index
        // refuses the archive. Two players of index 0 count as 2 but leave found[1] null, which
        // refuses it as well.
        ++players;
        const int32_t index = player->GetIndex();
        if (index == 0 || index == 1) found[index] = player;
    }
    if (players != 2 || !found[0] || !found[1]) return 0;
    m->RemovePlayers();
    for (CPlayer* player : found) {
        // The list needs a reference of its own: LoadPlayers reads into a local archive, which is
        // gone once it returns.
        player->AddRef();
        m->players_.push_back(player);
    }
    m->resultLevels_.assign(2, -1);
    return 2;
}

int CPlayerManager::LoadPlayers(const std::string& fileName) {
    FILE* file = win::FOpen(fileName, "rb");
    // The size is measured first, so the archive reads only a file with content. A failed open or
    // seek leaves 0 and a failed ftell gives -1, and both stop at the test below.
    long size = 0;
    if (file) {
        if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
        std::fclose(file);
    }
    if (size < 1) return 0;
    QV_Util::Archive archive;
    archive.ReadFile(QV_Util::String(fileName.c_str()), nullptr, SaveGameKinds());
    return ReadPlayers(archive);
}

void CPlayerManager::VisitState(StateFieldVisitor& visitor) {
    CPlayerManager* m = ThePlayerManager;
    StateFields f(visitor);
    f.value("manager", m ? 1 : 0);
    if (!m) return;
    // The machine's own state and currentState_ are separate entries because they can differ:
    // between Init and the first Update they read 3 and 0.
    f.value("machine_state", m->machine_ ? m->machine_->GetCurrentState() : 0);
    f("current_state", m->currentState_);
    f("pending_input", m->pendingInput_);
    f("initialised", m->initialised_);
    f.value("result_levels", int64_t(m->resultLevels_.size()));
    for (size_t i = 0; i < m->resultLevels_.size(); ++i) f("result_level", m->resultLevels_[i], int32_t(i));
    for (int32_t side = 0; side < 2; ++side) {
        // The two directions are flattened into four places: side 0 takes 0 and 1, side 1 takes 2
        // and 3.
        f("side_front", m->sideFronts_[side][0], side * 2);
        f("side_front", m->sideFronts_[side][1], side * 2 + 1);
    }
    f.value("players", int64_t(m->players_.size()));
    for (size_t i = 0; i < m->players_.size(); ++i) {
        // Each enter needs its leave, or the fields that follow would be listed inside this
        // player.
        f.enter("player", int32_t(i));
        m->players_[i]->VisitState(visitor);
        f.leave();
    }
}

void CPlayerManager::VisitTaskForces(StateFieldVisitor& visitor) {
    StateFields f(visitor);
    // Without a manager the count is 0, so the part still reports its player count and the loop
    // touches nothing.
    const int count = GetNumPlayers();
    f.value("players", count);
    for (int i = 0; i < count; ++i) {
        const auto& taskForces = GetPlayer(i)->GetTaskForces();
        f.enter("player", i);
        f.value("task_forces", int64_t(taskForces.size()));
        for (size_t k = 0; k < taskForces.size(); ++k) {
            f.enter("task_force", int32_t(k));
            taskForces[k]->VisitState(visitor);
            f.leave();
        }
        f.leave();
    }
}

}  // namespace QAI
