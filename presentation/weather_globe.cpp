// The weather globe.
#include "presentation/weather_globe.h"

// stand-in: no globe is drawn yet; only the flag the camera keeps exists.
bool WeatherGlobeClass::CameraOutdoors = true;
