#pragma once
// Dividers: the walls, hedges and fences read from the world file.

namespace world { class Source; }

// Reads one divider chunk's payload and makes the divider; false when the
// chunk is not valid.
bool CreateDivider(world::Source& file);
// Deletes every divider.
void DestroyAllDividers();
