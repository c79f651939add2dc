#pragma once
// Shells, bullets and grenades on their way.

void update_rounds_in_flight();
