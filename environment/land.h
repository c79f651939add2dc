#pragma once
// LandSystemClass: the land tiles of the loaded world.
#include <cstdint>

#include "environment/render_list.h"
#include "environment/update_list.h"

namespace world { class Source; }

class LandSystemClass : public Renderable, public Updateable {
public:
    LandSystemClass();
    void Render() override;
    int Query() override { return -1; }
    void Update(float seconds) override;
    // Reads the land chunk's payload; its texture block is laid out by the
    // file's version. False when the chunk is not valid.
    bool Read(world::Source& file, int32_t version);
    // The loaded land in 180-unit tiles.
    int TilesX() const;
    int TilesZ() const;
    // Frees the tiles (per battle).
    void Clear();
};
