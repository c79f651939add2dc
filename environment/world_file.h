#pragma once
// WorldFileReader: reads one world file (".wld") into the library's
// singletons; one per load.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "environment/world_layout.h"

class EnvFile;
class EnvironmentSettings;
class TerrainElementGrid;
class LandSystemClass;
class LightSystemClass;

// The version of the last world header read; -1 before any. Lays out the
// land textures of the files read after it.
extern int32_t WorldFileVersion;

// One building of the world file: its model path (the default house when
// the file's name was unreadable) and its record.
struct WorldBuilding {
    std::string modelPath;
    world::Object record;
};

// The buildings of the last world read, each at its index, for the
// battle's world load to make (they are lock-step: their damage is the
// battle's); emptied by the next read and when the world is unloaded.
const std::vector<WorldBuilding>& WorldBuildings();
void ForgetWorldBuildings();

class WorldFileReader : world::ChunkHandler {
public:
    WorldFileReader(EnvFile& file, EnvironmentSettings& settings);
    // Reads any world-file source; tools and tests hand in memory.
    WorldFileReader(world::Source& source, EnvironmentSettings& settings);
    ~WorldFileReader() override;
    // Whether the whole world was read, up to its end chunk.
    bool Read();
    // Why the read failed, in one line.
    const std::string& Error() const { return source_->Error(); }
    // What the read filled: the library's singletons or the reader's own.
    TerrainElementGrid& Grid() const { return *grid_; }
    const LandSystemClass& Land() const { return *land_; }

    // "models\\Buildings\\" and the record's file name, or the default house
    // when the name cannot be read.
    static std::string BuildingModelPath(const world::Object& record);

private:
    void Header(int32_t version, bool old) override;
    void Skipped(int32_t type, int32_t size) override;
    bool Payload(int32_t type, world::Source& in) override;
    bool ReadTrees(world::Source& in);
    bool ReadBuildings(world::Source& in);
    bool ReadStaticObjects(world::Source& in);

    std::unique_ptr<world::Source> ownSource_;
    world::Source* source_;
    EnvironmentSettings& settings_;
    // The library's singletons, or the reader's own when the library is
    // not started (tools).
    TerrainElementGrid* grid_ = nullptr;
    LandSystemClass* land_ = nullptr;
    LightSystemClass* lights_ = nullptr;
    std::unique_ptr<TerrainElementGrid> ownGrid_;
    std::unique_ptr<LandSystemClass> ownLand_;
    std::unique_ptr<LightSystemClass> ownLights_;
};
