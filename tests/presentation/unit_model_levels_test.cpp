// Levels of detail of an infantry model, and the model-file helpers that
// collect atomics, read tree variants and export a clump.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "battle/temp_installation.h"
#include "core/missing_files.h"
#include "environment/clump.h"
#include "environment/model_loading.h"
#include "kit/anim.h"
#include "kit/clump.h"
#include "kit/geometry.h"
#include "modelfiles/modelfiles.h"
#include "presentation/faces.h"
#include "presentation/unit_models.h"
#include "simulation/soldier.h"
#include "tools/lib/model_recipe.h"
#include "win/debug.h"
#include "win/message_box.h"

namespace {

// Models of one box whose half-size tells the level apart.
class ModelFiles : public TempInstallation {
protected:
    void SetUp() override {
        TempInstallation::SetUp();
        ResetFaceSkinStateForTest();
    }
    void TearDown() override {
        ResetFaceSkinStateForTest();
        TempInstallation::TearDown();
    }
    void WriteBox(const std::string& rel, float size, int boxes = 1) {
        modelfiles::ClumpRecord clump;
        clump.frames.push_back(modelfiles::FrameRecord{});
        for (int b = 0; b < boxes; ++b) {
            const float s[3] = {size, size, size}, c[3] = {0, 0, 0};
            clump.geometries.push_back(modelfiles::MakeBoxGeometry(s, c, modelfiles::MaterialRecord{}));
            modelfiles::AtomicRecord a;
            a.geometry = b;
            clump.atomics.push_back(a);
        }
        const std::filesystem::path p = install_.Path() / rel;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(modelfiles::WriteClumpFile(p.string(), clump));
    }
    static float SizeOf(const kit::Geometry* g) {
        if (!g || g->morph_targets.empty() || g->morph_targets[0].positions.empty()) return -1;
        float most = 0;
        for (const kit::V3d& v : g->morph_targets[0].positions) most = std::max(most, std::fabs(v.x));
        return 2 * most;
    }
    soldier unit_;
};

class UnitModelLevels : public ModelFiles {
protected:
    void WriteLevels(bool withP) {
        WriteBox("models/unit_dff/1003.dff", 1.0f);
        WriteBox("models/unit_dff/1003n.dff", 2.0f);
        if (withP) WriteBox("models/unit_dff/1003p.dff", 3.0f);
        WriteBox("models/unit_dff/1003r.dff", 4.0f);
        WriteBox("models/unit_dff/1003u.dff", 5.0f);
    }
    std::vector<float> Slots() { return SlotsOf(holder_.GetClump()); }
    static std::vector<float> SlotsOf(kit::Clump* clump) {
        std::vector<float> sizes;
        if (!clump || clump->atomics.empty() || !clump->atomics[0]->lod) return sizes;
        for (kit::Geometry* g : clump->atomics[0]->lod->slots) sizes.push_back(SizeOf(g));
        return sizes;
    }
    void Load() {
        modelfiles::StreamMemoryBlock image;
        ASSERT_TRUE(BuildFaceSkinModelImage(1003, unit_, &image, 0));
        ASSERT_TRUE(holder_.LoadClumpFromMemory(&image, 0, -1));
        SetupUnitModelLevels(holder_, 9, 1003, 0, 110.0f, unit_);
    }
    ClumpWrapperClass holder_;
};

TEST_F(UnitModelLevels, SlotsFollowTheTableToTheLastLevel) {
    WriteLevels(true);
    Load();
    EXPECT_EQ(Slots(), (std::vector<float>{1, 1, 2, 2, 3, 3, 4, 4, 4, 5}));
    // Level 9 was read: the skin counter stepped once.
    EXPECT_EQ(SkinCounter(), 1);
    kit::Atomic* atomic = holder_.GetClump()->atomics[0];
    EXPECT_FLOAT_EQ(atomic->lod->far_range, 110.0f);
    ASSERT_TRUE(atomic->SelectLodForDepth(50.0f));
    EXPECT_FLOAT_EQ(SizeOf(atomic->geometry), 3.0f);  // level "p"
    holder_.UnloadClump();
}

TEST_F(UnitModelLevels, AMissingLevelKeepsTheNextFinerOne) {
    WriteLevels(false);
    Load();
    EXPECT_EQ(Slots(), (std::vector<float>{1, 1, 2, 2, 2, 2, 4, 4, 4, 5}));
    holder_.UnloadClump();
}

// Men of one image share its main level, read once; a man with another
// face has another image, and a level of his own.
TEST_F(UnitModelLevels, MenOfOneImageShareItsLevelsAndAnotherFaceHasItsOwn) {
    WriteLevels(true);
    // The main level's material names the shared face.
    modelfiles::ClumpRecord clump;
    clump.frames.push_back(modelfiles::FrameRecord{});
    modelfiles::MaterialRecord face;
    face.texture = modelfiles::TextureRecord{};
    face.texture->name = "Qv_face_export";
    const float size[3] = {1, 1, 1}, centre[3] = {0, 0, 0};
    clump.geometries.push_back(modelfiles::MakeBoxGeometry(size, centre, face));
    clump.atomics.push_back(modelfiles::AtomicRecord{});
    ASSERT_TRUE(modelfiles::WriteClumpFile((install_.Path() / "models/unit_dff/1003.dff").string(), clump));

    soldier men[3];
    // Unloaded however the test ends: the files are kept while any man's
    // model is loaded.
    struct Unload {
        soldier* men;
        ~Unload() {
            for (int i = 0; i < 3; ++i) UnloadUnitModelInstance(men[i], 0);
        }
    } unload{men};
    const int faces[3] = {4, 7, 4};
    kit::Geometry* main[3] = {};
    for (int i = 0; i < 3; ++i) {
        men[i].anim.face_variant = faces[i];
        LoadUnitModelInstance(men[i], 0, 1003, -1);
        CompleteUnitModelLevels();
        auto* w = static_cast<ClumpWrapperClass*>(men[i].model_instances[0]);
        ASSERT_TRUE(w && w->GetClump() && w->GetClump()->frame);
        ASSERT_EQ(w->GetClump()->atomics.size(), 1u);
        kit::Atomic* atomic = w->GetClump()->atomics[0];
        main[i] = atomic->geometry;
        EXPECT_FLOAT_EQ(SizeOf(main[i]), 1.0f) << i;
        ASSERT_TRUE(atomic->lod);
        EXPECT_FLOAT_EQ(SizeOf(atomic->lod->slots[4]), 3.0f) << i;  // level "p"
    }
    EXPECT_EQ(main[0], main[2]);
    EXPECT_NE(main[0], main[1]);
    // The second man's model was built anew from the file, not copied.
    EXPECT_NE(men[0].model_instances[0], men[2].model_instances[0]);
    EXPECT_NE(static_cast<ClumpWrapperClass*>(men[0].model_instances[0])->GetClump()->frame,
              static_cast<ClumpWrapperClass*>(men[2].model_instances[0])->GetClump()->frame);
}

// A man's coarse levels are read when a frame is about to draw, for the
// model he has then; a man unloaded before it leaves nothing to read.
TEST_F(UnitModelLevels, CoarseLevelsWaitForTheFrameAndFollowTheLatestModel) {
    WriteLevels(true);
    WriteBox("models/unit_dff/1004.dff", 6.0f);
    WriteBox("models/unit_dff/1004n.dff", 7.0f);
    WriteBox("models/unit_dff/1004p.dff", 8.0f);
    WriteBox("models/unit_dff/1004r.dff", 9.0f);
    WriteBox("models/unit_dff/1004u.dff", 10.0f);
    soldier man, gone;
    struct Unload {
        soldier& man;
        ~Unload() { UnloadUnitModelInstance(man, 0); }
    } unload{man};
    auto slots = [&man] {
        auto* w = static_cast<ClumpWrapperClass*>(man.model_instances[0]);
        return SlotsOf(w ? w->GetClump() : nullptr);
    };
    LoadUnitModelInstance(man, 0, 1003, -1);
    EXPECT_EQ(slots(), (std::vector<float>{1, 1, -1, -1, -1, -1, -1, -1, -1, -1}));
    LoadUnitModelInstance(gone, 0, 1003, -1);
    UnloadUnitModelInstance(gone, 0);
    LoadUnitModelInstance(man, 0, 1004, -1);
    // Each load named its level 9 at once.
    EXPECT_EQ(SkinCounter(), 3);
    CompleteUnitModelLevels();
    EXPECT_EQ(slots(), (std::vector<float>{6, 6, 7, 7, 8, 8, 9, 9, 9, 10}));
    EXPECT_EQ(SkinCounter(), 3);
}

// A holder made ahead (as a battle makes its men's first ones) stays
// empty, hidden and unasked until a model is asked of it; the model then
// goes into that same holder, and making it again keeps it.
TEST_F(UnitModelLevels, AHolderMadeAheadIsTheOneTheFirstModelTakes) {
    WriteLevels(true);
    soldier man;
    PrepareUnitModelInstance(man, 1);
    auto* made = static_cast<ClumpWrapperClass*>(man.model_instances[1]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(man.model_instances[0], nullptr);
    EXPECT_TRUE(UnitModelsInPlay());
    PrepareUnitModelInstance(man, 1);
    EXPECT_EQ(man.model_instances[1], made);
    BuildUnitModels();
    EXPECT_EQ(made->GetClump(), nullptr) << "nothing was asked of it";
    RequestUnitModelInstance(man, 1, 1003, -1);
    EXPECT_EQ(man.model_instances[1], made);
    BuildUnitModels();
    ASSERT_NE(made->GetClump(), nullptr);
    EXPECT_EQ(made->GetClump()->atomics[0]->flags, 0);
    UnloadUnitModelInstance(man, 1);
    EXPECT_EQ(man.model_instances[1], nullptr);
    EXPECT_FALSE(UnitModelsInPlay());
}

// What the battle asks of a man's drawn model waits for a reader: several
// changes of model before a frame build only the last, once, shown and
// skinned as last asked; a man let go before it leaves nothing to build;
// a reader of one man builds his model alone.
TEST_F(UnitModelLevels, AskedModelsAreBuiltOnceWhenRead) {
    WriteLevels(true);
    WriteBox("models/unit_dff/1004.dff", 6.0f);
    soldier man, other, gone;
    struct Unload {
        soldier* men[2];
        ~Unload() {
            for (soldier* m : men) UnloadUnitModelInstance(*m, 0);
        }
    } unload{{&man, &other}};
    auto clump = [](const soldier& s) {
        auto* w = static_cast<ClumpWrapperClass*>(s.model_instances[0]);
        return w ? w->GetClump() : nullptr;
    };
    kit::AnimHierarchy* skin = kit::AnimHierarchy::Create(1, nullptr, nullptr, 0, 36);
    ASSERT_NE(skin, nullptr);
    RequestUnitModelInstance(man, 0, 1003, -1);
    RequestUnitModelInstance(man, 0, 1004, -1);
    ShowUnitModelInstance(man, true);
    BindUnitModelHierarchy(man, 0, skin);
    RequestUnitModelInstance(other, 0, 1003, -1);
    RequestUnitModelInstance(gone, 0, 1003, -1);
    UnloadUnitModelInstance(gone, 0);
    EXPECT_EQ(clump(man), nullptr);
    EXPECT_EQ(clump(other), nullptr);
    EXPECT_EQ(SkinCounter(), 0);  // nothing named yet

    ClumpWrapperClass* read = BuiltUnitModel(other);
    ASSERT_TRUE(read && read->GetClump());
    EXPECT_EQ(clump(man), nullptr);
    EXPECT_EQ(SkinCounter(), 1);

    BuildUnitModels();
    ASSERT_NE(clump(man), nullptr);
    ASSERT_EQ(clump(man)->atomics.size(), 1u);
    const kit::Atomic* atomic = clump(man)->atomics[0];
    EXPECT_FLOAT_EQ(SizeOf(atomic->geometry), 6.0f);
    EXPECT_EQ(atomic->flags, kit::kAtomicRender | kit::kAtomicCollisionTest);
    EXPECT_EQ(atomic->hierarchy, skin);
    EXPECT_EQ(clump(other)->atomics[0]->flags, 0);  // never shown
    // One level-9 name for each model built.
    EXPECT_EQ(SkinCounter(), 2);
    for (soldier* m : unload.men) BindUnitModelHierarchy(*m, 0, nullptr);
    kit::AnimHierarchy::Destroy(skin);
}

// A missing model file, or a missing coarse level of one, is named once in
// the log and shows no box, however many men ask for it: each man who takes
// a model asks again, and a box would hold the game's loop at every ask.
// The man without a file is left without a drawn model; the others are
// drawn with the finer level in the missing one's slots.
TEST_F(UnitModelLevels, AMissingModelFileIsLoggedOnceAndShowsNoBox) {
    WriteBox("models/unit_dff/1003.dff", 1.0f);  // no "n", "p", "r" or "u"
    ForgetMissingFilesForTest();
    win::MessageBoxCapture boxes;
    win::DebugOutputCapture log;
    soldier men[4];
    struct Unload {
        soldier* men;
        ~Unload() {
            for (int i = 0; i < 4; ++i) UnloadUnitModelInstance(men[i], 0);
        }
    } unload{men};
    for (int i = 0; i < 4; ++i) RequestUnitModelInstance(men[i], 0, i % 2 ? 1009 : 1003, -1);
    BuildUnitModels();
    CompleteUnitModelLevels();
    // And again, as after a change of animation.
    for (int i = 0; i < 4; ++i) RequestUnitModelInstance(men[i], 0, i % 2 ? 1009 : 1003, -1);
    BuildUnitModels();
    CompleteUnitModelLevels();

    EXPECT_TRUE(boxes.Boxes().empty());
    auto times = [&log](const std::string& line) {
        int n = 0;
        for (size_t at = log.Text().find(line); at != std::string::npos; at = log.Text().find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(times("Unable to open model models\\unit_dff\\1009.dff\n"), 1) << log.Text();
    for (const char* level : {"n", "p", "r", "u"})
        EXPECT_EQ(times(std::string("Unable to open model models\\unit_dff\\1003") + level + ".dff\n"), 1) << level;
    for (int i = 0; i < 4; ++i) {
        auto* w = static_cast<ClumpWrapperClass*>(men[i].model_instances[0]);
        ASSERT_NE(w, nullptr) << i;
        if (i % 2) {
            EXPECT_EQ(w->GetClump(), nullptr) << i;
        } else {
            ASSERT_NE(w->GetClump(), nullptr) << i;
            EXPECT_EQ(SlotsOf(w->GetClump()), (std::vector<float>(10, 1.0f))) << i;
        }
    }
}

TEST_F(ModelFiles, CollectAtomicsAndTheFirstGeometry) {
    WriteBox("models/two.dff", 1.5f, 2);
    kit::Clump* clump = ReadDffClump("models\\two.dff", nullptr);
    ASSERT_NE(clump, nullptr);
    kit::Atomic* list[1] = {};
    AtomicCollection one{list, 1, 0};
    clump->ForAllAtomics(CollectAtomics, &one);
    EXPECT_EQ(one.count, 1);  // no room for the second
    EXPECT_EQ(list[0], clump->atomics[0]);
    EXPECT_EQ(FirstAtomicGeometry(clump), clump->atomics[0]->geometry);
    kit::Clump::Destroy(clump);
    EXPECT_EQ(FirstAtomicGeometry(nullptr), nullptr);
}

TEST_F(ModelFiles, TreeVariantsAllThreeOrFalse) {
    WriteBox("models/tree0.dff", 1);
    WriteBox("models/tree1.dff", 1);
    EXPECT_FALSE(LoadTreeModelVariants("models\\tree.dff", 1));
    WriteBox("models/tree2.dff", 1);
    EXPECT_TRUE(LoadTreeModelVariants("models\\tree.dff", 1));
    EXPECT_TRUE(LoadTreeModelVariants("models\\tree", 0));
}

TEST_F(ModelFiles, ExportWritesTheAtomicsClumpAndSaysSo) {
    WriteBox("models/box.dff", 2.5f);
    win::MessageBoxCapture boxes;
    ExportAtomicClump(nullptr, "models\\out.dff");
    kit::Clump* clump = ReadDffClump("models\\box.dff", nullptr);
    ASSERT_NE(clump, nullptr);
    ExportAtomicClump(clump->atomics[0], (install_.Path() / "models/out.dff").c_str());
    kit::Clump::Destroy(clump);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No atomic to export!");
    EXPECT_EQ(boxes.Boxes()[1].text, "Wrote model!");
    kit::Clump* back = ReadDffClump("models\\out.dff", nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(SizeOf(back->atomics[0]->geometry), 2.5f);
    kit::Clump::Destroy(back);
    // No file left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(install_.Path() / "models")) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

// A model that could not be written is not said to be: here the target is
// a folder, which the written file cannot replace.
TEST_F(ModelFiles, AnExportThatCannotBeWrittenSaysSo) {
    WriteBox("models/box.dff", 2.5f);
    std::filesystem::create_directories(install_.Path() / "models" / "taken.dff" / "inside");
    kit::Clump* clump = ReadDffClump("models\\box.dff", nullptr);
    ASSERT_NE(clump, nullptr);
    win::MessageBoxCapture boxes;
    ExportAtomicClump(clump->atomics[0], (install_.Path() / "models/taken.dff").c_str());
    kit::Clump::Destroy(clump);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Couldn't open stream!");
    EXPECT_TRUE(std::filesystem::is_directory(install_.Path() / "models" / "taken.dff" / "inside"));
}

}  // namespace

namespace {

// The demo installation's figures: every one at all five levels names its
// army's uniform and the shared face, and every texture those names and
// their variants lead to is there at both qualities.
TEST(DemoFigures, EveryFigureAtEveryLevelWithItsArmysTextures) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    const std::filesystem::path root(dir);
    if (!std::filesystem::exists(root / "models" / "unit_dff" / "1001.dff")) GTEST_SKIP() << "the figures are not built";
    int figures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root / "models" / "unit_dff")) {
        const std::string stem = entry.path().stem().string();
        if (stem.find_first_not_of("0123456789") != std::string::npos) continue;  // the levels come below
        const int model = std::stoi(stem);
        if (model == 26666) continue;
        ++figures;
        const std::string skin = model >= 12000 ? "ge_skin_export" : "us_skin_export";
        for (const char* letter : {"", "n", "p", "r", "u"}) {
            modelfiles::ClumpRecord clump;
            const auto path = root / "models" / "unit_dff" / (stem + letter + ".dff");
            ASSERT_TRUE(modelfiles::ReadClumpFile(path.string(), clump)) << path;
            std::set<std::string> names;
            for (const auto& g : clump.geometries)
                for (const auto& m : g.materials)
                    if (m.texture) names.insert(m.texture->name);
            EXPECT_EQ(names, (std::set<std::string>{skin, "Qv_face_export"})) << path;
            EXPECT_LE(clump.frames.size(), 36u) << path;  // the root and at most 35 nodes
        }
    }
    EXPECT_GE(figures, 15);
    std::vector<std::string> textures = {"us_skin_export", "ge_skin_export", "Qv_face_export"};
    for (int n = 0; n < 4; ++n) textures.push_back("us_skin_expor" + std::to_string(n));
    for (int n = 0; n < 6; ++n) textures.push_back("ge_skin_expor" + std::to_string(n));
    for (int n = 1; n <= 5; ++n) textures.push_back("Qv_face_expor" + std::to_string(n));
    for (const std::string& t : textures)
        for (const char* quality : {"textures", "textureslr"})
            EXPECT_TRUE(std::filesystem::exists(root / quality / "Models" / (t + ".bmp"))) << quality << " " << t;
    for (const char* fallback : {"models/22001.dff", "models/22002.dff", "models/unit_dff/26666.dff"})
        EXPECT_TRUE(std::filesystem::exists(root / fallback)) << fallback;
}

}  // namespace
