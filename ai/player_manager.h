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
};
}  // namespace QAI
