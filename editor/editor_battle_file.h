#pragma once
// The editor's battle files: reading a battle into the editor, writing the
// edited one, and the victory texts a new battle starts with.
#include <vector>

#include "core/string.h"

// The five victory texts of each side as a new battle has them.
void LoadDefaultVictoryTexts();
// The names SaveBattleFile was called with in this process (tests).
const std::vector<QV_Util::String>& SavedBattleNamesForTest();
