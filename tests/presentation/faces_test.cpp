// Skins and faces patched into a unit model's image, and the face count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/temp_installation.h"
#include "battlefield/data_base.h"
#include "core/missing_files.h"
#include "modelfiles/modelfiles.h"
#include "presentation/faces.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "tools/lib/model_recipe.h"
#include "win/debug.h"
#include "win/message_box.h"

namespace {

constexpr int kGroup = 7;

class FaceSkinImages : public TempInstallation {
protected:
    void SetUp() override {
        TempInstallation::SetUp();
        ResetFaceSkinStateForTest();
        group_.army_code = 0;
        group_table[kGroup] = &group_;
        unit_.group = kGroup;
        unit_.anim.face_variant = 0;
    }
    void TearDown() override {
        group_table[kGroup] = nullptr;
        ResetFaceSkinStateForTest();
        TempInstallation::TearDown();
    }
    void WriteFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path p = install_.Path() / rel;
        std::filesystem::create_directories(p.parent_path());
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A model of one box whose materials name the army's skin and the face.
    void WriteModel(const std::string& rel, const char* skin_name = "us_skin_export") {
        modelfiles::ClumpRecord clump;
        modelfiles::FrameRecord frame;
        clump.frames.push_back(frame);
        modelfiles::MaterialRecord skin, face;
        skin.texture = modelfiles::TextureRecord{};
        skin.texture->name = skin_name;
        face.texture = modelfiles::TextureRecord{};
        face.texture->name = "Qv_face_export";
        const float size[3] = {1, 1, 1}, centre[3] = {0, 0, 0};
        modelfiles::GeometryRecord g = modelfiles::MakeBoxGeometry(size, centre, skin);
        g.materials.push_back(face);
        g.materialSlots.push_back(1);
        clump.geometries.push_back(g);
        modelfiles::AtomicRecord atomic;
        clump.atomics.push_back(atomic);
        const std::filesystem::path p = install_.Path() / rel;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(modelfiles::WriteClumpFile(p.string(), clump));
    }
    // The texture names of the materials the image holds, in order.
    static std::vector<std::string> TextureNames(modelfiles::StreamMemoryBlock& image) {
        std::vector<std::string> names;
        modelfiles::ChunkStream* s = modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamRead, &image);
        modelfiles::ClumpRecord clump;
        uint32_t size = 0;
        if (s && modelfiles::SeekChunkOfType(s, 0x10, &size, nullptr) && modelfiles::ReadClumpChunk(s, clump))
            for (const auto& g : clump.geometries)
                for (const auto& m : g.materials)
                    if (m.texture) names.push_back(m.texture->name);
        if (s) modelfiles::CloseChunkStream(s);
        return names;
    }
    std::vector<std::string> Build(int32_t model, int level) {
        modelfiles::StreamMemoryBlock image;
        if (!BuildFaceSkinModelImage(model, unit_, &image, level)) return {"(none)"};
        std::vector<std::string> names = TextureNames(image);
        std::free(image.buffer);
        return names;
    }

    full_group group_;
    soldier unit_;
};

TEST_F(FaceSkinImages, ArmySkinAndFaceVariantsNameTheMaterials) {
    static const char* const bases[5] = {"us_skin_export", "br_skin_export", "cd_skin_export", "fr_skin_export",
                                         "ge_skin_export"};
    struct Case {
        int army, counter, face, level;
        const char* skin;
        const char* face_name;
    } cases[] = {
        {1, 2, 7, 0, "br_skin_expor2", "Qv_face_expor7"},
        {0, 1, 12, 0, "us_skin_expor1", "Qv_face_expor12"},
        {4, 3, 0, 0, "ge_skin_expor3", "Qv_face_export"},   // face 0 keeps the shared name
        {0, 2, 5, 9, "us_skin_expor2", "Qv_face_export"},   // level 9 keeps the shared face
        {2, 0, 3, 0, "cd_skin_expor0", "Qv_face_expor3"},
        {3, 1, 1, 0, "fr_skin_expor1", "Qv_face_expor1"},
    };
    for (const Case& c : cases) {
        group_.army_code = c.army;
        SetSkinCounter(c.counter);
        unit_.anim.face_variant = c.face;
        WriteModel(c.level == 9 ? "models/unit_dff/1003u.dff" : "models/unit_dff/1003.dff", bases[c.army]);
        EXPECT_EQ(Build(1003, c.level), (std::vector<std::string>{c.skin, c.face_name})) << c.army << " " << c.face;
    }
}

TEST_F(FaceSkinImages, TheFlagTakesTheGroupTypesUniform) {
    WriteModel("models/unit_dff/1003.dff");
    group_data_base* kept = Group_data_base;
    auto groups = std::make_unique<group_data_base>();
    groups->count = 1;
    groups->rows[0][18] = 112;
    Group_data_base = groups.get();
    group_.type_row = 0;
    SetSkinSelectionFlag(true);
    SetSkinCounter(1);
    EXPECT_EQ(Build(1003, 0)[0], "us_skin_expo12");  // two digits replace two characters
    Group_data_base = kept;
}

TEST_F(FaceSkinImages, ModelFoldersByNumber) {
    for (int32_t model : {7999, 11999}) WriteModel("models/vehicle/" + std::to_string(model) + ".dff");
    for (int32_t model : {7998, 12000}) WriteModel("models/unit_dff/" + std::to_string(model) + ".dff");
    for (int32_t model : {7999, 11999, 7998, 12000}) EXPECT_EQ(Build(model, 0).size(), 2u) << model;
    // The other folder's files are not read.
    EXPECT_EQ(Build(7998, 0), Build(7998, 0));
    std::filesystem::remove(install_.Path() / "models/unit_dff/7998.dff");
    WriteModel("models/vehicle/7998.dff");
    EXPECT_EQ(Build(7998, 0), (std::vector<std::string>{"(none)"}));
}

