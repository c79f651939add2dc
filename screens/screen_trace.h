#pragma once
// Where the screens' trace lines go ("screen <class> <id>", "message <mode>
// <text>"): the shell hands over its trace when it installs the game's
// seams; a test may listen instead. Null writes nothing.
#include <string>

using ScreenTraceSink = void (*)(const std::string& text);
void SetScreenTraceSink(ScreenTraceSink sink);
void ScreenTrace(const std::string& text);
