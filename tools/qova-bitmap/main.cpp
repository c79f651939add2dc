// qova-bitmap: makes the interface's 24-bit pictures from recipes and
// prints pictures as text.
//
//   qova-bitmap make RECIPE OUT.bmp [LOW.bmp]
//                                     draw a recipe (see recipe.h); a recipe
//                                     with a mask writes OUTMask.bmp beside
//                                     it; LOW gets the half-size copy (and
//                                     LOWMask.bmp), and its mip files
//                                     when it asks for them
//   qova-bitmap frames RECIPE COUNT OUT.bmp [LOW.bmp] [NAME=VALUE ...]
//                                     draw the recipe COUNT times (1..100),
//                                     frame f with the variables f, n, t, p
//                                     and those given; "##" in the names
//                                     becomes the frame's two digits
//   qova-bitmap make-list LIST        make each line of LIST, "RECIPE OUT.bmp"
//                                     or "RECIPE OUT.bmp LOW.bmp" with a tab
//                                     between the paths, in order; the first
//                                     that fails ends the run
//   qova-bitmap dump FILE.bmp         size, colours and, for small pictures,
//                                     a map with one letter per colour
//
// make, make-list and frames print nothing when all went well (the build
// draws hundreds of pictures, a list of them in one run); every error is one
// line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/texture.h"
#include "gfx/image_file.h"
#include "tools/lib/tool_arguments.h"
#include "tools/qova-bitmap/recipe.h"

namespace {

constexpr char kTool[] = "qova-bitmap";

int Fail(const std::string& path, const std::string& why) { return tool::Fail(kTool, path, why); }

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
    std::string out = tool::Absolute(outPath);
    // A name ending in ".png" gets a PNG file (kept views), any other a BMP.
    if (!gfx::SaveImage(out, picture.width, picture.height, picture.rgba)) return false;
    return picture.mask.empty() || gfx::SaveBmp(MaskName(out), picture.width, picture.height, picture.mask);
}

bool ReadRecipe(const char* recipePath, std::string& text) {
    std::ifstream file(recipePath, std::ios::binary);
    if (!file) return false;
    std::stringstream all;
    all << file.rdbuf();
    text = all.str();
    return true;
}

int Draw(const char* recipePath, const std::string& text, const qova_bitmap::Variables& variables,
         const char* outPath, const char* lowPath) {
    qova_bitmap::Picture picture;
    std::string error;
    const std::string folder = std::filesystem::path(tool::Absolute(recipePath)).parent_path().string();
    if (!qova_bitmap::DrawRecipe(text, picture, &error, variables, folder)) return Fail(recipePath, error);
    if (!Save(picture, outPath)) return Fail(outPath, "cannot be written");
    if (lowPath && !Save(qova_bitmap::HalfSize(picture), lowPath)) return Fail(lowPath, "cannot be written");
    if (!picture.mipFiles) return 0;
    // The texture cache takes "<name>_MIP2.bmp" on as level 1, and so on.
    std::string out = tool::Absolute(outPath);
    std::string stem = out.substr(0, out.size() - std::filesystem::path(out).extension().string().size());
    for (int level = 2; picture.width > 1 || picture.height > 1; ++level) {
        picture = qova_bitmap::HalfSize(picture);
        std::string mip = stem + "_MIP" + std::to_string(level) + ".bmp";
        if (!gfx::SaveBmp(mip, picture.width, picture.height, picture.rgba)) return Fail(mip, "cannot be written");
    }
    return 0;
}

int Make(const char* recipePath, const char* outPath, const char* lowPath) {
    if (!tool::CheckInputFile(kTool, recipePath) || !tool::CheckOutputFile(kTool, outPath) ||
        (lowPath && !tool::CheckOutputFile(kTool, lowPath)))
        return tool::kBadInput;
    std::string text;
    if (!ReadRecipe(recipePath, text)) return Fail(recipePath, "cannot be read");
    return Draw(recipePath, text, {}, outPath, lowPath);
}

