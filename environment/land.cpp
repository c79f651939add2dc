// The land.
#include "environment/land.h"

#include <cstdio>

#include "environment/world_layout.h"
#include "win/debug.h"

LandSystemClass::LandSystemClass() : Renderable(-900, "LandSystem"), Updateable(1, "LandSystem") {}

void LandSystemClass::Render() {
    // stand-in: the land has no tiles yet.
}

void LandSystemClass::Update(float) {
    // stand-in: the land has no tiles yet.
}

void LandSystemClass::Clear() {
    // stand-in: the land has no tiles yet.
}

bool LandSystemClass::Read(world::Source& file, int32_t version) {
    // stand-in: the land is read and checked but keeps no tiles, heights or textures.
    world::Land land;
    if (!world::ReadLand(file, version, land)) return false;
    for (size_t i = 0; i < land.textures.size(); ++i) {
        const world::LandTexture& t = land.textures[i];
        if (!t.refused) continue;
        char text[160];
        std::snprintf(text, sizeof text, "LandSystemClass::Read() - Land texture %zu level %zu is %d x %d pixels; not loaded.\n",
                      i / world::kTileLevels, i % world::kTileLevels, t.width, t.height);
        win::DebugOutput(text);
    }
    return true;
}

int LandSystemClass::TilesX() const {
    // stand-in: the land keeps no tiles yet.
    return 0;
}

int LandSystemClass::TilesZ() const {
    // stand-in: the land keeps no tiles yet.
    return 0;
}
