#pragma once
// The battle's world load as the tick sees it.

// Set by LoadWorld, cleared by UnloadWorld.
bool WorldLoaded();
// A test reports a world loaded without loading one, so that the battle
// part of the tick runs.
void SetWorldLoadedForTest(bool loaded);
