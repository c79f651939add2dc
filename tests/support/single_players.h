#pragma once
// The two players of a single battle for as long as a test holds them:
// player 0, the local player, on the given side, the computer's player 1
// on the other. They go as a battle's teardown lets them go. The
// simulation hears them through the game's lock-step steps, installed for
// as long as the players live unless a test installed its own.
#include "ai/player_manager.h"
#include "shell/battle_seam.h"

class SinglePlayers {
public:
    explicit SinglePlayers(int local_side = 0) {
        QAI::CPlayerManager::CreatePlayers();
        QAI::CPlayerManager::SetupSinglePlayer();
        SetLocalSide(local_side);
        if (!HasBattleLockStep()) {
            SetBattleLockStep(&steps_);
            installed_ = true;
        }
    }
    ~SinglePlayers() {
        if (installed_) SetBattleLockStep(nullptr);
        QAI::CPlayerManager::Init();
        QAI::CPlayerManager::Shutdown();
    }
    SinglePlayers(const SinglePlayers&) = delete;
    SinglePlayers& operator=(const SinglePlayers&) = delete;

    static void SetLocalSide(int side) {
        QAI::CPlayerManager::SetPlayerSide(0, side);
        QAI::CPlayerManager::SetPlayerSide(1, OpposingSide(side));
    }

private:
    GameBattleLockStep steps_;
    bool installed_ = false;
};
