// The computer player's players and the local side.
#include "ai/player_manager.h"

#include "simulation/battle_messages.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"

void QAI::CPlayerManager::Update() {
    // stand-in: no computer players exist, so none thinks.
}

int QAI::CPlayerManager::GetLocalSide() {
    // stand-in: no players exist; the local player is on the battle's local side, the options' side.
    return local_side() == 1 ? 1 : 0;
}

namespace {
// stand-in state: the two flags and the two names, without players.
bool g_twoPlayer = false;
bool g_host = true;
std::string g_names[2] = {"Player", ""};
}  // namespace

bool QAI::CPlayerManager::IsMultiplayer() {
    // stand-in: players have no records; only the two-player flag is kept.
    return g_twoPlayer;
}

int QAI::CPlayerManager::GetLocalPlayerIndex() {
    // stand-in: players have no records; the index follows the two flags.
    return g_twoPlayer && !g_host ? 1 : 0;
}

void QAI::CPlayerManager::SetupHost() {
    // stand-in: the players are not named; only the flags are set.
    g_twoPlayer = true;
    g_host = true;
}

void QAI::CPlayerManager::SetupClient() {
    // stand-in: the players are not named; only the flags are set.
    g_twoPlayer = true;
    g_host = false;
}

void QAI::CPlayerManager::SetupSinglePlayer() {
    // stand-in: the players are not named; only the flags are set.
    g_twoPlayer = false;
    g_host = true;
}

void QAI::CPlayerManager::SetGuestPlayer(const char* name) {
    // stand-in: players have no records; only the guest's name is kept.
    g_names[1] = name ? name : "";
}

std::string QAI::CPlayerManager::GetPlayerName(int index) {
    // stand-in: players have no records; only the two names are kept.
    return index == 0 || index == 1 ? g_names[index] : std::string();
}

int QAI::CPlayerManager::GetPlayerSide(int index) {
    // stand-in: players have no records; player 1 faces player 0's side.
    if (index == 0)
        return GetLocalSide();
    return index == 1 ? 1 - GetLocalSide() : -1;
}

int QAI::CPlayerManager::GetPlayerGroupArmy(int index) {
    // stand-in: players have no force lists; their groups are found by the owning player.
    for (const full_group* g : group_table)
        if (g && g->owning_player == index) return g->army_code;
    return -1;
}

namespace {
// stand-in state: a front direction per side and the idle notices per group.
float g_fronts[2][2] = {{0.0f, 1.0f}, {0.0f, -1.0f}};
int g_idle_notices[MaxGroups] = {};
}  // namespace

void QAI::CPlayerManager::NotifyGroupIdle(int group) {
    // stand-in: no task force takes the group back; the notice is only counted.
    if (group >= 0 && group < MaxGroups) ++g_idle_notices[group];
}

int QAI::CPlayerManager::FindPlayerBySide(int side) {
    // stand-in: players have no records; each side has one player.
    for (int player = 0; player < 2; ++player)
        if (GetPlayerSide(player) == side) return player;
    return -1;
}

void QAI::CPlayerManager::GetPlayerFrontDirection(int player, float& dx, float& dz) {
    // stand-in: no player plans a front; its side's set direction answers.
    const int side = GetPlayerSide(player);
    dx = side == 0 || side == 1 ? g_fronts[side][0] : 0.0f;
    dz = side == 0 || side == 1 ? g_fronts[side][1] : 0.0f;
}

void QAI::CPlayerManager::SetSideFrontDirection(int side, float dx, float dz) {
    // stand-in: the front a side's player would plan.
    if (side != 0 && side != 1) return;
    g_fronts[side][0] = dx;
    g_fronts[side][1] = dz;
}

int QAI::CPlayerManager::IdleNoticeCount(int group) {
    // stand-in: the notices NotifyGroupIdle counted.
    return group >= 0 && group < MaxGroups ? g_idle_notices[group] : 0;
}

void QAI::CPlayerManager::ClearIdleNotices() {
    // stand-in: the notices NotifyGroupIdle counted.
    for (int& n : g_idle_notices) n = 0;
}

int QAI::OpposingSide(int side) {
    if (side == 0) return 1;
    if (side == 1) return 0;
    return side;
}

void QAI::CPlayerManager::Init() {
    // stand-in: no computer players exist, so no state machine is built.
}

void QAI::CPlayerManager::Shutdown() {
    // stand-in: no computer players exist.
}

void QAI::CPlayerManager::BuyComputerReinforcements() {
    // stand-in: no computer players exist, so none buys.
}

void QAI::CPlayerManager::PostInput(int) {
    // stand-in: no state machine exists to take the input.
}
