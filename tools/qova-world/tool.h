#pragma once
// Commands of qova-world.
#include <cstdint>
#include <string>
#include <vector>

// Prints the chunk sequence of a world file and a summary of each chunk.
int DumpWorld(const std::string& path, const std::vector<uint8_t>& bytes);
// Computes the world's cover map and writes "<world>.cov" beside it; the
// element table comes from the installation folder's data\\base.
int ComputeCover(const std::string& worldPath, const std::string& install);
// Names every model and texture the world names that the installation
// folder lacks, one line each; 1 when there is one.
int CheckInstallation(const std::string& worldPath, const std::vector<uint8_t>& bytes, const std::string& install);
// Draws the world's top-down pictures for the overlay map (512 x 512) and
// the jump map (256 x 256); water is every element whose name in the
// element table holds "water".
int DrawWorldMaps(const std::string& worldPath, const std::string& editorOut, const std::string& jumpOut,
                  const std::string& elements);
