// A vehicle model's tags: wheels, turret and mounts, shot frame, muzzles and
// crew figures read from its frames into the vehicle record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "group_fixture.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "modelfiles/modelfiles.h"
#include "simulation/animation_lengths.h"
#include "simulation/display_seam.h"

namespace {

// A model of frames below one root, built by hand: each frame with its
// tag text and, when asked, an atomic on it.
class VehicleTags : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        g = Build(3003);
        ASSERT_NE(g, nullptr);
        v = g->group_vehicle;
        ASSERT_NE(v, nullptr);
        clump = kit::Clump::Create();
        clump->SetFrame(kit::Frame::Create());
    }
    void TearDown() override {
        kit::Clump::Destroy(clump);
        GroupFixture::TearDown();
    }
    // A frame below the root carrying the text in array 0, element 0.
    kit::Frame* Tagged(const char* text, kit::Frame* parent = nullptr) {
        kit::Frame* f = kit::Frame::Create();
        (parent ? parent : clump->frame)->AddChild(f);
        if (text) {
            const int a = f->user_data.Add("tag", kit::UserDataFormat::String, 1);
            f->user_data.Get(a)->SetString(0, text);
        }
        return f;
    }
    int32_t WalkIndex(const kit::Frame* f) const {
        int32_t i = 0;
        for (const kit::Frame* w = clump->frame; w; w = w->NextInWalk(clump->frame), ++i)
            if (w == f) return i;
        return -1;
    }
    // An atomic on the frame, in file order; placed by the finished walk.
    void Atomic(const kit::Frame* f, bool skinned = false) { on_frames.push_back({f, skinned}); }
    void Bind() {
        std::vector<model_atomic> atomics;
        for (const auto& [f, skinned] : on_frames) atomics.push_back({WalkIndex(f), skinned});
        BindVehicleModelTags(v->index, clump, atomics);
    }

    full_group* g = nullptr;
    vehicle* v = nullptr;
    kit::Clump* clump = nullptr;
    std::vector<std::pair<const kit::Frame*, bool>> on_frames;
};

TEST_F(VehicleTags, WheelsTurretAndMountsFromTheAtomicsFrames) {
    kit::Frame* wheel1 = Tagged("1 2.5");
    kit::Frame* wheel2 = Tagged("2");
    kit::Frame* turret = Tagged("100 30 30");
    kit::Frame* full = Tagged("101\t360\r\n360");
    kit::Frame* hull_mg = Tagged("105 120 360");
    kit::Frame* odd = Tagged("104 10 10 109 abc 0");
    for (kit::Frame* f : {wheel1, wheel2, turret, full, hull_mg, odd}) Atomic(f);
    SeedKitRand(7);
    Bind();
    EXPECT_EQ(KitRandomDrawCount, 2u) << "one counted draw per wheel";
    ASSERT_EQ(v->wheel_count, 2);
    // The atomics are read newest first: the wheel "2" comes before "1 2.5".
    const vehicle_wheel& a = v->wheels[0].frame == wheel1 ? v->wheels[0] : v->wheels[1];
    const vehicle_wheel& b = v->wheels[0].frame == wheel1 ? v->wheels[1] : v->wheels[0];
    EXPECT_EQ(a.frame, wheel1);
    EXPECT_EQ(a.side, 1);
    EXPECT_FLOAT_EQ(a.circumference, 2.5f);
    EXPECT_EQ(b.frame, wheel2);
    EXPECT_EQ(b.side, 2);
    EXPECT_FLOAT_EQ(b.circumference, 0.0f);
    for (const vehicle_wheel* w : {&a, &b}) {
        EXPECT_GE(w->angle, 0.0f);
        EXPECT_LE(w->angle, 359.0f);
        EXPECT_EQ(w->angle, std::floor(w->angle)) << "whole degrees";
    }

    EXPECT_EQ(v->turret_frame, turret);
    EXPECT_EQ(v->mounts[4].frame, turret);
    EXPECT_EQ(v->mounts[4].left_limit, 30);
    EXPECT_EQ(v->mounts[4].right_limit, 30);
    EXPECT_EQ(v->mounts[5].frame, full);
    EXPECT_EQ(v->mounts[5].left_limit, 360);
    EXPECT_EQ(v->mounts[5].right_limit, 360);
    EXPECT_EQ(v->mounts[0].frame, hull_mg);
    EXPECT_EQ(v->mounts[0].left_limit, 89) << "above 90 and not 360";
    EXPECT_EQ(v->mounts[0].right_limit, 360);
    // 104 and 109 have no mount; nothing else took the odd frame.
    for (const vehicle_mount& m : v->mounts) EXPECT_NE(m.frame, odd);
    EXPECT_EQ(v->mount_parts[0], 1);
    EXPECT_EQ(v->mount_parts[1], 0);
    EXPECT_EQ(v->mount_parts[4], 1);
    EXPECT_EQ(v->mount_parts[5], 1);
    // A gun (class 5) has no aimable turret; a driven class-3 type has.
    EXPECT_EQ(v->mount4, 0);
    v->type[vehicle_pos::vehicle_class] = 3;
    Bind();
    EXPECT_EQ(v->mount4, 1);
}

