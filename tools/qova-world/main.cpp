// qova-world: dump, check and write world (.wld) files.
//
//   qova-world dump FILE                           chunks and contents
//   qova-world check FILE [--install DIR]          loads through the game's reader;
//                                                  with DIR, also names every model
//                                                  and texture the world names that
//                                                  DIR lacks
//   qova-world write RECIPE OUT [--elements FILE] [--models DIR] [--without-buildings]
//                                                  writes a world from a recipe
//                                                  (RECIPE.md beside this file)
//   qova-world cover FILE [--install DIR]          computes the cover map and
//                                                  writes FILE's ".cov" cache;
//                                                  DIR holds data/base (default:
//                                                  three folders above FILE)
//   qova-world map FILE EDITOR.bmp JUMP.bmp [--elements FILE]
//                                                  draws the world's overlay-map
//                                                  (512 x 512) and jump-map
//                                                  (256 x 256) pictures
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "environment/environment.h"
#include "environment/world_file.h"
#include "tool.h"
#include "tools/lib/tool_arguments.h"
#include "tools/lib/world_recipe.h"
#include "win/debug.h"
#include "win/file_writer.h"

namespace {

constexpr char kTool[] = "qova-world";

int Fail(const std::string& path, const std::string& text) { return tool::Fail(kTool, path, text); }

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Check(const std::string& path, const std::string& install) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes)) return Fail(path, "cannot be read");
    world::MemorySource in(bytes.data(), bytes.size());
    EnvironmentSettings settings;
    win::DebugOutputCapture log;
    WorldFileReader reader(in, settings);
    if (!reader.Read()) return Fail(path, reader.Error());
    // What the game's reader leaves out but loads on without.
    std::istringstream lines(log.Text());
    for (std::string line; std::getline(lines, line);)
        if (line.find("not loaded") != std::string::npos) std::printf("%s: %s\n", path.c_str(), line.c_str());
    std::printf("%s: world version %d read\n", path.c_str(), WorldFileVersion);
    return install.empty() ? 0 : CheckInstallation(path, bytes, install);
}

struct WriteOptions {
    std::string elements = QOVA_ELEMENTS_FILE;
    std::string models;  // where "model=" looks, when not beside the recipe
    bool withoutBuildings = false;
};

int Write(const std::string& recipePath, const std::string& out, const WriteOptions& options) {
    const std::string& elements = options.elements;
    std::vector<uint8_t> text;
    if (!ReadBytes(recipePath, text)) return Fail(recipePath, "cannot be read");
    std::vector<std::string> names;
    if (!world::ReadElementNames(elements, names)) return Fail(elements, "cannot be read");
    world::Recipe recipe;
    std::string error;
    std::string base = std::filesystem::path(recipePath).parent_path().string();
    if (!world::ParseWorldRecipe(std::string(text.begin(), text.end()), base, names, recipe, error, options.models))
        return Fail(recipePath, error);
    // The same world with its floors but no building standing on them.
    if (options.withoutBuildings) recipe.contents.buildings.clear();
    std::vector<uint8_t> bytes = world::WriteWorld(recipe);
    if (!win::WriteFileSafely(out, bytes.data(), bytes.size())) return Fail(out, "cannot be written");
    return 0;
}

int Usage() {
    std::printf(
        "usage: qova-world dump FILE | check FILE [--install DIR]"
        " | write RECIPE OUT.wld [--elements FILE] [--models DIR] [--without-buildings]"
        " | cover FILE.wld [--install DIR]"
        " | map FILE.wld EDITOR.bmp JUMP.bmp [--elements FILE]\n");
    return tool::kBadUsage;
}

// FILE [--install DIR]: false after the line that says what is wrong;
// install stays empty without the option.
bool WorldAndInstallation(const std::vector<std::string>& args, std::string& install, int& status) {
    status = tool::kBadUsage;
    const bool given = args.size() == 3 && args[1] == "--install";
    if (!given && args.size() != 1) return (Usage(), false);
    status = tool::kBadInput;
    if (!tool::CheckInputFile(kTool, args[0]) || (given && !tool::CheckInputFolder(kTool, args[2]))) return false;
    if (given) install = args[2];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    std::vector<std::string> args = ToolArguments(argc, argv, 2);
    int status = 0;
    std::string install;
    if (command == "dump" && args.size() == 1) {
        if (!tool::CheckInputFile(kTool, args[0])) return tool::kBadInput;
        std::vector<uint8_t> bytes;
        if (!ReadBytes(args[0], bytes)) return Fail(args[0], "cannot be read");
        return DumpWorld(args[0], bytes);
    }
    if (command == "check") return WorldAndInstallation(args, install, status) ? Check(args[0], install) : status;
    if (command == "write" && args.size() >= 2) {
        WriteOptions options;
        for (size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--without-buildings") options.withoutBuildings = true;
            else if (args[i] == "--elements" && i + 1 < args.size()) options.elements = args[++i];
            else if (args[i] == "--models" && i + 1 < args.size()) options.models = args[++i];
            else return Usage();
        }
        if (!tool::CheckInputFile(kTool, args[0]) || !tool::CheckOutputFile(kTool, args[1]) ||
            !tool::CheckInputFile(kTool, options.elements) ||
            (!options.models.empty() && !tool::CheckInputFolder(kTool, options.models)))
            return tool::kBadInput;
        return Write(args[0], args[1], options);
    }
    if (command == "cover") {
        if (!WorldAndInstallation(args, install, status)) return status;
        // By default the installation the world lies in (models/world/FILE).
        if (install.empty())
            install = std::filesystem::path(args[0]).parent_path().parent_path().parent_path().string();
        return ComputeCover(args[0], install);
    }
    if (command == "map" && (args.size() == 3 || (args.size() == 5 && args[3] == "--elements"))) {
        const std::string elements = args.size() == 5 ? args[4] : QOVA_ELEMENTS_FILE;
        if (!tool::CheckInputFile(kTool, args[0]) || !tool::CheckOutputFile(kTool, args[1]) ||
            !tool::CheckOutputFile(kTool, args[2]) || !tool::CheckInputFile(kTool, elements))
            return tool::kBadInput;
        return DrawWorldMaps(args[0], args[1], args[2], elements);
    }
    return Usage();
}
