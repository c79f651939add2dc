// qova-bitmap: makes the interface's 24-bit pictures from recipes and
// prints pictures as text.
//
//   qova-bitmap make RECIPE OUT.bmp [LOW.bmp]
//                                     draw a recipe (see recipe.h); a recipe
//                                     with a mask writes OUTMask.bmp beside
//                                     it; LOW gets the half-size copy (and
//                                     LOWMask.bmp), and its mip files
//                                     when it asks for them
//   qova-bitmap dump FILE.bmp         size, colours and, for small pictures,
//                                     a map with one letter per colour
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/texture.h"
#include "gfx/image_file.h"
#include "tools/qova-bitmap/recipe.h"

namespace {

int Fail(const std::string& why) {
    std::printf("qova-bitmap: %s\n", why.c_str());
    return 1;
}

// "sky.bmp" -> "skyMask.bmp": the name the game looks for.
std::string MaskName(const std::string& path) {
    std::string base = path;
    if (base.size() > 4 && (base.compare(base.size() - 4, 4, ".bmp") == 0 || base.compare(base.size() - 4, 4, ".BMP") == 0))
        base.resize(base.size() - 4);
    return base + "Mask.bmp";
}

// The picture and its mask, when it has one. Written through the game's
// path resolver, which starts relative names at the installation folder;
// the tool's names are relative to where it runs.
bool Save(const qova_bitmap::Picture& picture, const char* outPath) {
    std::string out = std::filesystem::absolute(outPath).string();
    if (!gfx::SaveBmp(out, picture.width, picture.height, picture.rgba)) return false;
    if (!picture.mask.empty() && !gfx::SaveBmp(MaskName(out), picture.width, picture.height, picture.mask))
        return false;
    std::printf("%s: %d x %d%s\n", outPath, picture.width, picture.height, picture.mask.empty() ? "" : " with mask");
    return true;
}

int Make(const char* recipePath, const char* outPath, const char* lowPath) {
    std::ifstream file(recipePath, std::ios::binary);
    if (!file) return Fail(std::string("cannot read ") + recipePath);
    std::stringstream text;
    text << file.rdbuf();
    qova_bitmap::Picture picture;
    std::string error;
    if (!qova_bitmap::DrawRecipe(text.str(), picture, &error)) return Fail(std::string(recipePath) + ": " + error);
    if (!Save(picture, outPath)) return Fail(std::string("cannot write ") + outPath);
    if (lowPath && !Save(qova_bitmap::HalfSize(picture), lowPath))
        return Fail(std::string("cannot write ") + lowPath);
    if (!picture.mipFiles) return 0;
    // The texture cache takes "<name>_MIP2.bmp" on as level 1, and so on.
    std::string out = std::filesystem::absolute(outPath).string();
    std::string stem = out.substr(0, out.size() - std::filesystem::path(out).extension().string().size());
    for (int level = 2; picture.width > 1 || picture.height > 1; ++level) {
        picture = qova_bitmap::HalfSize(picture);
        std::string mip = stem + "_MIP" + std::to_string(level) + ".bmp";
        if (!gfx::SaveBmp(mip, picture.width, picture.height, picture.rgba)) return Fail("cannot write " + mip);
        std::printf("%s: %d x %d\n", mip.c_str(), picture.width, picture.height);
    }
    return 0;
}

int Dump(const char* path) {
    std::vector<uint32_t> pixels(1024 * 768);
    int32_t width = 0, height = 0;
    std::string full = std::filesystem::absolute(path).string();
    if (!QV_Util::Texture::ReadBmp(QV_Util::String(full), width, height, pixels.data()))
        return Fail(std::string("not a readable 24-bit picture: ") + path);
    std::printf("width %d\nheight %d\n", width, height);
    std::map<uint32_t, int> counts;
    for (int32_t i = 0; i < width * height; ++i) ++counts[pixels[size_t(i)]];
    std::map<uint32_t, char> letters;
    const char* alphabet = ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    size_t next = 1;
    for (auto& [colour, count] : counts) {
        char letter = colour == 0 ? '.' : next < 53 ? alphabet[next++] : '?';
        letters[colour] = letter;
        std::printf("colour %06X count %d letter %c\n", colour, count, letter);
    }
    if (width > 64 || height > 64) return 0;
    for (int32_t y = 0; y < height; ++y) {
        std::string row;
        for (int32_t x = 0; x < width; ++x) row += letters[pixels[size_t(y * width + x)]];
        std::printf("%s\n", row.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && (argc == 4 || argc == 5)) return Make(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    return Fail("usage: qova-bitmap make RECIPE OUT.bmp [LOW.bmp] | dump FILE.bmp");
}
