// The weather globe.
#include "presentation/weather_globe.h"

// stand-in: no globe is drawn yet; the battle makes an empty globe object and
// the settings record is kept.
WeatherGlobeClass* TheWeatherGlobe = nullptr;
WeatherGlobeSettingsRecord WeatherGlobeSettings;
