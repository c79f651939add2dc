#pragma once
// StrategicScreen: the theatre map between the scenario selection (or the
// debriefing of the last battle) and the task-force selection, for every
// kind of mission. Each opening prepares the players for the current
// battle: after the campaign's first battle they come back from the save
// game, at a new operation their lists and points start empty; then the
// battle's groups, reserves and purchase points join them. The map shows a
// marker on every world whose battle has a result, one on the current
// battle's world with its name, and offers that battle's briefing.
//
// While the campaign is still at its start, every opening first empties the
// players' lists and points: going back from the task forces and on again
// prepares the same players, not the battle's groups twice.
#include <cstdint>

#include "screens/menu_screen.h"

class StrategicScreen : public MenuScreen {
public:
    enum Gadgets : int32_t { BackButton, NextButton, CurrentMarker, LocationName, BriefingButton, FirstResultMarker };
    enum LeaveActions : int32_t { LeaveBack = 0, LeaveNext = 1 };
    // Rows of the map's table of places, by world index.
    static constexpr int32_t MapPlaceCount = 41;

    static StrategicScreen& Get();

    void Close() override;
    // One marker gadget per world with a recorded result, in world order.
    void AddResultMarkers();

    // Each opening's preparation of the players for the current battle
    // (the windowless operations of qova-battle take the same road).
    static void PreparePlayers();

protected:
    void Build() override;
    bool OnInput() override;
    void UpdateScreen() override;
    GameWindowClass* NextScreen() override;

private:
    StrategicScreen();

    void BuildGadgets();

    bool briefingRequested_ = false;
};
