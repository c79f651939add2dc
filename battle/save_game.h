#pragma once
// What a save game holds, for every reader of one: the scenario
// selection's loading, the players' restore and the battle set-up's
// survivors.
#include "core/object.h"

// The campaign with its operations, battles and worlds, the game set-up,
// the players, the battle record and the surviving groups and soldiers.
// Any other class named in a save (an event, a frame) is refused before
// anything is made, and the reader then takes nothing from the file.
const QV_Util::ClassKinds& SaveGameKinds();