// make-list LIST: a line's paths are split at tabs, so they may hold spaces.
int MakeList(const char* listPath) {
    if (!tool::CheckInputFile(kTool, listPath)) return tool::kBadInput;
    std::ifstream list(listPath);
    if (!list) return Fail(listPath, "cannot be read");
    std::string line;
    for (int number = 1; std::getline(list, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> paths;
        for (size_t from = 0;;) {
            size_t tab = line.find('\t', from);
            paths.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (paths.size() < 2 || paths.size() > 3)
            return Fail(listPath, "line " + std::to_string(number) + ": RECIPE, OUT.bmp and LOW.bmp expected");
        if (int failed = Make(paths[0].c_str(), paths[1].c_str(), paths.size() == 3 ? paths[2].c_str() : nullptr))
            return failed;
    }
    return 0;
}

std::string FrameName(std::string pattern, int frame) {
    size_t at = pattern.find("##");
    if (at == std::string::npos) return pattern;
    char digits[3] = {char('0' + frame / 10), char('0' + frame % 10), 0};
    return pattern.replace(at, 2, digits);
}

// frames RECIPE COUNT OUT [LOW] [NAME=VALUE ...]
int Frames(int argc, char** argv) {
    char* end = nullptr;
    long count = std::strtol(argv[3], &end, 10);
    if (!*argv[3] || *end || count < 1 || count > 100) return tool::UsageError(kTool, "COUNT must be 1..100");
    if (!tool::CheckInputFile(kTool, argv[2]) || !tool::CheckOutputFile(kTool, argv[4])) return tool::kBadInput;
    std::string text;
    if (!ReadRecipe(argv[2], text)) return Fail(argv[2], "cannot be read");
    const char* lowPattern = nullptr;
    qova_bitmap::Variables given;
    for (int i = 5; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            if (i != 5) return tool::UsageError(kTool, "expected NAME=VALUE, not " + arg);
            if (!tool::CheckOutputFile(kTool, arg)) return tool::kBadInput;
            lowPattern = argv[i];
            continue;
        }
        double value;
        std::string why;
        if (eq == 0 || !qova_bitmap::Evaluate(arg.substr(eq + 1), {}, value, why))
            return tool::UsageError(kTool, "bad variable " + arg + (why.empty() ? "" : ": " + why));
        given[arg.substr(0, eq)] = value;
    }
    for (int f = 0; f < count; ++f) {
        qova_bitmap::Variables v = given;
        v["f"] = f;
        v["n"] = double(count);
        v["t"] = count > 1 ? double(f) / double(count - 1) : 0.0;
        v["p"] = double(f) / double(count);
        std::string out = FrameName(argv[4], f);
        std::string low = lowPattern ? FrameName(lowPattern, f) : "";
        if (int failed = Draw(argv[2], text, v, out.c_str(), lowPattern ? low.c_str() : nullptr)) return failed;
    }
    return 0;
}

// Why the reader refused a picture: its size when that is what it refused.
std::string Refusal(const std::string& path) {
    uint8_t header[30] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const auto u32 = [&](int at) { return int64_t(header[at] | header[at + 1] << 8 | header[at + 2] << 16 | uint32_t(header[at + 3]) << 24); };
    const int64_t width = int32_t(u32(18)), height = int32_t(u32(22));
    const bool bmp24 = file.gcount() == sizeof header && header[0] == 'B' && header[1] == 'M' && header[28] == 24;
    if (bmp24 && (width > QV_Util::kMaxPictureWidth || height > QV_Util::kMaxPictureHeight))
        return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is too large; the game reads pictures of at most " + std::to_string(QV_Util::kMaxPictureWidth) +
               " x " + std::to_string(QV_Util::kMaxPictureHeight);
    return "not a readable picture (uncompressed 24-bit BMP)";
}

int Dump(const char* path) {
    if (!tool::CheckInputFile(kTool, path)) return tool::kBadInput;
    std::vector<uint32_t> pixels(size_t(QV_Util::kMaxPictureWidth) * QV_Util::kMaxPictureHeight);
    int32_t width = 0, height = 0;
    std::string full = tool::Absolute(path);
    if (!QV_Util::Texture::ReadBmp(QV_Util::String(full), width, height, pixels.data()))
        return Fail(path, Refusal(full));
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
    if (command == "make-list" && argc == 3) return MakeList(argv[2]);
    if (command == "frames" && argc >= 5) return Frames(argc, argv);
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    std::printf("usage: qova-bitmap make RECIPE OUT.bmp [LOW.bmp] | make-list LIST"
                " | frames RECIPE COUNT OUT.bmp [LOW.bmp] [NAME=VALUE ...] | dump FILE.bmp\n");
    return tool::kBadUsage;
}
