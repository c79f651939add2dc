#pragma once
// Custom battle files: the battle set-up written as a key/value text file
// in "game\\save\\custombattles\\", in the sections "default.ext" uses.
#include <string>

// Writes "game\\save\\custombattles\\<name>.scn" with the running battle's
// group, team and unit counts and the fixed enemy table. False when the
// name is not a plain file name or the file cannot be written.
bool write_custom_battle_file(const std::string& name);