TEST_F(FaceSkinImages, TheFourthLevelNineImageWrapsTheCounter) {
    WriteModel("models/unit_dff/1003.dff");
    WriteModel("models/unit_dff/1003u.dff");
    for (int k = 0; k < 3; ++k) Build(1003, 9);
    EXPECT_EQ(SkinCounter(), 3);
    EXPECT_EQ(Build(1003, 9)[0], "us_skin_expor3");  // its own skin taken before the step
    EXPECT_EQ(SkinCounter(), 4);
    EXPECT_EQ(Build(1003, 0)[0], "us_skin_expor0");
    // From 10,000 on six skins.
    WriteModel("models/unit_dff/12001.dff");
    EXPECT_EQ(Build(12001, 0)[0], "us_skin_expor4");
}

TEST_F(FaceSkinImages, BufferIsTwentyLongerAndTheCacheKeepsOneIndexAModel) {
    WriteModel("models/unit_dff/1003.dff");
    WriteModel("models/unit_dff/1004.dff");
    const auto length = std::filesystem::file_size(install_.Path() / "models/unit_dff/1003.dff");
    modelfiles::StreamMemoryBlock image;
    ASSERT_TRUE(BuildFaceSkinModelImage(1003, unit_, &image, 0));
    EXPECT_EQ(image.size, length + 20);
    for (uint32_t i = static_cast<uint32_t>(length); i < image.size; ++i) EXPECT_EQ(image.buffer[i], 0) << i;
    std::free(image.buffer);
    EXPECT_EQ(find_cached_model(1003), 0);
    EXPECT_EQ(find_cached_model(1004), -1);
    Build(1004, 0);
    Build(1003, 0);
    EXPECT_EQ(find_cached_model(1004), 1);
    EXPECT_EQ(find_cached_model(1003), 0);
}

// Every man who takes the model asks for it, at each of its levels: the
// missing file is named once in the log and raises no box, which would
// hold the battle's loop at each ask.
TEST_F(FaceSkinImages, AMissingFileGivesNoImageAndIsNamedOnceWithoutABox) {
    ForgetMissingFilesForTest();
    win::MessageBoxCapture boxes;
    win::DebugOutputCapture log;
    for (int level : {0, 0, 2, 0}) {
        modelfiles::StreamMemoryBlock image;
        EXPECT_FALSE(BuildFaceSkinModelImage(1003, unit_, &image, level));
        EXPECT_EQ(image.buffer, nullptr);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    const std::string line = "Unable to open model models\\unit_dff\\1003.dff";
    const size_t first = log.Text().find(line);
    ASSERT_NE(first, std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find(line, first + 1), std::string::npos) << log.Text();

    // The default figures, which stand in for a missing model, are no
    // images: none is looked for or named, even where a file lies.
    log.Clear();
    WriteFile("models/unit_dff/22001.dff", std::vector<uint8_t>(8, 0));
    for (int32_t fallback : {22001, 22002}) {
        modelfiles::StreamMemoryBlock image;
        EXPECT_FALSE(BuildFaceSkinModelImage(fallback, unit_, &image, 0)) << fallback;
        EXPECT_EQ(image.buffer, nullptr);
    }
    EXPECT_EQ(log.Text(), "");
}

// Hand-made bytes: every occurrence is patched, and a face name in the last
// bytes of the file is not written past its end.
TEST_F(FaceSkinImages, EveryOccurrenceAndNothingPastTheEnd) {
    const std::string text = std::string("xxQv_face_export") + '\0' + '\0' + "us_skin_export" + '\0' + "yyQv_face_export";
    WriteFile("models/unit_dff/1005.dff", std::vector<uint8_t>(text.begin(), text.end()));
    unit_.anim.face_variant = 12;
    SetSkinCounter(1);
    modelfiles::StreamMemoryBlock image;
    ASSERT_TRUE(BuildFaceSkinModelImage(1005, unit_, &image, 0));
    const std::string patched(reinterpret_cast<char*>(image.buffer), text.size());
    // The first face grew by one byte over its NUL; the last one, whose
    // patch would end past the file, stays as it was.
    EXPECT_EQ(patched, std::string("xxQv_face_expor12") + '\0' + "us_skin_expor1" + '\0' + "yyQv_face_export");
    std::free(image.buffer);
    // Patched at the same places the second time.
    unit_.anim.face_variant = 3;
    ASSERT_TRUE(BuildFaceSkinModelImage(1005, unit_, &image, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.buffer), 17), std::string("xxQv_face_expor3") + '\0');
    std::free(image.buffer);
}

TEST(MismatchLength, CountsFromTheFirstDifference) {
    const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(mismatch_length("abcd", bytes, 4), 0);
    EXPECT_EQ(mismatch_length("abxd", bytes, 4), 2);
    EXPECT_EQ(mismatch_length("xbcd", bytes, 4), 4);
}

class FaceCount : public TempInstallation {};

TEST_F(FaceCount, FacesOneToFiveCountSixNoneOne) {
    EXPECT_EQ(count_face_textures(), 1);
    std::filesystem::create_directories(install_.Path() / "textures/models");
    for (int n = 1; n <= 5; ++n) {
        FILE* f = std::fopen((install_.Path() / ("textures/models/Qv_face_expor" + std::to_string(n) + ".bmp")).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    win::ClearPathCache();
    EXPECT_EQ(count_face_textures(), 6);
}

}  // namespace
