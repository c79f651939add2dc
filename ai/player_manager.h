#pragma once
// The computer player's per-tick hooks and the local side.
#include <string>

namespace QAI {
class CMapManager {
public:
    static void Update();
    // The side owning a square of the ownership map: 0 or 1, 2 none.
    static int GetCellOwner(int x, int z);
    // The ownership map of a new battle, its grid, and at battle start the
    // cell corners and front lines; freed at teardown.
    static void Init();
    static void CreateGrid(int width, int height);
    static void ComputeCellCorners();
    static void BuildFrontLines();
    static void Shutdown();
};
class CPlayerManager {
public:
    static void Update();
    static int GetLocalSide();  // 0 or 1
    // Battle start and teardown.
    static void Init();
    static void Shutdown();
    // Every computer player spends its purchase points on reserve groups.
    static void BuyComputerReinforcements();
    // An input to the state machine (8 at the begin of basic training).
    static void PostInput(int input);

    // The two-player flag: frames and pings are sent only while it is set.
    static bool IsMultiplayer();
    // 1 on the client of a two-player game, else 0.
    static int GetLocalPlayerIndex();
    // Two-player on; host on (the host) or off (the client).
    static void SetupHost();
    static void SetupClient();
    // Two-player off, host on.
    static void SetupSinglePlayer();
    // Player 1 of a two-player game: named, on the side opposite player 0.
    static void SetGuestPlayer(const char* name);
    static std::string GetPlayerName(int index);
    static int GetPlayerSide(int index);  // 0 or 1; -1 for no such player
    // The army code of the player's first group in table order; -1 none.
    static int GetPlayerGroupArmy(int index);

    // What the group decisions ask of the players.
    // The group's owning player may give it new orders.
    static void NotifyGroupIdle(int group);
    // The first player of the side; -1 none.
    static int FindPlayerBySide(int side);
    // From the player's anchor toward the enemy, as last planned.
    static void GetPlayerFrontDirection(int player, float& dx, float& dz);
    // Until players plan fronts: the direction a side's players report
    // (side 0 toward +z, side 1 toward -z until set), and the idle notices
    // each group has had since the counts were cleared. Tests and the
    // headless tool set and read them.
    static void SetSideFrontDirection(int side, float dx, float dz);
    static int IdleNoticeCount(int group);
    static void ClearIdleNotices();
};

// 1 gives 0, 0 gives 1; any other value is returned unchanged.
int OpposingSide(int side);
}  // namespace QAI
