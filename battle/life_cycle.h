#pragma once
// A battle's creation and teardown as the shell's tick and shutdown see them.
#include <cstdint>

// True while a battle exists (set by battle creation, cleared by teardown).
extern uint8_t BattleScene;

void destroy_battle();