TEST_F(VehicleTags, TextIsElementIOfStringArrayIOnly) {
    kit::Frame* f = Tagged(nullptr);
    // Array 0 holds integers (never read as text); array 1 strings, whose
    // element 1 is the tag; array 2 strings with no element 2.
    f->user_data.Add("ints", kit::UserDataFormat::Int, 3);
    const int s = f->user_data.Add("text", kit::UserDataFormat::String, 2);
    f->user_data.Get(s)->SetString(0, "100 10 10");
    f->user_data.Get(s)->SetString(1, "2 4.0");
    const int t = f->user_data.Add("short", kit::UserDataFormat::String, 1);
    f->user_data.Get(t)->SetString(0, "1 3.0");
    Atomic(f);
    Bind();
    ASSERT_EQ(v->wheel_count, 1);
    EXPECT_EQ(v->wheels[0].side, 2);
    EXPECT_FLOAT_EQ(v->wheels[0].circumference, 4.0f);
    EXPECT_EQ(v->turret_frame, nullptr);
}

TEST_F(VehicleTags, ThirtyWheelsAndAHundredFiguresAtMost) {
    for (int i = 0; i < 31; ++i) Atomic(Tagged("1 3"));
    for (int i = 0; i < 102; ++i) Atomic(Tagged("1500"));
    SeedKitRand(1);
    Bind();
    EXPECT_EQ(v->wheel_count, 30);
    EXPECT_EQ(KitRandomDrawCount, 31u) << "the ignored wheel still drew";
    EXPECT_EQ(v->crew_figure_count, 100);
}

TEST_F(VehicleTags, SkinnedAtomicsAreFiguresAClass2VehicleOnlyCounts) {
    kit::Frame* body = Tagged("1 2.5");  // a skinned atomic's tags are not read
    Atomic(body, true);
    Atomic(Tagged(nullptr), true);
    Atomic(Tagged("2000"));
    Atomic(Tagged("3000"));
    Bind();
    EXPECT_EQ(v->wheel_count, 0);
    EXPECT_EQ(v->crew_figure_count, 2);
    // Newest first: file atomics 1 then 0.
    EXPECT_EQ(v->crew_figures[0], 1);
    EXPECT_EQ(v->crew_figures[1], 0);
    EXPECT_EQ(v->special_atomics[0], 2);
    EXPECT_EQ(v->special_atomics[1], 3);

    v->type[vehicle_pos::vehicle_class] = 2;
    Bind();
    EXPECT_EQ(v->crew_figure_count, 2);
    EXPECT_EQ(v->crew_figures[0], -1);
    EXPECT_EQ(v->crew_figures[1], -1);
}

