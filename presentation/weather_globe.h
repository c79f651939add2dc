#pragma once
// The weather globe: the rain or snow shown round the camera.

class WeatherGlobeClass {
public:
    // Set by the camera every tick, cleared while the eye is under a roof.
    static bool CameraOutdoors;
};
