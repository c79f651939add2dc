// The demo's soldier figure and the command that writes one per weapon model.
#include "figure.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "modelfiles/modelfiles.h"
#include "tools/lib/model_recipe.h"

namespace figure {

// Builds soldier models as recipe text and writes them as clump files. WriteFigures gathers model
// numbers and animation classes from the weapon tables, Recipe describes the figure at one of five
// levels, and Write parses that text and stores the result. The order of this table is shared:
// parents, parts and weapon nodes are given as indices into it, Recipe writes the index as the
// node number, and the motions address bones by it. Moving an entry means changing them together.
const Bone Skeleton[Bones] = {
    {"pelvis", -1, {0, 0.95f, 0}},       {"spine", 0, {0, 0.20f, 0}},        {"chest", 1, {0, 0.25f, 0}},
    {"neck", 2, {0, 0.18f, 0}},          {"head", 3, {0, 0.12f, 0}},         {"luparm", 2, {0.22f, 0.10f, 0}},
    {"lfarm", 5, {0, -0.28f, 0}},        {"lhand", 6, {0, -0.26f, 0}},       {"ruparm", 2, {-0.22f, 0.10f, 0}},
    {"rfarm", 8, {0, -0.28f, 0}},        {"rhand", 9, {0, -0.26f, 0}},       {"grip", 10, {0, 0, 0.05f}},
    {"weapon_a", 11, {0, 0, 0.10f}},     {"flash_a", 12, {0, 0, 0.85f}},     {"rthigh", 0, {-0.10f, -0.05f, 0}},
    {"rshin", 14, {0, -0.42f, 0}},       {"rfoot", 15, {0, -0.42f, 0}},      {"lthigh", 0, {0.10f, -0.05f, 0}},
    {"lshin", 17, {0, -0.42f, 0}},       {"lfoot", 18, {0, -0.42f, 0}},      {"weapon_b", 0, {-0.15f, 0.30f, 0.25f}},
    {"flash_b", 20, {0, 0, 0.95f}},
};

bool FirstWeaponNodes(int animClass) { return animClass == 0 || animClass == 4 || animClass == 10; }

namespace {

// Where a bone stands in the model at rest.
void RestPosition(int b, float out[3]) {
    out[0] = out[1] = out[2] = 0;
    // The rest pose has no turns, so a position is the sum of the offsets up to the root. The head
    // stands at 0.12 + 0.18 + 0.25 + 0.20 + 0.95 = 1.70.
    for (; b >= 0; b = Skeleton[b].parent)
        for (int k = 0; k < 3; ++k) out[k] += Skeleton[b].pos[k];
}

// A box of the body that follows a single bone.
struct Part {
    const char* name;
    int bone;
    float size[3];
    // Negative values raise the box: the head bone at 1.70 with -0.10 puts the centre at 1.80.
    float drop;  // the box's centre below the bone along y
    // Takes the face texture instead of the body skin.
    bool face;
    int keepUpTo;  // the last level (0, 2, 4, 6, 9) that still draws it
};

// Coarser levels keep the atomic but shrink it away.
const Part Parts[] = {
    {"head", 4, {0.22f, 0.26f, 0.22f}, -0.10f, true, 6},
    {"torso", 2, {0.44f, 0.55f, 0.26f}, 0.02f, false, 9},
    {"hips", 0, {0.38f, 0.24f, 0.24f}, 0.0f, false, 6},
    {"luparm", 5, {0.12f, 0.30f, 0.12f}, 0.14f, false, 4},
    {"lfarm", 6, {0.11f, 0.28f, 0.11f}, 0.13f, false, 2},
    {"ruparm", 8, {0.12f, 0.30f, 0.12f}, 0.14f, false, 4},
    {"rfarm", 9, {0.11f, 0.28f, 0.11f}, 0.13f, false, 2},
    {"rthigh", 14, {0.16f, 0.44f, 0.16f}, 0.21f, false, 6},
    {"rshin", 15, {0.14f, 0.44f, 0.14f}, 0.21f, false, 4},
    {"lthigh", 17, {0.16f, 0.44f, 0.16f}, 0.21f, false, 6},
    {"lshin", 18, {0.14f, 0.44f, 0.14f}, 0.21f, false, 4},
};

}  // namespace

// The text names the frames first, then the hierarchy, then the boxes that refer to those bones by
// name. Numbers in it depend only on the arguments and the tables above.
std::string Recipe(const std::string& skin, int animClass, int level) {
    std::ostringstream r;
    r << "frame root\n";
    for (int b = 0; b < Bones; ++b) {
        const Bone& bone = Skeleton[b];
        r << "frame " << bone.name << " parent=" << (bone.parent < 0 ? "root" : Skeleton[bone.parent].name)
          << " pos=" << bone.pos[0] << "," << bone.pos[1] << "," << bone.pos[2] << " node=" << b << "\n";
    }
    r << "hierarchy pelvis\n";
    // Boxes hang on the root frame with positions in model space; the skin entry is what ties them
    // to their bone.
    const auto box = [&](const char* name, int bone, const float size[3], const float at[3], const std::string& look) {
        r << "box " << name << " frame=root size=" << size[0] << "," << size[1] << "," << size[2] << " at=" << at[0]
          << "," << at[1] << "," << at[2] << " " << look << " skin=" << Skeleton[bone].name << "\n";
    };
    for (const Part& p : Parts) {
        float at[3], size[3];
        RestPosition(p.bone, at);
        at[1] -= p.drop;
        const bool kept = level <= p.keepUpTo;
        // At level 4 the upper arms, kept up to 4, have full size while the forearms, kept up to
        // 2, shrink to 0.01.
        for (int k = 0; k < 3; ++k) size[k] = kept ? p.size[k] : 0.01f;
        // The torso of the coarsest level stands for the whole man.
        if (level == 9 && std::string(p.name) == "torso") {
            // A height of 1.70 centred at 0.85 reaches from 0 to 1.70, the ground to the head
            // bone.
            size[0] = 0.44f, size[1] = 1.70f, size[2] = 0.28f;
            at[1] = 0.85f;
        }
        box(p.name, p.bone, size, at, std::string("color=255,255,255,255 texture=") + (p.face ? "Qv_face_export" : skin));
    }
    // The weapon along its node, the flash a thin square at its muzzle.
    const int weapon = FirstWeaponNodes(animClass) ? 12 : 20;
    float at[3], muzzle[3];
    RestPosition(weapon, at);
    // The flash bone directly follows its weapon bone in the table, 13 after 12 and 21 after 20.
    RestPosition(weapon + 1, muzzle);
    // The two bones differ only in z, so this is the flash bone's own offset: 0.85 for the first
    // weapon and 0.95 for the second.
    const float length = muzzle[2] - at[2];
    const float gun[3] = {0.06f, 0.08f, level <= 4 ? length : 0.01f};
    // The box is placed by its centre, so half the length ahead puts its rear end on the weapon
    // node.
    const float mid[3] = {at[0], at[1], at[2] + length / 2};
    box("weapon", weapon, gun, mid, "color=60,44,30,255");
    const float flash[3] = {0.24f, 0.24f, 0.02f};
    box("flash", weapon + 1, flash, muzzle, "color=255,220,90,255");
    return r.str();
}

}  // namespace figure

