// Least presentation the shell needs: no trees, no deferred parts, no follow camera.
#include "presentation/presentation.h"
#include "simulation/simulation.h"

void UnloadTreeModels() {}
void AlphaSortRenderDeferred() {}
void soldier::update_follow_camera() {}
