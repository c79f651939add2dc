#pragma once
// The weather globe: rain or snow drawn around the camera.
#include <cstdint>

class WeatherGlobeClass {};

// The battle's globe; null while no battle runs.
extern WeatherGlobeClass* TheWeatherGlobe;

// One record that outlives each globe; the next globe's construction resets
// it, the console changes its scale and active flag, and the camera sets
// the visible flag every tick.
struct WeatherGlobeSettingsRecord {
    float scale = 0.0f;
    int32_t unused = 0;
    uint8_t loaded = 0;
    uint8_t active = 0;   // the battle has rain or snow
    uint8_t visible = 1;  // cleared while the camera is inside a building
};
extern WeatherGlobeSettingsRecord WeatherGlobeSettings;
