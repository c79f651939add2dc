#pragma once
// The environment library started as the game starts it, on the game's
// environment seam: it makes the muzzle flashes, the smoke and the sound
// facade, plants a world's trees, water and buildings, and its explosions
// reach the battlefield and the shell holes.
#include "environment/environment.h"
#include "shell/environment_seam.h"

inline bool InitGameEnvironment(bool createSky, kit::Camera* camera, kit::World* world) {
    SetEnvironmentSeam(&TheGameEnvironmentSeam);
    return InitEnvironmentSystem(createSky, camera, world);
}

inline void ShutdownGameEnvironment() {
    ShutdownEnvironmentSystem();
    SetEnvironmentSeam(nullptr);
}
