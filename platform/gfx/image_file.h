#pragma once
// Writes RGBA pictures (top row first) as PNG or 24-bit BMP files through
// win::WriteFileSafely: the path is a game path, and a failure leaves the
// old file whole.
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

bool SavePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
bool SaveBmp(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// PNG when the name ends in ".png" (any case), else BMP.
bool SaveImage(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace gfx