namespace {

// Levels and Letters run in parallel: index 1 is level 2 with the letter "n", so model 1001
// becomes 1001n.dff.
constexpr int Levels[5] = {0, 2, 4, 6, 9};
constexpr const char* Letters[5] = {"", "n", "p", "r", "u"};

// Model number -> animation class of the first row that names it.
bool ReadModels(const std::string& path, std::map<int, int>& models) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    int modelColumn = -1, classColumn = -1;
    for (int n = 0; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::string field;
        std::istringstream fields(line);
        while (std::getline(fields, field, '\t')) f.push_back(field);
        // The first three lines are headings, searched for the two column names and not read as
        // data. If either name is missing, no row is taken and the table still counts as read.
        if (n < 3) {
            for (size_t i = 0; i < f.size(); ++i) {
                if (f[i] == "Model") modelColumn = static_cast<int>(i);
                if (f[i] == "AnimClass") classColumn = static_cast<int>(i);
            }
            continue;
        }
        if (modelColumn < 0 || classColumn < 0 || static_cast<int>(f.size()) <= std::max(modelColumn, classColumn))
            continue;
        const int model = std::atoi(f[static_cast<size_t>(modelColumn)].c_str());
        // emplace keeps an entry that exists, so the first row to name a model sets its class, and
        // the defaults 1001 and 12001 stay at class 0. Text that is not a number reads as 0 and
        // falls below the limit.
        if (model > 1000) models.emplace(model, std::atoi(f[static_cast<size_t>(classColumn)].c_str()));
    }
    return true;
}

// Prints its own message on failure, so callers just return. A recipe error comes back in the
// string, a write error through the pending model error.
bool Write(const std::filesystem::path& out, const std::string& recipe) {
    modelfiles::ClumpRecord clump;
    std::string error;
    if (!modelfiles::ParseModelRecipe(recipe, clump, error)) {
        std::printf("qova-model: %s: %s\n", out.string().c_str(), error.c_str());
        return false;
    }
    // The writer gets a folder that exists, so a new models folder needs no preparation.
    std::filesystem::create_directories(out.parent_path());
    if (!modelfiles::WriteClumpFile(out.string(), clump)) {
        std::printf("qova-model: %s: %s\n", out.string().c_str(), modelfiles::PendingModelErrorText().c_str());
        return false;
    }
    return true;
}

}  // namespace

int WriteFigures(const std::vector<std::string>& tables, const std::string& modelsFolder) {
    // The defaults of an unarmed man of either side.
    std::map<int, int> models = {{1001, 0}, {12001, 0}};
    for (const std::string& t : tables)
        if (!ReadModels(t, models)) {
            std::printf("qova-model: %s: cannot be read\n", t.c_str());
            return 1;
        }
    const std::filesystem::path root(modelsFolder);
    int written = 0;
    for (const auto& [model, animClass] : models) {
        const std::string skin = model >= 12000 ? "ge_skin_export" : "us_skin_export";
        for (int l = 0; l < 5; ++l) {
            const auto out = root / "unit_dff" / (std::to_string(model) + Letters[l] + ".dff");
            if (!Write(out, figure::Recipe(skin, animClass, Levels[l]))) return 1;
            // Counts files, not models: the two defaults alone make 10.
            ++written;
        }
    }
    // The fallbacks have full detail and no coarser levels. The first that fails stops the rest.
    if (!Write(root / "22001.dff", figure::Recipe("us_skin_export", 0, 0)) ||
        !Write(root / "22002.dff", figure::Recipe("us_skin_export", 0, 0)) ||
        !Write(root / "unit_dff" / "26666.dff", figure::Recipe("us_skin_export", 0, 0)))
        return 1;
    std::printf("qova-model: %d figure models and 3 fallbacks written\n", written);
    return 0;
}
