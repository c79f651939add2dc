// The weather globe.
#include "presentation/weather_globe.h"

// stand-in: no globe is drawn yet; only the camera's flag and the settings record exist.
bool WeatherGlobeClass::CameraOutdoors = true;
WeatherGlobeClass* TheWeatherGlobe = nullptr;

WeatherGlobeSettingsRecord WeatherGlobeSettings;
