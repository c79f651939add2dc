#pragma once
// Commands of qova-model.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "motions.h"

// Prints the chunk tree of a model or animation file and what it holds.
int DumpFile(const std::string& path);

// The type of the file's first clump or animation chunk, 0 when it has none.
uint32_t RootType(const std::string& path);

// Writes a keyframe file for every row of the animation tables (".azz")
// under the models folder, and the two fallback animations.
int WriteAnimationSet(const std::vector<std::string>& tables, const std::string& modelsFolder);

// The rows of an animation table (".azz"): frame count, fire frame, stride.
bool ReadAnimationTable(const std::string& path, std::map<int, motion::Row>& rows);
// Both print the table that cannot be read.
bool ReadAnimationTables(const std::vector<std::string>& tables, std::map<int, motion::Row>& rows);

// The fields of a tab-separated line.
std::vector<std::string> SplitTabs(const std::string& line);

// Where a file the game names "models\\..." lies in a models folder.
std::filesystem::path PlaceInModels(const std::filesystem::path& modelsFolder, std::string game_name);
