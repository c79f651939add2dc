// qova-model: dump, check and write model (.dff) and animation (.anm) files.
//
//   qova-model dump FILE                   chunk tree and contents
//   qova-model check FILE                  loads through the game's reader
//   qova-model model RECIPE OUT [--legacy] writes a model from a recipe
//   qova-model animation RECIPE OUT        writes an animation from a recipe
//   qova-model animation-set TABLE... DIR  writes the unit animations of the
//                                          animation tables into a models folder
//   qova-model figures WEAPONS... DIR      writes a soldier figure for every
//                                          weapon model into a models folder
//   qova-model trees TUNING DIR            writes the tree kinds the tuning
//                                          file names into DIR/trees
//   qova-model vehicles VEHICLES... TABLE.azz... DIR
//                                          writes the model of every vehicle
//                                          type and its crew set's rows
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tools/lib/model_recipe.h"
#include "modelfiles/modelfiles.h"
#include "figure.h"
#include "tree.h"
#include "vehicle.h"
#include "tool.h"
#include "tools/lib/tool_arguments.h"

namespace {

constexpr char kTool[] = "qova-model";

int Fail(const std::string& path, const std::string& text) { return tool::Fail(kTool, path, text); }

int FailRead(const std::string& path) {
    std::string text = modelfiles::PendingModelErrorText();
    return Fail(path, text.empty() ? "cannot be read" : text);
}

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

int Check(const std::string& path) {
    modelfiles::RegisterAtomicNamePlugin();
    uint32_t root = RootType(path);
    if (root == modelfiles::kChunkAnimation) {
        kit::Animation* a = modelfiles::LoadAnimationFile(path);
        if (!a) return FailRead(path);
        std::printf("%s: animation of %d keyframes, %d nodes, %g s\n", path.c_str(), a->NumKeyframes(), a->NumNodes(),
                    a->duration);
        kit::Animation::Destroy(a);
        return 0;
    }
    if (root != modelfiles::kChunkClump) return Fail(path, "holds no clump or animation chunk");
    modelfiles::ChunkStream* s = modelfiles::OpenChunkStream(modelfiles::kStreamFileName, modelfiles::kStreamRead, path.c_str());
    if (!s) return FailRead(path);
    kit::Clump* clump = nullptr;
    uint32_t size = 0;
    if (modelfiles::SeekChunkOfType(s, modelfiles::kChunkClump, &size, nullptr)) {
        modelfiles::StreamLimit fence(s, size);
        if (fence.ok()) clump = modelfiles::LoadClumpFromStream(s);
    }
    modelfiles::CloseChunkStream(s);
    if (!clump) return FailRead(path);
    std::printf("%s: clump of %d frames, %d atomics\n", path.c_str(), clump->frame ? clump->frame->Count() : 0,
                clump->CountAtomics());
    kit::Clump::Destroy(clump);
    return 0;
}

int WriteModel(const std::string& recipePath, const std::string& out, bool legacy) {
    std::string text, error;
    if (!ReadText(recipePath, text)) return Fail(recipePath, "cannot be read");
    modelfiles::ClumpRecord clump;
    if (!modelfiles::ParseModelRecipe(text, clump, error)) return Fail(recipePath, error);
    if (!modelfiles::WriteClumpFile(out, clump, legacy)) return Fail(out, modelfiles::PendingModelErrorText());
    return 0;
}

int WriteAnimation(const std::string& recipePath, const std::string& out) {
    std::string text, error;
    if (!ReadText(recipePath, text)) return Fail(recipePath, "cannot be read");
    modelfiles::AnimationRecord animation;
    if (!modelfiles::ParseAnimationRecipe(text, animation, error)) return Fail(recipePath, error);
    if (!modelfiles::WriteAnimationRecordFile(out, animation)) return Fail(out, modelfiles::PendingModelErrorText());
    return 0;
}

int Usage() {
    std::printf(
        "usage: qova-model dump FILE | check FILE | model RECIPE OUT.dff [--legacy] | animation RECIPE OUT.anm |\n"
        "       animation-set TABLE.azz... MODELS_FOLDER | figures WEAPONS.TXT... MODELS_FOLDER |\n"
        "       trees MINI_DATA.TXT MODELS_FOLDER | vehicles VEHICLE.TXT... TABLE.azz... MODELS_FOLDER\n");
    return tool::kBadUsage;
}

// A file to read and one to write.
bool ReadAndWrite(const std::string& in, const std::string& out) {
    return tool::CheckInputFile(kTool, in) && tool::CheckOutputFile(kTool, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    std::vector<std::string> args = ToolArguments(argc, argv, 2);
    const int bad = tool::kBadInput;
    if ((command == "dump" || command == "check") && args.size() == 1) {
        if (!tool::CheckInputFile(kTool, args[0])) return bad;
        return command == "dump" ? DumpFile(args[0]) : Check(args[0]);
    }
    if (command == "model" && (args.size() == 2 || (args.size() == 3 && args[2] == "--legacy")))
        return ReadAndWrite(args[0], args[1]) ? WriteModel(args[0], args[1], args.size() == 3) : bad;
    if (command == "animation" && args.size() == 2)
        return ReadAndWrite(args[0], args[1]) ? WriteAnimation(args[0], args[1]) : bad;
    if ((command == "animation-set" || command == "figures") && args.size() >= 2) {
        // Tables to read, then the models folder to write into.
        const std::vector<std::string> tables(args.begin(), args.end() - 1);
        for (const std::string& table : tables)
            if (!tool::CheckInputFile(kTool, table)) return bad;
        if (!tool::CheckOutputFolder(kTool, args.back())) return bad;
        return command == "figures" ? WriteFigures(tables, args.back()) : WriteAnimationSet(tables, args.back());
    }
    if (command == "vehicles" && args.size() >= 3) {
        // Vehicle tables, then animation tables (".azz"), then the models folder.
        std::vector<std::string> vehicles, tables;
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (!tool::CheckInputFile(kTool, args[i])) return bad;
            const std::filesystem::path p(args[i]);
            (p.extension() == ".azz" ? tables : vehicles).push_back(args[i]);
        }
        if (vehicles.empty() || tables.empty()) return Usage();
        if (!tool::CheckOutputFolder(kTool, args.back())) return bad;
        return WriteVehicles(vehicles, tables, args.back());
    }
    if (command == "trees" && args.size() == 2) {
        if (!tool::CheckInputFile(kTool, args[0]) || !tool::CheckOutputFolder(kTool, args[1])) return bad;
        return WriteTrees(args[0], args[1]);
    }
    return Usage();
}
