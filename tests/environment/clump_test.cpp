/*
 * Tests the wrapper that loads a model, places it in the world and gives it spheres to be hit by,
 * along with the functions that read models from files and memory. Models and animations are built
 * from short text recipes, written to the test folder or to memory, and loaded back through the
 * real readers. Wrapper tests share one kit world set by the fixture; a Tick then carries
 * positions and angles into the frame matrices and the spheres, which the tests compare with
 * hand-worked points. A wrapper has to leave the world and be destroyed before its test ends,
 * since all wrappers hang in one global list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "environment/clump.h"
#include "environment/environment.h"
#include "environment/model_loading.h"
#include "kit/kit.h"
#include "modelfiles/hand_model.h"
#include "modelfiles/model_fixtures.h"
#include "modelfiles/modelfiles.h"
#include "network/net_manager.h"
#include "tools/lib/model_recipe.h"
#include "win/debug.h"

namespace {

constexpr float kPi = 3.14159265f;

// Three boxes on their own frames, 3 units apart along x.
const char* kThreeBoxes = R"(
frame root
frame left parent=root pos=-3,0,0
frame middle parent=root
frame right parent=root pos=3,0,0
box a frame=left
box b frame=middle
box c frame=right
)";

// A figure whose body is skinned to two bones.
const char* kFigure = R"(
frame root
frame hip parent=root pos=0,1,0 node=10
frame chest parent=hip pos=0,0.6,0 node=11
hierarchy hip
box body frame=root size=0.6,1.6,0.3 at=0,1.2,0 skin=hip,chest
)";

// The hip raised 2 units above its rest place, the chest at rest.
const char* kRaisedHip = R"(
animation duration=1
key 0 time=0 pos=0,3,0
key 1 time=0 pos=0,0.6,0
key 0 time=1 pos=0,3,0
key 1 time=1 pos=0,0.6,0
)";

// Record is deduced from the parser passed in, so one helper serves models and animations. A
// recipe that does not parse fails the test with the parser's message but still returns the
// record, so the caller runs on.
template <typename Record>
Record FromRecipe(const std::string& recipe, bool (*parse)(const std::string&, Record&, std::string&)) {
    Record record;
    std::string error;
    EXPECT_TRUE(parse(recipe, record, error)) << error;
    return record;
}

modelfiles::ClumpRecord Model(const std::string& recipe) { return FromRecipe(recipe, modelfiles::ParseModelRecipe); }
modelfiles::AnimationRecord Animation(const std::string& recipe) {
    return FromRecipe(recipe, modelfiles::ParseAnimationRecipe);
}

// Written to the test folder; the full path.
std::string WriteModel(const std::string& file, const std::string& recipe) {
    // The folder is common to all the tests and its path ends in a separator. Each test therefore
    // picks file names of its own, so that none overwrites a model another is using.
    std::string path = testing::TempDir() + file;
    EXPECT_TRUE(modelfiles::WriteClumpFile(path, Model(recipe)));
    return path;
}

std::string WriteAnimation(const std::string& file, const std::string& recipe) {
    std::string path = testing::TempDir() + file;
    EXPECT_TRUE(modelfiles::WriteAnimationRecordFile(path, Animation(recipe)));
    return path;
}

// An image in memory the reader may free.
modelfiles::StreamMemoryBlock Image(const std::vector<uint8_t>& bytes) {
    modelfiles::StreamMemoryBlock block;
    // The block comes from malloc because the reader releases it, and the test that keeps its
    // image releases it with free. The extra byte makes an empty image ask for a nonzero size, so
    // a null buffer afterwards means it was freed.
    block.buffer = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!bytes.empty()) std::memcpy(block.buffer, bytes.data(), bytes.size());
    block.size = static_cast<uint32_t>(bytes.size());
    return block;
}

void ExpectNear(const kit::V3d& got, const kit::V3d& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// A kit world whose box starts at (100, 0, 200), so that positions and the
// world's origin can be told apart.
class ClumpWrapperTest : public testing::Test {
protected:
    void SetUp() override {
        kit::BBox box;
        box.inf = {100, 0, 200};
        box.sup = {3100, 3000, 3200};
        world = kit::World::Create(box);
        // Wrappers find their world through this global setting, so it has to be in place before a
        // test loads a model that should enter the world.
        SetClumpWorld(world);
    }
    void TearDown() override {
        // The setting is cleared before the world is destroyed, so it never points at a dead
        // world. Wrappers declared in a test body are already gone by now; one still in the list
        // was made with new and not deleted.
        SetClumpWorld(nullptr);
        kit::World::Destroy(world);
        EXPECT_EQ(ClumpWrapperClass::FirstWrapper(), nullptr) << "a test left a wrapper alive";
    }
    // One step of the game: phase 0 for every updateable, then phase 1. Placement happens in phase
    // 0, so a new position shows in the matrices only after a Tick or a phase 0 pass.
    void Tick() {
        Updateable::UpdateAll(0.067f, 0);
        Updateable::UpdateAll(0.067f, 1);
    }
    kit::World* world = nullptr;
};

TEST_F(ClumpWrapperTest, PlacementTurnsTheModelAndPutsItAtThePosition) {
    std::string path = WriteModel("placed.dff", kThreeBoxes);
    struct Case {
        float heading, pitch, roll;
        // At heading 0 the model is already turned half round: its front, +z in the file, faces -z
        // in the world. That is why the point (1, 0, 2) lands at (-1, 0, -2).
        kit::V3d local, offset;  // a model point and where it lands from the position
    } cases[] = {
        {0, 0, 0, {1, 0, 2}, {-1, 0, -2}},              // turned 180 degrees about the vertical
        {kPi / 2, 0, 0, {0, 0, 1}, {1, 0, 0}},          // heading a quarter: the front faces +x
        {0, kPi / 2, 0, {0, 0, 1}, {0, -1, 0}},         // positive pitch tips the front down
        {0, 0, kPi / 2, {1, 0, 0}, {0, 1, 0}},          // roll about the model's length
    };
    // One wrapper through every case, each also moved without turning: a
    // turn kept from an earlier placement would show here.
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(path.c_str(), -1));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " " << c.pitch << " " << c.roll);
        wrapper.SetHeading(c.heading);
        wrapper.SetPitch(c.pitch);
        wrapper.SetRoll(c.roll);
        // The second position comes with the angles unchanged, so the turn has to survive a move
        // that sets no angle.
        for (kit::V3d at : {kit::V3d{10, 2, 30}, kit::V3d{20, 5, 40}}) {
            wrapper.SetPosition(at.x, at.y, at.z);
            Tick();
            const kit::Matrix& m = wrapper.GetClump()->frame->GetLTM();
            // The frame matrix holds world coordinates, which start at the world's corner (100, 0,
            // 200), while SetPosition and the spheres count from that corner. The corner is added
            // for the matrix but not for the sphere's centre below.
            ExpectNear(kit::TransformPoint(m, c.local), kit::V3d{100, 0, 200} + at + c.offset);
            EXPECT_EQ(wrapper.GetBoundingRadius(), wrapper.bounds.First().radius);
            EXPECT_FLOAT_EQ(wrapper.bounds.First().centre.x, at.x);
        }
    }
    // Taken out of the world before the destructor runs, which otherwise writes a warning to the
    // debugger.
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, DirectionsFollowTheHeading) {
    struct Case {
        float heading;
        // Both follow from the heading h: forward is (sin h, 0, -cos h) and right is (cos h, 0,
        // sin h). No model is loaded here, so directions must not depend on one.
        Vec3 forward, right;
    } cases[] = {{0, {0, 0, -1}, {1, 0, 0}}, {kPi / 2, {1, 0, 0}, {0, 0, 1}}, {kPi, {0, 0, 1}, {-1, 0, 0}}};
    ClumpWrapperClass wrapper;
    for (const Case& c : cases) {
        wrapper.SetHeading(c.heading);
        ExpectNear({wrapper.GetForward().x, wrapper.GetForward().y, wrapper.GetForward().z},
                   {c.forward.x, c.forward.y, c.forward.z});
        ExpectNear({wrapper.GetRight().x, wrapper.GetRight().y, wrapper.GetRight().z}, {c.right.x, c.right.y, c.right.z});
    }
    // Pitch of b - a: rising toward b is negative.
    EXPECT_NEAR(ClumpWrapperClass::PitchBetween({0, 0, 1}, {0, 1, 0}), -kPi / 4, 1e-5f);
    EXPECT_NEAR(ClumpWrapperClass::RollBetween({-1, 0, 0}, {1, 0, 0}), 0, 1e-6f);
}

TEST_F(ClumpWrapperTest, NewPositionShowsAfterPhaseZeroOnlyAndNotWhilePausedOrStalled) {
    std::string path = WriteModel("moved.dff", kThreeBoxes);
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(path.c_str(), -1));
    Tick();
    auto drawnAt = [&] { return wrapper.GetClump()->frame->GetLTM().pos; };
    ExpectNear(drawnAt(), {100, 0, 200});

    wrapper.SetPosition(5, 0, 0);
    // Phase 1 alone must leave the matrix where it was; the phase 0 pass that follows moves it to
    // 100 + 5.
    Updateable::UpdateAll(0.067f, 1);
    ExpectNear(drawnAt(), {100, 0, 200});
    Updateable::UpdateAll(0.067f, 0);
    ExpectNear(drawnAt(), {105, 0, 200});

    // The game's seam installer hands the wrappers the net manager's hold.
    QV_Net::Init();
    SetClumpHoldCheck(QV_Net::ModelsHeld);
    // While the hold check answers yes, the new position is stored and can be read back, but the
    // drawn model stays at 105.
    TheNetManager->SetPaused(true);
    wrapper.SetPosition(7, 0, 0);
    Tick();
    EXPECT_EQ(wrapper.GetPosition().x, 7);
    ExpectNear(drawnAt(), {105, 0, 200});
    TheNetManager->SetPaused(false);
    // The pause is lifted and the stall set before the next Tick, so the stall alone is holding
    // the model there. Once it ends, the waiting position is applied without being set again.
    TheNetManager->SetStalledForTest(true);
    Tick();
    ExpectNear(drawnAt(), {105, 0, 200});
    TheNetManager->SetStalledForTest(false);
    Tick();
    ExpectNear(drawnAt(), {107, 0, 200});
    // The check is taken away before the net manager shuts down, so that no later pass calls into
    // it.
    SetClumpHoldCheck(nullptr);
    QV_Net::Shutdown();
    wrapper.RemoveFromWorld();
}

// Placed once, a wrapper is asked for in phase 0 again only by a change of
// its position or angles, of a frame of its model, of an atomic's geometry
// or of the world's origin; after the pass its parts' spheres stand where
// their frames put them.
TEST_F(ClumpWrapperTest, OnlyChangesAskForPlacementAndTheSpheresFollowThem) {
    std::string path = WriteModel("watched.dff", kThreeBoxes);
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(path.c_str(), -1));
    wrapper.SetPosition(10, 0, 10);
    Tick();
    // A Tick answers the request that loading and moving made. Each row below starts from this
    // quiet state, so a request can only come from its own change.
    ASSERT_FALSE(wrapper.Phase0Asked());
    kit::Clump* clump = wrapper.GetClump();
    kit::Frame* left = clump->atomics[2]->frame;  // newest first: a on "left"
    kit::BBox box;
    // This world's corner differs from the fixture's, (-50, 0, -70) against (100, 0, 200), so
    // switching to it changes the origin even though the wrapper itself stands still.
    box.inf = {-50, 0, -70};
    box.sup = {3000, 3000, 3000};
    kit::World* other = kit::World::Create(box);
    struct Case {
        const char* change;
        void (*apply)(ClumpWrapperClass&, kit::Frame*, kit::World*);
        bool asks;
    } cases[] = {
        {"same position", [](ClumpWrapperClass& w, kit::Frame*, kit::World*) { w.SetPosition(10, 0, 10); }, false},
        {"same heading", [](ClumpWrapperClass& w, kit::Frame*, kit::World*) { w.SetHeading(w.GetHeading()); }, false},
        {"world matrix read", [](ClumpWrapperClass&, kit::Frame* f, kit::World*) { f->GetLTM(); }, false},
        {"position", [](ClumpWrapperClass& w, kit::Frame*, kit::World*) { w.SetPosition(12, 1, 10); }, true},
        {"heading", [](ClumpWrapperClass& w, kit::Frame*, kit::World*) { w.SetHeading(1.0f); }, true},
        {"pitch", [](ClumpWrapperClass& w, kit::Frame*, kit::World*) { w.SetPitch(0.25f); }, true},
        {"roll", [](ClumpWrapperClass& w, kit::Frame*, kit::World*) { w.SetRoll(-0.5f); }, true},
        {"part frame moved",
         [](ClumpWrapperClass&, kit::Frame* f, kit::World*) { f->Translate({0, 5, 0}, kit::CombineOp::Postcombine); },
         true},
        {"part frame written and marked",
         [](ClumpWrapperClass&, kit::Frame* f, kit::World*) {
             // Writing the matrix directly tells nobody; the UpdateObjects call after it is what
             // marks the frame as changed.
             f->modelling.pos.z += 2;
             f->UpdateObjects();
         },
         true},
        {"frame added below a part",
         [](ClumpWrapperClass&, kit::Frame* f, kit::World*) { f->AddChild(kit::Frame::Create()); }, true},
        {"frame taken from below a part",
         [](ClumpWrapperClass&, kit::Frame* f, kit::World*) {
             // This is the child the row before put there. The matrix is read first, which asks
             // for nothing, so the request must come from the removal. Once detached, the child
             // belongs to the test, which destroys it.
             kit::Frame* c = f->child;
             f->GetLTM();
             c->RemoveFromParent();
             kit::Frame::Destroy(c);
         },
         true},
        {"geometry set",
         [](ClumpWrapperClass& w, kit::Frame*, kit::World*) {
             kit::Atomic* a = w.GetClump()->atomics[0];
             // Setting the geometry the atomic already has still asks, unlike setting an equal
             // position or heading.
             a->SetGeometry(a->geometry);
         },
         true},
        {"world origin", [](ClumpWrapperClass&, kit::Frame*, kit::World* o) { SetClumpWorld(o); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply(wrapper, left, other);
        EXPECT_EQ(wrapper.Phase0Asked(), c.asks);
        Tick();
        EXPECT_FALSE(wrapper.Phase0Asked());
        // Read anew for each row, because the last row switches to the other world and its corner
        // then becomes the origin.
        const kit::V3d origin = ClumpWorld()->box.inf;
        for (int i = 0; i < wrapper.PartCount(); ++i) {
            kit::Atomic* a = wrapper.Part(i).atomic;
            // The expected centre is the part's own sphere centre carried through its frame's
            // world matrix, less the origin, since spheres are kept in game coordinates.
            const kit::V3d want = kit::TransformPoint(a->frame->GetLTM(), a->GetBoundingSphere().center) - origin;
            ExpectNear({wrapper.Part(i).sphere->centre.x, wrapper.Part(i).sphere->centre.y,
                        wrapper.Part(i).sphere->centre.z},
                       want);
        }
    }
    // The fixture's world is set back before the other one is destroyed, so the setting is not
    // left pointing at freed memory.
    SetClumpWorld(world);
    wrapper.RemoveFromWorld();
    kit::World::Destroy(other);
}

TEST_F(ClumpWrapperTest, PartsByMode) {
    std::string plain = WriteModel("plain.dff", kThreeBoxes);
    // A tag of 2000 marks an atomic as a collision part for mode 2. The other tagged model carries
    // a different string, which must not count as a mark.
    std::string marked = WriteModel("marked.dff", std::string(kThreeBoxes) +
                                                      "userdata left tag strings=2000\n"
                                                      "userdata right tag strings=2000\n");
    std::string unmarked = WriteModel("unmarked.dff", std::string(kThreeBoxes) + "userdata left tag strings=wall\n");
    struct Case {
        const std::string& path;
        int mode;
        int parts;
        int hidden;  // atomics left undrawn
    } cases[] = {
        {plain, 101, 0, 0}, {plain, -1, 3, 0}, {plain, 2, 3, 0},
        {marked, 2, 2, 2},  {marked, -1, 3, 0}, {unmarked, 2, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " mode " + std::to_string(c.mode));
        ClumpWrapperClass wrapper;
        ASSERT_TRUE(wrapper.LoadClump(c.path.c_str(), c.mode));
        Tick();
        EXPECT_EQ(wrapper.PartCount(), c.parts);
        // The list of spheres starts with one around the whole model, followed by one per part, so
        // part i owns entry i + 1 and has the first as its parent.
        EXPECT_EQ(wrapper.bounds.Count(), c.parts + 1);
        int hidden = 0;
        for (kit::Atomic* a : wrapper.GetClump()->atomics) hidden += (a->flags & kit::kAtomicRender) == 0;
        EXPECT_EQ(hidden, c.hidden);
        for (int i = 0; i < c.parts; ++i) {
            EXPECT_EQ(wrapper.Part(i).sphere, wrapper.bounds.Get(i + 1));
            EXPECT_EQ(wrapper.Part(i).sphere->parent, &wrapper.bounds.First());
        }
        // A segment along the row of boxes.
        bool hit = Collideable::FindHits({-20, 0, 0}, {20, 0, 0}, CollideClump);
        EXPECT_EQ(hit, c.parts > 0);
        wrapper.RemoveFromWorld();
    }
}

TEST_F(ClumpWrapperTest, MarkedPartsAreTheTaggedAtomics) {
    std::string marked = WriteModel("tagged.dff", std::string(kThreeBoxes) +
                                                      "userdata left tag strings=2000\n"
                                                      "userdata right tag strings=2000\n");
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(marked.c_str(), 2));
    Tick();
    // The untagged middle box keeps its drawing and is no part.
    for (int i = 0; i < wrapper.PartCount(); ++i) {
        // A marked atomic loses all its flags, not only the one for drawing.
        EXPECT_EQ(wrapper.Part(i).atomic->flags, 0);
        // The half turn at heading 0 swaps left and right, so only the distance from the middle is
        // compared.
        EXPECT_NEAR(std::fabs(wrapper.Part(i).sphere->centre.x), 3, 1e-4f);
    }
    // This segment crosses the overall sphere and the drawn middle box, yet misses, because that
    // box is no part. Three units to the side it meets a marked one.
    EXPECT_FALSE(Collideable::FindHits({0, 0, -20}, {0, 0, 20}, CollideClump));
    EXPECT_TRUE(Collideable::FindHits({3, 0, -20}, {3, 0, 20}, CollideClump));
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, SegmentReportsThePartNearestItsStart) {
    std::string path = WriteModel("row.dff", kThreeBoxes);
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(path.c_str(), -1));
    wrapper.SetPosition(50, 1, 60);
    Tick();
    // Along x from both sides: the turned model's end box nearest the start.
    ASSERT_TRUE(Collideable::FindHits({0, 1, 60}, {100, 1, 60}, CollideClump));
    ASSERT_EQ(HitList.count, 1);
    EXPECT_EQ(HitList.records[0].owner, &wrapper);
    // 47 is 50 - 3, level with the end part's centre and not the place where the line enters its
    // sphere. With the segment reversed, the other end box answers at 50 + 3.
    EXPECT_NEAR(HitList.records[0].x, 47, 1e-4f);
    EXPECT_NEAR(HitList.records[0].y, 1, 1e-4f);
    EXPECT_NEAR(HitList.records[0].z, 60, 1e-4f);
    ASSERT_TRUE(Collideable::FindHits({100, 1, 60}, {0, 1, 60}, CollideClump));
    EXPECT_NEAR(HitList.records[0].x, 53, 1e-4f);
    // The first segment drops straight through the middle box. The second runs the length of the
    // row but 8 units above it.
    EXPECT_TRUE(wrapper.SegmentBlocked({50, -5, 60}, {50, 5, 60}));
    EXPECT_FALSE(wrapper.SegmentBlocked({0, 9, 60}, {100, 9, 60}));
    // The same line as the first hit, asked for other kinds only: a wrapper answers just when
    // CollideClump is among the kinds.
    EXPECT_FALSE(Collideable::FindHits({0, 1, 60}, {100, 1, 60}, CollideLand | CollideBuilding));
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, ModelOfMoreAtomicsThanPartsKeepsTheFirst528) {
    std::string recipe = "frame root\n";
    // The boxes stand one unit apart in a row, 72 more of them than a wrapper has parts for.
    for (int i = 0; i < 600; ++i) recipe += "box b" + std::to_string(i) + " frame=root at=" + std::to_string(i) + ",0,0\n";
    std::string path = WriteModel("many.dff", recipe);
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(path.c_str(), -1));
    // The surplus atomics stay in the model; they only get no sphere. The list holds 528 parts and
    // the overall sphere, 529 in all.
    EXPECT_EQ(wrapper.GetClump()->CountAtomics(), 600);
    EXPECT_EQ(wrapper.PartCount(), 528);
    EXPECT_EQ(wrapper.bounds.Count(), 529);
    Tick();
    EXPECT_TRUE(Collideable::FindHits({-1000, 0, 0}, {1000, 0, 0}, CollideClump));
    // Building again must start from nothing: parts added to the existing ones would run past the
    // limit.
    wrapper.BuildCollisionParts();
    EXPECT_EQ(wrapper.PartCount(), 528);
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, LoadingASecondModelDestroysTheFirst) {
    std::string first = WriteModel("first.dff", kThreeBoxes);
    std::string second = WriteModel("second.dff", kFigure);
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(first.c_str(), -1));
    ASSERT_EQ(world->clumps.size(), 1u);
    ASSERT_TRUE(wrapper.LoadClump(second.c_str(), -1));
    // Still one clump: the first model left the world when the second was loaded, instead of
    // staying there without an owner.
    ASSERT_EQ(world->clumps.size(), 1u);
    EXPECT_EQ(world->clumps[0], wrapper.GetClump());
    EXPECT_EQ(wrapper.GetClump()->CountAtomics(), 1);
    EXPECT_STREQ(wrapper.GetName(), second.c_str());
    EXPECT_EQ(wrapper.PartCount(), 1);

    // A failed load leaves no model behind.
    EXPECT_FALSE(wrapper.LoadClump((testing::TempDir() + "missing.dff").c_str(), -1));
    EXPECT_EQ(wrapper.GetClump(), nullptr);
    EXPECT_TRUE(world->clumps.empty());
}

TEST_F(ClumpWrapperTest, ModelLoadedAfterDestroyClumpGoesIntoTheWorld) {
    std::string path = WriteModel("again.dff", kThreeBoxes);
    ClumpWrapperClass wrapper;
    // Loaded while no world exists, destroyed, loaded again once there is one.
    SetClumpWorld(nullptr);
    ASSERT_TRUE(wrapper.LoadClump(path.c_str(), -1));
    wrapper.DestroyClump();
    // DestroyClump drops the model but leaves the part count and the name as they were until the
    // next load.
    EXPECT_EQ(wrapper.PartCount(), 3);
    EXPECT_STREQ(wrapper.GetName(), path.c_str());
    SetClumpWorld(world);
    ASSERT_TRUE(wrapper.LoadClump(path.c_str(), -1));
    // Having been loaded once without a world must not stick: the second load looks for the world
    // again and enters it.
    ASSERT_EQ(world->clumps.size(), 1u);
    EXPECT_EQ(world->clumps[0], wrapper.GetClump());
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, NameKeepsItsBound) {
    std::string longName = testing::TempDir() + std::string(120, 'n') + ".dff";
    ClumpWrapperClass wrapper;
    EXPECT_FALSE(wrapper.LoadClump(longName.c_str(), -1));
    // The path is cut to its first 79 characters. The name is stored although no such file exists
    // and the load fails.
    EXPECT_EQ(std::strlen(wrapper.GetName()), 79u);
    EXPECT_EQ(std::string(wrapper.GetName()), longName.substr(0, 79));
}

TEST_F(ClumpWrapperTest, DeletingAWrapperStillInTheWorldWarns) {
    std::string path = WriteModel("warned.dff", kThreeBoxes);
    win::DebugOutputCapture debug;
    auto* inWorld = new ClumpWrapperClass;
    ASSERT_TRUE(inWorld->LoadClump(path.c_str(), -1));
    auto* taken = new ClumpWrapperClass;
    ASSERT_TRUE(taken->LoadClump(path.c_str(), -1));
    taken->RemoveFromWorld();
    // Loading writes debugger lines of its own; clearing them leaves only what the destructors
    // write.
    debug.Clear();
    delete taken;
    EXPECT_EQ(debug.Text(), "");
    delete inWorld;
    EXPECT_EQ(debug.Text(), "~ClumpWrapperClass() - Clump " + path + " was still in world.\n");
    // The warning does not stop the clean-up: the destructor still takes the model out of the
    // world.
    EXPECT_TRUE(world->clumps.empty());
}

TEST_F(ClumpWrapperTest, CleanupAllClumpsDeletesEveryWrapper) {
    std::string a = WriteModel("cleanup_a.dff", kThreeBoxes);
    std::string b = WriteModel("cleanup_b.dff", kFigure);
    win::DebugOutputCapture debug;
    // These wrappers must come from new, because CleanupAllClumps deletes them itself.
    auto* first = new ClumpWrapperClass;
    ASSERT_TRUE(first->LoadClump(a.c_str(), -1));
    auto* second = new ClumpWrapperClass;
    ASSERT_TRUE(second->LoadClump(b.c_str(), 101));
    auto* out = new ClumpWrapperClass;
    ASSERT_TRUE(out->LoadClump(a.c_str(), -1));
    out->RemoveFromWorld();
    new ClumpWrapperClass;  // never given a model
    // New wrappers go to the front of the list, so it reads: the one without a model, out, second,
    // first. Three steps from the head reach the oldest.
    EXPECT_EQ(ClumpWrapperClass::FirstWrapper()->NextWrapper()->NextWrapper()->NextWrapper(), first);
    debug.Clear();
    CleanupAllClumps();
    EXPECT_EQ(ClumpWrapperClass::FirstWrapper(), nullptr);
    // The list is worked through from the newest, so second's model is reported before first's.
    // The wrapper taken out of the world and the one without a model are deleted silently.
    EXPECT_EQ(debug.Text(), "CleanupAllClumps() - Clump " + b + " was still in world.\n" +
                                "CleanupAllClumps() - Clump " + a + " was still in world.\n");
    EXPECT_TRUE(world->clumps.empty());
}

TEST_F(ClumpWrapperTest, AnimationPosesTheSkinByItsFirstKeyframe) {
    std::string figure = WriteModel("figure.dff", kFigure);
    std::string raised = WriteAnimation("raised.anm", kRaisedHip);
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(figure.c_str(), -1));
    ASSERT_TRUE(wrapper.LoadAnimation(raised.c_str()));
    ASSERT_NE(wrapper.GetHierarchy(), nullptr);
    EXPECT_EQ(wrapper.GetHierarchy()->animation, wrapper.GetAnimation());
    kit::Atomic* body = wrapper.GetClump()->atomics[0];
    std::vector<kit::V3d> skinned;
    ASSERT_TRUE(kit::SkinAtomic(*body, skinned, nullptr));
    // The body box spans y 0.4 to 2.0 at rest; the whole skeleton rose by 2.
    ASSERT_EQ(skinned.size(), 8u);
    // The hip goes from y 1 to 3 and carries the chest with it at its usual 0.6 above, so every
    // corner rises by 2 whichever bone holds it: 0.4 becomes 2.4 and 2.0 becomes 4.0.
    for (const kit::V3d& p : skinned) {
        EXPECT_NEAR(std::fabs(p.x), 0.3f, 1e-4f);
        EXPECT_TRUE(std::fabs(p.y - 2.4f) < 1e-4f || std::fabs(p.y - 4.0f) < 1e-4f) << p.y;
        EXPECT_NEAR(std::fabs(p.z), 0.15f, 1e-4f);
    }
    // The hip frame follows too.
    ExpectNear(wrapper.GetHierarchy()->nodes[0].frame->GetLTM().pos, {0, 3, 0});

    EXPECT_FALSE(wrapper.LoadAnimation((testing::TempDir() + "missing.anm").c_str()));
    // Unlike a failed model load, a failed animation load keeps what was there.
    EXPECT_NE(wrapper.GetAnimation(), nullptr);
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, AnimationOnAModelWithoutHierarchyChangesNothing) {
    std::string boxes = WriteModel("still.dff", kThreeBoxes);
    std::string raised = WriteAnimation("raised_still.anm", kRaisedHip);
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(boxes.c_str(), -1));
    std::vector<kit::V3d> before;
    for (kit::Atomic* a : wrapper.GetClump()->atomics) before.push_back(a->frame->GetLTM().pos);
    // The load still reports success: the animation was read, there is just no skeleton to apply
    // it to, and the frames below must not have moved.
    EXPECT_TRUE(wrapper.LoadAnimation(raised.c_str()));
    EXPECT_EQ(wrapper.GetHierarchy(), nullptr);
    for (size_t i = 0; i < before.size(); ++i) ExpectNear(wrapper.GetClump()->atomics[i]->frame->GetLTM().pos, before[i]);
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, AnimationFromMemoryWithoutAnimationChunkKeepsTheCurrentOne) {
    std::string figure = WriteModel("figure_memory.dff", kFigure);
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(figure.c_str(), -1));
    modelfiles::AnimationRecord record = Animation(kRaisedHip);
    std::vector<uint8_t> animationBytes = fixtures::WriteToMemory(
        [&](modelfiles::ChunkStream* s) { return modelfiles::WriteAnimationChunk(s, record); });
    // This block only borrows the vector's bytes, so the load must not free them. The model
    // reader's blocks from Image() are different: those are handed over.
    modelfiles::StreamMemoryBlock animationImage{animationBytes.data(), static_cast<uint32_t>(animationBytes.size())};
    ASSERT_TRUE(wrapper.LoadAnimationFromMemory(&animationImage));
    kit::Animation* current = wrapper.GetAnimation();
    ASSERT_NE(current, nullptr);

    std::vector<uint8_t> modelBytes = fixtures::ClumpBytes(Model(kThreeBoxes));
    modelfiles::StreamMemoryBlock modelImage{modelBytes.data(), static_cast<uint32_t>(modelBytes.size())};
    // A model image is readable but holds no animation, so the load fails. Both the wrapper and
    // its hierarchy must go on pointing at the animation loaded before.
    EXPECT_FALSE(wrapper.LoadAnimationFromMemory(&modelImage));
    EXPECT_EQ(wrapper.GetAnimation(), current);
    EXPECT_EQ(wrapper.GetHierarchy()->animation, current);
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, LoadFromMemoryGivesOnePartPerAtomicAndNoName) {
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(Model(std::string(kThreeBoxes) + "userdata left tag strings=2000\n"));
    ClumpWrapperClass wrapper;
    modelfiles::StreamMemoryBlock image = Image(bytes);
    ASSERT_TRUE(wrapper.LoadClumpFromMemory(&image, 0, 2));
    // The image was given up to the loader, which frees the buffer and clears the pointer.
    EXPECT_EQ(image.buffer, nullptr);
    // The marked box does not narrow the parts here as it does for a file loaded in mode 2: all
    // three atomics become parts.
    EXPECT_EQ(wrapper.PartCount(), 3);
    EXPECT_STREQ(wrapper.GetName(), "");
    EXPECT_TRUE(wrapper.InWorld());
    wrapper.RemoveFromWorld();
}

TEST_F(ClumpWrapperTest, ScaleClumpToSizeGivesEveryAtomicThatDiameter) {
    std::string path = WriteModel("grenade.dff", R"(
frame root
frame side parent=root pos=4,0,0
box small frame=root size=1,1,1
box long frame=side size=2,4,1 at=0,1,0
)");
    ClumpWrapperClass wrapper;
    ASSERT_TRUE(wrapper.LoadClump(path.c_str(), -1));
    ScaleClumpToSize(wrapper.GetClump(), 0.3f);
    ASSERT_EQ(wrapper.GetClump()->CountAtomics(), 2);
    // The two boxes differ in size and shape but end with the same diameter, so each atomic needs
    // a factor of its own. One factor for the whole model would keep their sizes apart.
    for (kit::Atomic* a : wrapper.GetClump()->atomics) EXPECT_NEAR(2 * a->GetBoundingSphere().radius, 0.3f, 1e-5f);
    wrapper.RemoveFromWorld();
}

TEST(ReadDffClump, ReadsAHandWrittenFileAfterAnUnknownChunk) {
    std::vector<uint8_t> bytes = hand_model::Model();
    std::string path = testing::TempDir() + "hand.dff";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    win::DebugOutputCapture debug;
    // The starting value stands for "not written". A successful read must replace it, while the
    // missing-file test below expects it to stay.
    uint32_t size = 7;
    kit::Clump* clump = ReadDffClump(path.c_str(), &size);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(debug.Text(), "Attempting to read dff file: " + path + "\n");
    EXPECT_NE(size, 7u);
    ASSERT_EQ(clump->CountAtomics(), 1);
    ExpectNear(clump->atomics[0]->frame->GetLTM().pos, {1, 2, 3});
    // A clump read without a wrapper belongs to the caller, who has to destroy it.
    kit::Clump::Destroy(clump);
}

TEST(ReadDffClump, MissingFileGivesNullAndLeavesTheSize) {
    const std::string path = testing::TempDir() + "nowhere.dff";
    win::DebugOutputCapture debug;
    // Asked again, the reader tries again: each failed attempt writes its line, and none touches
    // the size.
    for (int i = 0; i < 3; ++i) {
        uint32_t size = 7;
        EXPECT_EQ(ReadDffClump(path.c_str(), &size), nullptr);
        EXPECT_EQ(size, 7u);
    }
    const std::string attempt = "Attempting to read dff file: " + path + "\n";
    EXPECT_EQ(debug.Text(), attempt + attempt + attempt);
}

TEST(ReadDffClump, LongNameShortensTheDebuggerLine) {
    std::string name = std::string(400, 'x') + ".dff";
    win::DebugOutputCapture debug;
    // The size may be null for a caller who does not want it.
    EXPECT_EQ(ReadDffClump(name.c_str(), nullptr), nullptr);
    const std::string first = debug.Text().substr(0, debug.Text().find('\n') + 1);
    // The count includes the line end: 29 characters of text, 269 of the name and the newline. Had
    // no line end been written, find would return npos, the substring would be empty and this
    // would fail.
    ASSERT_EQ(first.size(), 299u);
    EXPECT_EQ(first.rfind("Attempting to read dff file: xxx", 0), 0u);
}

TEST(ReadDffClumpFromMemory, FreesTheImageUnlessToldToKeepIt) {
    std::vector<uint8_t> model = fixtures::ClumpBytes(Model(kThreeBoxes));
    std::vector<uint8_t> noClump = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct Case {
        const std::vector<uint8_t>& bytes;
        int keep;
        bool clump;
    } cases[] = {{model, 0, true}, {noClump, 0, false}, {model, 1, true}, {model, 0x100, true}, {noClump, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        modelfiles::StreamMemoryBlock image = Image(c.bytes);
        uint8_t* buffer = image.buffer;
        kit::Clump* clump = ReadDffClumpFromMemory(&image, c.keep);
        EXPECT_EQ(clump != nullptr, c.clump);
        if (clump) { EXPECT_EQ(clump->CountAtomics(), 3); }
        if (clump) kit::Clump::Destroy(clump);
        bool kept = (c.keep & 0xFF) != 0;
        EXPECT_EQ(image.buffer, kept ? buffer : nullptr);
        // A kept image stays the caller's to free; the pointer is unchanged even after a failed
        // read.
        if (kept) std::free(image.buffer);
    }
}

TEST(ReadDffClumpFromMemory, TruncatedAndCorruptedImagesGiveNullOrAClump) {
    std::vector<uint8_t> model = fixtures::ClumpBytes(Model(std::string(kFigure) + "userdata root tag strings=2000\n"));
    // Either outcome is accepted for a damaged image. What must hold is that the read returns and
    // that the buffer is freed on every path.
    auto read = [](std::vector<uint8_t> bytes) {
        modelfiles::StreamMemoryBlock image = Image(bytes);
        kit::Clump* clump = ReadDffClumpFromMemory(&image, 0);
        EXPECT_EQ(image.buffer, nullptr);
        if (clump) kit::Clump::Destroy(clump);
        // A failed read may leave an error behind; clearing it lets each image start without the
        // one before.
        modelfiles::ClearModelError();
    };
    // Cuts the image at every fifth length, starting with an empty one and staying short of the
    // full size.
    for (size_t n = 0; n < model.size(); n += 5) read({model.begin(), model.begin() + static_cast<long>(n)});
    for (size_t at = 0; at < model.size(); at += 3) {
        std::vector<uint8_t> bytes = model;
        // Changes one byte in a fresh copy, so each damaged image differs from the good one in a
        // single place. Together the loop reaches every third byte.
        bytes[at] ^= 0xA5;
        read(bytes);
    }
}

}  // namespace
