#pragma once
// The environment library's entry points as the application sees them:
// start-up and shutdown, the settings that hold the world's fog, the table
// of library objects handed to the application, the camera position, and
// the lighting hooks that bracket direct drawing.
#include <cstdint>

#include "environment/env_device.h"

namespace kit { class Camera; class World; }

class EnvironmentSettings {
public:
    EnvironmentSettings();
    // Linear table fog from these settings on the device.
    void ApplyFog();
    void EndFog() {}

    int fogRed = 198, fogGreen = 166, fogBlue = 208;
    float fogStart = 0.8f;  // fractions of the far clip distance
    float fogEnd = 0.99f;
    // Handed to the kit's fog every frame; zeros, and nothing writes it.
    uint8_t fogTable[256];
};

// Pointers to the library's singletons, in the order the application reads
// them. Entries for objects the library has not created are null.
struct EnvironmentObjects {
    EnvironmentSettings* settings = nullptr;
    void* land = nullptr;
    void* sky = nullptr;
    void* textureManager = nullptr;
    void* lines = nullptr;
    void* polyLines = nullptr;
    void* terrainElementGrid = nullptr;
    void* projectiles = nullptr;
    void* muzzleFlashes = nullptr;
    void* smokes = nullptr;
    void* dirtKickups = nullptr;
    void* lights = nullptr;
    void* grenadeExplosions = nullptr;
    void* tracers = nullptr;
    void* soundFacade = nullptr;
};

bool InitEnvironmentSystem(bool createSky, kit::Camera* camera, kit::World* world);
bool ShutdownEnvironmentSystem();
void GetEnvironmentObjects(EnvironmentObjects* table);
void SetEnvironmentCamera(float x, float y, float z);
void EnvApplyLights();
void EnvRestoreLights();

// Texture folders for the kit's image search (full or low resolution).
void ApplyTextureSearchPaths();
// Every clump wrapper still alive at shutdown.
void CleanupAllClumps();

// The loaded world's extents as the battle's map bounds read them.
struct WorldExtent {
    int landTilesX = 0, landTilesZ = 0;        // 180-unit land tiles
    int gridWidth = 0, gridDepth = 0;          // terrain-element grid cells
    float gridOriginX = 0, gridOriginY = 0, gridOriginZ = 0;
};
WorldExtent GetWorldExtent();
// Ground height at a map point; false when the land has no height field.
bool GetGroundHeight(float x, float z, float* height);
