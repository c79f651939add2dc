#pragma once
// The debriefing: the result page after every battle.
//
// The in-battle screen pushes it when the battle ends; the soldier detail
// page and the result video push it again when they finish. Its first
// opening after a battle closes the battle's books (the after-battle
// phase, both sides' result levels, the local side's victory text, the
// outcome applied to the campaign); every opening shows the same result,
// the losses, both victory scores and five buttons: Next battle (the
// continue hand-shake, the automatic save, the strategic map), Save game,
// soldier detail, leave and the result video.
//
// The first opening counts as done once the lock-step phase is 5 or has
// been asked for: the phase switches only when the phase-change event
// executes, and a quick return from the soldier detail or the video before
// then must not apply the outcome twice.
#include <cstdint>
#include <string>

#include "core/string.h"
#include "ui/counted_ref.h"
#include "ui/game_window.h"

namespace QV_GameSystem {
class Campaign;
}

class DebriefingScreen : public GameWindowClass {
public:
    enum Gadgets {
        AlliedPicture = 0,
        AxisPicture = 1,
        AxisMenLost = 2,
        AxisClass2Lost = 3,
        AxisClass1Lost = 4,
        AlliedScore = 5,
        AlliedMenLost = 6,
        AlliedClass2Lost = 7,
        AlliedClass1Lost = 8,
        AxisScore = 9,
        VictoryText = 10,
        Plate = 11,
        NextBattle = 12,
        SaveGame = 13,
        SoldierDetail = 14,
        Leave = 15,
        ResultVideo = 16,
    };
    static constexpr int32_t ScreenId = 14;
    static constexpr int32_t NoAction = -1;

    // What the first opening works out and applies.
    struct Result {
        int32_t alliedLevel = -1, axisLevel = -1;
        // The campaign result index applied (0 Allied major victory ... 4
        // Allied major defeat).
        int32_t applied = 2;
        QV_Util::String victoryText;
    };

    static DebriefingScreen& Get();

    // The first opening's bookkeeping, windowless: asks for the
    // after-battle phase, takes both sides' levels, chooses the local
    // side's text and applies the outcome to the campaign (when there is
    // one). The page keeps the result for every later opening.
    static Result CloseBattle();
    // The local side's text and the outcome to apply, by the result levels.
    static Result ResultFor(int32_t localSide, int32_t alliedLevel, int32_t axisLevel,
                            const QV_GameSystem::Campaign* campaign);
    // "Debriefing\\Allied_Draw.bmp" and the like; empty outside 0-4.
    static const char* ResultPicture(int32_t side, int32_t level);

    // The continue hand-shake is complete.
    static void SetContinueReady();

    bool HandleInput(float seconds) override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;
    // The other machine will never answer the Next-battle wait: the page
    // fades out for the multiplayer screen, unless a page chosen before the
    // end (soldier detail, leave, the video, or the next battle both had
    // agreed on) still follows, in single play.
    QV_UI::SessionExit EndSession() override;

    int32_t GetChosenAction() const { return chosenAction_; }
    bool IsWaitingBoxUp() const { return waitingBox_; }
    const QV_Util::String& GetVictoryText() const { return victoryText_; }
    // The levels the page shows, kept between openings.
    static int32_t GetAlliedResultLevel();
    static int32_t GetAxisResultLevel();

private:
    DebriefingScreen();
    void Build();
    bool WaitForContinue();
    void Act();
    void LeaveGame();
    // The save that going on makes; false (its box up) when it failed.
    bool SaveBeforeGoingOn();
    bool LeaveWaitsForThePhase() const;

    float actionCountdown_ = 1.0f;
    int32_t chosenAction_ = NoAction;
    bool continueReady_ = false;
    bool waitingBox_ = false;
    bool continueFade_ = false;
    // The save before the next battle or the leave failed: its box is up,
    // and once it is answered the page goes on without saving.
    bool saveFailedBox_ = false;
    bool goOnUnsaved_ = false;
    QV_UI::Font2Ref font_;
    QV_Util::String victoryText_;
};
