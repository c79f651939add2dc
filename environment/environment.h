#pragma once
// The environment library's entry points as the application sees them:
// start-up and shutdown with the library's singletons, loading a world file
// and emptying it again per battle, the settings that hold the world's fog,
// the table of library objects handed to the application, the camera
// position, and the lighting hooks that bracket direct drawing.
#include <cstdint>

#include "environment/env_device.h"
#include "gfx/device.h"

namespace kit { class Camera; class World; }

class EnvFile;
namespace world { class Source; }
class TextureManager;
class SkyClass;
class LightSystemClass;
class LandSystemClass;
class LineClass;
class PLineClass;
class TerrainElementGrid;
class ProjectileController;
class GrenadeExplosionController;
class MuzzleFlashController;
class TracerControllerClass;
class SmokeController;
class DirtKickupController;
class SoundFacade;

// The world's fog, light colours and sky textures, as chunk 6 of a world
// file carries them; a world without it keeps these defaults.
class EnvironmentSettings {
public:
    static constexpr int kTextureNameSize = 80;

    EnvironmentSettings();
    // Reads the chunk's payload; false when the file ends inside it.
    bool ReadChunk(EnvFile& file);
    bool ReadChunk(world::Source& file);
    // The camera's fog distance and the sky's three textures.
    void Apply();
    // Linear table fog from these settings on the device.
    void ApplyFog();
    void EndFog() {}

    // Kept but applied by nothing: the world's lights come from the light
    // system.
    float ambientRed = 0.3f, ambientGreen = 0.3f, ambientBlue = 0.3f;
    float sunRed = 0.3f, sunGreen = 0.3f, sunBlue = 0.3f;
    float sunDirectionX = 0.5f, sunDirectionZ = 0.5f;
    gfx::Light sunLight;

    int fogRed = 198, fogGreen = 166, fogBlue = 208;
    float fogStart = 0.8f;  // fractions of the far clip distance
    float fogEnd = 0.99f;
    char cloudTexture[kTextureNameSize];
    char backgroundTexture[kTextureNameSize];
    char horizonTexture[kTextureNameSize];
    float unusedReals[2] = {-1.0f, -1.0f};
    // Handed to the kit's fog every frame; zeros, and nothing writes it.
    uint8_t fogTable[256];
};

// Pointers to the library's singletons, in the order the application reads
// them. Entries for objects the library has not created are null.
struct EnvironmentObjects {
    EnvironmentSettings* settings = nullptr;
    LandSystemClass* land = nullptr;
    SkyClass* sky = nullptr;
    TextureManager* textureManager = nullptr;
    LineClass* lines = nullptr;
    PLineClass* polyLines = nullptr;
    TerrainElementGrid* terrainElementGrid = nullptr;
    ProjectileController* projectiles = nullptr;
    MuzzleFlashController* muzzleFlashes = nullptr;
    SmokeController* smokes = nullptr;
    DirtKickupController* dirtKickups = nullptr;
    LightSystemClass* lights = nullptr;
    GrenadeExplosionController* grenadeExplosions = nullptr;
    TracerControllerClass* tracers = nullptr;
    SoundFacade* soundFacade = nullptr;
};

// False when the camera cannot begin an update or no device is available.
bool InitEnvironmentSystem(bool createSky, kit::Camera* camera, kit::World* world);
bool ShutdownEnvironmentSystem();
// Reads a world file into the singletons; false before start-up, when the
// file does not open, or as the world reader says.
bool LoadEnvironment(const char* path);
// Empties what a world load filled (per battle); the singletons stay.
bool UnloadEnvironment();
void GetEnvironmentObjects(EnvironmentObjects* table);
void SetEnvironmentCamera(float x, float y, float z);
// The last position SetEnvironmentCamera stored.
void GetEnvironmentCamera(float* x, float* y, float* z);
void EnvApplyLights();
void EnvRestoreLights();

// Called with the name of each singleton as start-up creates it, shutdown
// deletes it, and each step of UnloadEnvironment as it runs; null stops.
// For tests that check the orders.
void SetEnvironmentStepObserver(void (*observer)(const char* step));

// Texture folders for the kit's image search (full or low resolution).
void ApplyTextureSearchPaths();

// The loaded world's extents as the battle's map bounds read them.
struct WorldExtent {
    int landTilesX = 0, landTilesZ = 0;        // 180-unit land tiles
    int gridWidth = 0, gridDepth = 0;          // terrain-element grid cells
    float gridOriginX = 0, gridOriginY = 0, gridOriginZ = 0;
};
WorldExtent GetWorldExtent();
// Ground height at a map point; false when the land has no height field.
bool GetGroundHeight(float x, float z, float* height);
