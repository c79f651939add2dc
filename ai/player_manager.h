#pragma once
// The computer player's per-tick hooks and the local side.

namespace QAI {
class CMapManager {
public:
    static void Update();
};
class CPlayerManager {
public:
    static void Update();
    static int GetLocalSide();  // 0 or 1

    // The two-player flag: frames and pings are sent only while it is set.
    static bool IsMultiplayer();
    // 1 on the client of a two-player game, else 0.
    static int GetLocalPlayerIndex();
    // Two-player on; host on (the host) or off (the client).
    static void SetupHost();
    static void SetupClient();
    // Two-player off, host on.
    static void SetupSinglePlayer();
};
}  // namespace QAI
