// qova-world: dump, check and write world (.wld) files.
//
//   qova-world dump FILE                           chunks and contents
//   qova-world check FILE                          loads through the game's reader
//   qova-world write RECIPE OUT [--elements FILE] [--models DIR] [--without-buildings]
//                                                  writes a world from a recipe
//                                                  (RECIPE.md beside this file)
//   qova-world cover FILE [--install DIR]          computes the cover map and
//                                                  writes FILE's ".cov" cache;
//                                                  DIR holds data/base (default:
//                                                  three folders above FILE)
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

int Fail(const std::string& path, const std::string& text) {
    std::printf("qova-world: %s: %s\n", path.c_str(), text.c_str());
    return 1;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Check(const std::string& path) {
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
    return 0;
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
        "usage: qova-world dump FILE | check FILE"
        " | write RECIPE OUT.wld [--elements FILE] [--models DIR] [--without-buildings]"
        " | cover FILE.wld [--install DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    std::vector<std::string> args = ToolArguments(argc, argv, 2);
    if (command == "dump" && args.size() == 1) {
        std::vector<uint8_t> bytes;
        if (!ReadBytes(args[0], bytes)) return Fail(args[0], "cannot be read");
        return DumpWorld(args[0], bytes);
    }
    if (command == "check" && args.size() == 1) return Check(args[0]);
    if (command == "write" && args.size() >= 2) {
        WriteOptions options;
        for (size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--without-buildings") options.withoutBuildings = true;
            else if (args[i] == "--elements" && i + 1 < args.size()) options.elements = args[++i];
            else if (args[i] == "--models" && i + 1 < args.size()) options.models = args[++i];
            else return Usage();
        }
        return Write(args[0], args[1], options);
    }
    if (command == "cover" && args.size() == 1)
        return ComputeCover(args[0], std::filesystem::path(args[0]).parent_path().parent_path().parent_path().string());
    if (command == "cover" && args.size() == 3 && args[1] == "--install")
        return ComputeCover(args[0], std::filesystem::absolute(args[2]).string());
    return Usage();
}
