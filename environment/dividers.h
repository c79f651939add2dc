#pragma once
// Dividers: the walls, hedges and fences read from the world file.

// Deletes every divider.
void DestroyAllDividers();
