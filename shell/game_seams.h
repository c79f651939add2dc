#pragma once
// The one place that points every seam of the lower folders at the game:
// the game's start-up and the windowless start of scripted battles both
// call it, so a battle runs on the same seams in either.
void InstallGameSeams();
// Back to the seams' own defaults where a windowless run ends.
void RemoveGameSeams();
