#pragma once
// Shells, bullets and grenades on their way.

void update_rounds_in_flight();
// Frees every round in flight (a world unload).
void clear_rounds_in_flight();