TEST_F(VehicleTags, MuzzlesBindToTheMountCarryingTheirWeaponAndGiveTheShotDistance) {
    // The gun carries the rifle (1003) on set 0 mount 0 and the machine
    // pistol (1004) on set 1 mount 0.
    kit::Frame* barrel = Tagged("105 30 30");
    kit::Frame* muzzle = Tagged("505 1003", barrel);
    muzzle->Translate({0, 0, 4}, kit::CombineOp::Postcombine);
    kit::Frame* stray = Tagged("506 1004");
    kit::Frame* shot = Tagged("200");
    shot->Translate({0, 3, 0}, kit::CombineOp::Postcombine);
    Atomic(barrel);
    Atomic(shot);
    Bind();
    EXPECT_EQ(v->mount_groups[0][0].muzzle_frame, muzzle);
    EXPECT_EQ(v->mounts[0].muzzle_frame, muzzle);
    for (const vehicle_mount& m : v->mounts) EXPECT_NE(m.muzzle_frame, stray) << "no mount of set 0 has 1004";
    EXPECT_EQ(v->shot_frame, shot);
    EXPECT_NEAR(v->shot_distance, 5.0f, 1e-4f) << "|(0, 0, 4) - (0, 3, 0)|";
}

// Records the crew-figure flags the vehicle asks for.
class FigureRecorder : public DisplaySeam {
public:
    void ShowCrewFigures(const vehicle&, uint8_t flags) override { shown.push_back(flags); }
    std::vector<int> shown;
};

TEST_F(VehicleTags, CrewFigureFlags) {
    FigureRecorder seam;
    SetDisplaySeam(&seam);
    v->set_crew_figures_visible(true);
    v->set_crew_figures_visible(false);
    v->hide_crew_figures();  // not knocked out: nothing
    v->knocked_out = 1;
    v->hide_crew_figures();
    v->type[8] = 12018;
    v->set_crew_figures_visible(true);
    SetDisplaySeam(nullptr);
    EXPECT_EQ(seam.shown, (std::vector<int>{5, 1, 0})) << "type 12018 keeps its figures' flags";
}

}  // namespace

namespace {

modelfiles::FrameRecord TaggedRecord(int32_t parent, const char* text) {
    modelfiles::FrameRecord f;
    f.parent = parent;
    modelfiles::UserDataArrayRecord a;
    a.name = "tag";
    a.format = modelfiles::kUserDataStrings;
    a.strings.push_back(std::string(text));
    f.userData.push_back(a);
    return f;
}

const char* TagText(const kit::Frame* f) {
    const kit::UserDataArray* a = f ? f->user_data.Get(0) : nullptr;
    return a ? a->GetString(0) : nullptr;
}

TEST_F(VehicleTags, AModelFilesAtomicsFindTheirFramesInTheBuiltWalk) {
    // Root, two children and a grandchild; the built frames walk the
    // children in the reverse of the file.
    modelfiles::ClumpRecord r;
    r.frames.push_back(modelfiles::FrameRecord{});
    r.frames.push_back(TaggedRecord(0, "100 30 30"));
    r.frames.push_back(TaggedRecord(0, "1 2.5"));
    r.frames.push_back(TaggedRecord(1, "105 20 20"));
    r.geometries.emplace_back();
    r.geometries.back().morphTargets.emplace_back();
    for (int32_t frame : {3, 2, 1}) {
        modelfiles::AtomicRecord a;
        a.frame = frame;
        a.geometry = 0;
        r.atomics.push_back(a);
    }
    const std::filesystem::path path = std::filesystem::path(std::getenv("QOVA_INSTALL_PATH")) / "tagged.dff";
    ASSERT_TRUE(modelfiles::WriteClumpFile(path.string(), r)) << modelfiles::PendingModelErrorText();
    model_frames_record read;
    ASSERT_TRUE(read_model_frames("tagged.dff", read));
    ASSERT_EQ(read.atomics.size(), 3u);
    EXPECT_TRUE(read.frames.atomics.empty()) << "the battle keeps no geometry";
    kit::Clump* built = modelfiles::BuildClump(read.frames);
    ASSERT_NE(built, nullptr);
    BindVehicleModelTags(v->index, built, read.atomics);
    EXPECT_STREQ(TagText(v->turret_frame), "100 30 30");
    EXPECT_STREQ(TagText(v->mounts[0].frame), "105 20 20");
    EXPECT_EQ(v->mounts[0].frame->parent, v->turret_frame);
    ASSERT_EQ(v->wheel_count, 1);
    EXPECT_STREQ(TagText(v->wheels[0].frame), "1 2.5");
    kit::Clump::Destroy(built);
}

}  // namespace
