// The world file and the loaded world's extents.
#include "environment/world_file.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "environment/dividers.h"
#include "environment/env_file.h"
#include "environment/environment.h"
#include "environment/environment_seam.h"
#include "environment/land.h"
#include "environment/lights.h"
#include "environment/static_models.h"
#include "environment/terrain_element_grid.h"
#include "environment/tree_planting.h"
#include "win/debug.h"

// Feeds a world source through world::WalkChunks and acts on each payload chunk as it comes.
// Settings, grid, lights and land fill the objects the constructor picked; trees are planted,
// static objects become water or models, and buildings are kept in a list for other code to
// collect. WorldFileVersion is shared state: a header chunk sets it and the land chunk is read
// with it, so the header has to come first in the file. GetWorldExtent later asks the library's
// own objects, not a reader, for the sizes.
int32_t WorldFileVersion = -1;

namespace {

std::vector<WorldBuilding> g_buildings;

const char kDefaultHouse[] = "models\\buildings\\house_a_01.dff";

void Log(const char* format, int32_t a, int32_t b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    win::DebugOutput(text);
}

void Note(const char* format, int32_t a) {
    char text[128];
    std::snprintf(text, sizeof text, format, a);
    win::DebugNote(text);
}

}  // namespace

WorldFileReader::WorldFileReader(EnvFile& file, EnvironmentSettings& settings)
    : WorldFileReader(*new EnvFileSource(file), settings) {
    // The delegated constructor has only pointed source_ at the new object; here the reader
    // becomes its owner. A source passed to the other constructor stays the caller's and must
    // outlive the reader.
    ownSource_.reset(source_);
}

WorldFileReader::WorldFileReader(world::Source& source, EnvironmentSettings& settings)
    : source_(&source), settings_(settings) {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    grid_ = objects.terrainElementGrid;
    land_ = objects.land;
    lights_ = objects.lights;
    // Each of the three is checked on its own, so from here on Payload can use the pointers
    // without testing them.
    if (!grid_) grid_ = (ownGrid_ = std::make_unique<TerrainElementGrid>()).get();
    if (!land_) land_ = (ownLand_ = std::make_unique<LandSystemClass>()).get();
    if (!lights_) lights_ = (ownLights_ = std::make_unique<LightSystemClass>()).get();
}

WorldFileReader::~WorldFileReader() = default;

bool WorldFileReader::Read() {
    // Each file is read on its own: a version left by the previous world
    // would lay out this file's land textures.
    WorldFileVersion = -1;
    // A read that fails before its buildings chunk then leaves an empty list instead of the
    // previous world's buildings.
    g_buildings.clear();
    return world::WalkChunks(*source_, *this);
}

void WorldFileReader::Header(int32_t version, bool old) {
    // An old header's version is only noted, so land after it is read with -1 unless a newer
    // header chunk came earlier.
    if (old) {
        Note("Read OLD Header from WLD file. Version %d found.\n", version);
        return;
    }
    Note("Read Header from WLD file. Version %d found.\n", version);
    WorldFileVersion = version;
}

void WorldFileReader::Skipped(int32_t type, int32_t size) { Log("Got Unknown chunk: Type %d, size %d\n", type, size); }

// Each case must consume exactly its payload, because WalkChunks reads the end tag right after it.
// False ends the walk.
bool WorldFileReader::Payload(int32_t type, world::Source& in) {
    switch (type) {
        case world::kChunkSettings:
            if (!settings_.ReadChunk(in)) return false;
            settings_.Apply();
            return true;
        case world::kChunkDivider: return CreateDivider(in);
        case world::kChunkGrid: return grid_->Read(in);
        case world::kChunkTrees: return ReadTrees(in);
        case world::kChunkBuildings: return ReadBuildings(in);
        case world::kChunkLights: return lights_->Read(in);
        case world::kChunkLand: return land_->Read(in, WorldFileVersion);
        case world::kChunkObjects: return ReadStaticObjects(in);
        default: return false;
    }
}

std::string WorldFileReader::BuildingModelPath(const world::Object& record) {
    const char* name = record.FileName();
    return name ? std::string("models\\Buildings\\") + name : kDefaultHouse;
}

bool WorldFileReader::ReadTrees(world::Source& in) {
    std::vector<world::Tree> records;
    if (!world::ReadTrees(in, records)) return false;
    // Planted here, in the file's order, whatever draws them.
    EnvSeam().PlaceTrees(PlantWorldTrees(records));
    return true;
}

bool WorldFileReader::ReadBuildings(world::Source& in) {
    // Records past the building table's 100 are read and dropped.
    std::vector<world::Object> records;
    if (!world::ReadObjects(in, records, world::kMaxBuildings)) return false;
    std::vector<WorldBuilding> buildings(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        buildings[i].record = records[i];
        buildings[i].modelPath = BuildingModelPath(records[i]);
    }
    // Replaced only after the whole chunk was read; a second buildings chunk would replace the
    // first.
    g_buildings = std::move(buildings);
    return true;
}

bool WorldFileReader::ReadStaticObjects(world::Source& in) {
    std::vector<world::Object> records;
    // The limit keeps every record in practice, since 1 << 30 of them would need a file of over
    // 100 GB.
    if (!world::ReadObjects(in, records, 1 << 30)) return false;
    for (const world::Object& o : records) {
        const char* name = o.FileName();
        if (!name) continue;  // unreadable: dropped like a model that fails to load
        // Objects sit 0.1 below their recorded height, so 5.0 becomes 4.9, for water and models
        // alike.
        float x = o.position[0], y = o.position[1] - 0.1f, z = o.position[2];
        if (EnvSeam().TakeWater(name, x, y, z, o.heading)) continue;
        std::string path = std::string("models\\pellams_objects\\") + name;
        TheModelManager().Add(path.c_str(), x, y, z, o.heading);
    }
    return true;
}

const std::vector<WorldBuilding>& WorldBuildings() { return g_buildings; }

void ForgetWorldBuildings() { g_buildings.clear(); }

WorldExtent GetWorldExtent() {
    // When a library object is absent, its fields keep the defaults of WorldExtent.
    WorldExtent extent;
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    if (const TerrainElementGrid* grid = objects.terrainElementGrid) {
        extent.gridWidth = grid->Columns();
        extent.gridDepth = grid->Rows();
        extent.gridOriginX = grid->OriginX();
        extent.gridOriginY = grid->OriginY();
        extent.gridOriginZ = grid->OriginZ();
    }
    if (const LandSystemClass* land = objects.land) {
        extent.landTilesX = land->TilesX();
        extent.landTilesZ = land->TilesZ();
    }
    return extent;
}
