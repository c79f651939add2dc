// The weather globe.
#include "presentation/weather_globe.h"

WeatherGlobeSettingsRecord WeatherGlobeSettings;
