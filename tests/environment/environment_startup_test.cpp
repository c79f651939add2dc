/*
 * Follows the environment library from start-up through loading and unloading to shutdown, mostly
 * by comparing the steps it reports with exact ordered lists. The fixture's observer appends each
 * step to one global vector, which a test clears before the phase it wants to see. The render and
 * update lists are walked from their heads to show what is registered and in what order. A
 * recording seam writes to the same vector, so its calls appear interleaved with the library's
 * steps. Other tests build a settings chunk byte by byte, read it back and apply its fog to the
 * camera.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture_files.h"
#include "core/temp_folder.h"
#include "environment/effect_pools.h"
#include "environment/env_file.h"
#include "environment/environment.h"
#include "environment/environment_seam.h"
#include "environment/land.h"
#include "environment/lights.h"
#include "environment/lines.h"
#include "environment/projectiles.h"
#include "environment/recording_renderable.h"
#include "environment/sky.h"
#include "environment/tracers.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "presentation/muzzle_flashes.h"
#include "presentation/smoke.h"
#include "support/game_environment.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

// Shared by RecordStep and the recording seam; the one vector is what makes their relative order
// visible.
std::vector<std::string> g_steps;
void RecordStep(const char* step) { g_steps.push_back(step); }

// The kit drawing on a recording device, a camera and a world, and the
// library's steps recorded.
class EnvironmentTest : public ::testing::Test {
protected:
    EnvironmentTest() : kitDrawing_(device_) {}
    void SetUp() override {
        // Steps left by an earlier test's closing shutdown would otherwise head this test's list.
        g_steps.clear();
        SetEnvironmentStepObserver(RecordStep);
    }
    void TearDown() override {
        // Runs after every test of the fixture, including those that already shut down or never
        // started, so shutdown has to tolerate being called with nothing up. The observer is taken
        // off only afterwards.
        ShutdownGameEnvironment();
        SetEnvironmentStepObserver(nullptr);
    }

    // Members are built in this order and destroyed in reverse: the device exists before
    // kitDrawing_ takes it and outlives it.
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    gfx_test::KitScene scene_;
};

std::vector<std::string> RenderNames() {
    std::vector<std::string> names;
    // The list is linked through the objects themselves, so this gives the names in drawing order
    // without copying or sorting.
    for (Renderable* r = Renderable::Head(); r; r = r->Next()) names.push_back(r->Name());
    return names;
}

// Leaves out the static scenery's manager: made by the first world loaded
// in the process, it stays for the whole run.
std::vector<std::string> UpdateNames() {
    std::vector<std::string> names;
    for (Updateable* u = Updateable::Head(); u; u = u->Next())
        if (std::string(u->Name()) != "ModelManageUpdate") names.push_back(u->Name());
    return names;
}

TEST_F(EnvironmentTest, StartUpCreatesTheSingletonsInOrderAndTheListsKeepIt) {
    std::vector<std::string> drawn;
    // early is made before start-up and late after it, with the same first argument. MuzzleFlashes
    // and DirtKickups stand between them in the expected render list, in the order they were
    // created.
    RecordingRenderable early(1, "early", drawn);
    ASSERT_TRUE(InitGameEnvironment(true, scene_.camera, scene_.world));
    RecordingRenderable late(1, "late", drawn);
    // Fifteen steps with the sky flag set; the order is compared as well as the names.
    EXPECT_EQ(g_steps, (std::vector<std::string>{
                           "TextureManager", "EnvironmentSettings", "SkyClass", "LightSystemClass",
                           "LandSystemClass", "LineClass", "PLineClass", "TerrainElementGrid",
                           "ProjectileController", "GrenadeExplosionController", "MuzzleFlashController",
                           "TracerControllerClass", "SmokeController", "DirtKickupController", "SoundFacade"}));
    // Creation order alone does not decide this list: Tracers comes ahead of Projectiles although
    // its controller is made later, and LineClass follows late although it was made before it.
    EXPECT_EQ(RenderNames(), (std::vector<std::string>{
                                 "SkyClass", "LandSystem", "Tracers", "Projectiles", "early", "MuzzleFlashes",
                                 "DirtKickups", "late", "LineClass", "PLineClass", "Smokes", "GrenadeExplosions"}));
    // The explosions, the smoke, the tracers and their dirt only draw: the
    // battle advances them.
    EXPECT_EQ(UpdateNames(), (std::vector<std::string>{"MuzzleFlashes", "Light System", "SkyClass", "LandSystem",
                                                       "LineClass", "PLineClass", "Projectiles"}));

    EnvironmentObjects o;
    GetEnvironmentObjects(&o);
    EXPECT_NE(o.settings, nullptr);
    EXPECT_NE(o.textureManager, nullptr);
    EXPECT_NE(o.terrainElementGrid, nullptr);
    EXPECT_NE(o.soundFacade, nullptr);
    // An ASSERT, because the lines below call through these pointers.
    ASSERT_TRUE(o.land && o.sky && o.lines && o.polyLines && o.projectiles && o.muzzleFlashes && o.smokes &&
                o.dirtKickups && o.lights && o.grenadeExplosions && o.tracers);
    // Each name ties a pointer in the table to its entry in the render list; a slot filled with
    // the wrong object would answer with another name.
    EXPECT_STREQ(static_cast<Renderable*>(o.land)->Name(), "LandSystem");
    EXPECT_STREQ(static_cast<Renderable*>(o.sky)->Name(), "SkyClass");
    EXPECT_STREQ(static_cast<Renderable*>(o.lines)->Name(), "LineClass");
    EXPECT_STREQ(static_cast<Renderable*>(o.polyLines)->Name(), "PLineClass");
    EXPECT_STREQ(static_cast<Renderable*>(o.projectiles)->Name(), "Projectiles");
    EXPECT_STREQ(static_cast<Renderable*>(o.muzzleFlashes)->Name(), "MuzzleFlashes");
    EXPECT_STREQ(static_cast<Renderable*>(o.smokes)->Name(), "Smokes");
    EXPECT_STREQ(static_cast<Renderable*>(o.dirtKickups)->Name(), "DirtKickups");
    EXPECT_STREQ(o.lights->Name(), "Light System");
    EXPECT_STREQ(static_cast<Renderable*>(o.grenadeExplosions)->Name(), "GrenadeExplosions");
    EXPECT_STREQ(static_cast<Renderable*>(o.tracers)->Name(), "Tracers");
    EXPECT_EQ(EnvironmentDevice(), &device_);

    // Drops the start-up steps so that the next comparison sees shutdown alone.
    g_steps.clear();
    ShutdownGameEnvironment();
    // Shutdown is not start-up reversed: the dividers and the projectiles go first, and
    // SoundFacade is last in both lists. TextureManager goes after the pools, the land and the
    // sky.
    EXPECT_EQ(g_steps, (std::vector<std::string>{
                           "DestroyAllDividers", "ProjectileController", "MuzzleFlashController",
                           "TracerControllerClass", "SmokeController", "DirtKickupController",
                           "GrenadeExplosionController", "LineClass", "PLineClass", "LandSystemClass",
                           "EnvironmentSettings", "LightSystemClass", "SkyClass", "TerrainElementGrid",
                           "TextureManager", "SoundFacade"}));
    // The library's own entries have unlinked themselves; the two objects this test still owns
    // stay, in their old order.
    EXPECT_EQ(RenderNames(), (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(UpdateNames(), std::vector<std::string>{});
    // The same struct is filled again, so the nulls below prove that the call overwrites pointers
    // it gave out earlier.
    GetEnvironmentObjects(&o);
    EXPECT_EQ(o.settings, nullptr);
    EXPECT_EQ(o.land, nullptr);
    EXPECT_EQ(o.soundFacade, nullptr);
    EXPECT_EQ(EnvironmentDevice(), nullptr);
}

TEST_F(EnvironmentTest, WithoutTheSkyFlagOnlyTheSkyIsMissing) {
    ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
    EnvironmentObjects o;
    GetEnvironmentObjects(&o);
    EXPECT_EQ(o.sky, nullptr);
    EXPECT_NE(o.land, nullptr);
    // The fifteen steps of a full start less SkyClass.
    EXPECT_EQ(g_steps.size(), 14u);
}

TEST_F(EnvironmentTest, StartUpFailsWithoutACameraOrKitDrawing) {
    // The fixture supplies a device and a valid world, so the null camera is what makes this start
    // fail.
    EXPECT_FALSE(InitGameEnvironment(true, nullptr, scene_.world));
    EnvironmentObjects o;
    GetEnvironmentObjects(&o);
    EXPECT_EQ(o.settings, nullptr);
}

// A plain TEST without the fixture, so no recording device or kit drawing exists when start-up
// asks for one. With no TearDown either, the test shuts down by itself after the failed start.
TEST(EnvironmentStartUp, FailsWithoutADevice) {
    win::DebugOutputCapture log;
    gfx_test::KitScene scene;
    EXPECT_FALSE(InitGameEnvironment(true, scene.camera, scene.world));
    // Searches for the line rather than comparing the whole log, so other debug output may
    // surround it.
    EXPECT_NE(log.Text().find("InitEnvironmentSystem(): Failed to get Direct 3d Device!\n"), std::string::npos);
    ShutdownGameEnvironment();
}

// Nothing is loaded or applied here, so the values come from the default settings. The distances
// are the default fractions of 1600: 0.8 gives 1280 and 0.99 gives 1584.
TEST_F(EnvironmentTest, UntouchedSettingsGiveTheDefaultFogOnEveryRenderPass) {
    ASSERT_TRUE(InitGameEnvironment(true, scene_.camera, scene_.world));
    Renderable::RenderPreWorld();
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::FogEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::FogTableMode), uint32_t(gfx::FogLinear));
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::FogColor), gfx::MakeColor(198, 166, 208, 255));
    // Render states are 32-bit words; the fog distances travel as the bit pattern of a float and
    // must be turned back before comparing.
    EXPECT_FLOAT_EQ(gfx::BitsFloat(device_.GetRenderState(gfx::RenderState::FogStart)), 1280.0f);
    EXPECT_FLOAT_EQ(gfx::BitsFloat(device_.GetRenderState(gfx::RenderState::FogEnd)), 1584.0f);
}

TEST_F(EnvironmentTest, LoadingReportsEachFailure) {
    win::DebugOutputCapture log;
    // Called before start-up, so there is no land system. The log shows that this is noticed
    // before any file is named or opened.
    EXPECT_FALSE(LoadEnvironment("models\\world\\village.wld"));
    EXPECT_EQ(log.Text(),
              "LoadEnvironment: Enter\n"
              "LoadEnvironment(): EnvLib_LandSystem was NULL. Make sure you initialized the environment system.\n");

    TempFolder folder;
    // The install path points at the empty scratch folder, and the cache is cleared so that older
    // resolutions do not answer for it.
    setenv("QOVA_INSTALL_PATH", folder.Path().c_str(), 1);
    win::ClearPathCache();
    ASSERT_TRUE(InitGameEnvironment(true, scene_.camera, scene_.world));
    log.Clear();
    EXPECT_FALSE(LoadEnvironment("models\\world\\none.wld"));
    EXPECT_EQ(log.Text(),
              "LoadEnvironment: Enter\n"
              "LoadEnvironment() - Loading file: models\\world\\none.wld\n"
              "LoadEnvironment() - Error opening file.\n");

    // Four bytes are enough to get past opening the file. The result of the load is ignored, as
    // only the first log lines matter here.
    test_pictures::WriteFile(folder.File("models/world/here.wld"), {12, 0, 0, 0});
    log.Clear();
    LoadEnvironment("models\\world\\here.wld");
    // rfind with position 0 can match only at the start, so a result of 0 means the log begins
    // with these three lines, whatever follows.
    EXPECT_EQ(log.Text().rfind("LoadEnvironment: Enter\n"
                               "LoadEnvironment() - Loading file: models\\world\\here.wld\n"
                               "LoadEnvironment() - Ready to parse World file.\n",
                               0),
              0u);
    // The variable outlives the test's folder, so it is removed and the cached paths are dropped
    // with it.
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

TEST_F(EnvironmentTest, UnloadingRunsItsStepsInOrder) {
    ASSERT_TRUE(InitGameEnvironment(true, scene_.camera, scene_.world));
    g_steps.clear();
    EXPECT_TRUE(UnloadEnvironment());
    // These steps empty the members instead of destroying them. Trees go first and the lights
    // last, and the land pointer checked below is still set afterwards.
    EXPECT_EQ(g_steps, (std::vector<std::string>{
                           "DestroyTrees", "ProjectileController::StopAll", "MuzzleFlashController::RemoveAll",
                           "SmokeController::RemoveAll", "ModelManager::Clear", "DestroyAllDividers",
                           "CleanupAllBuildings", "LandSystemClass::Clear", "LightSystemClass::Unload"}));
    // The singletons stay.
    EnvironmentObjects o;
    GetEnvironmentObjects(&o);
    EXPECT_NE(o.land, nullptr);
}

// The seam's calls by name, each after the step the library notes.
struct RecordingSeam : EnvironmentSeam {
    // Any member other than the flashes and the smoke is named sound, so a new Member value would
    // need its own case here.
    static const char* Name(Member m) {
        return m == Member::MuzzleFlashes ? "flashes" : m == Member::Smoke ? "smoke" : "sound";
    }
    // Only notes the call and creates nothing, which is why the pointers of these members stay
    // null in the table.
    void CreateMember(Member m) override { g_steps.push_back(std::string("create ") + Name(m)); }
    void EmptyMember(Member m) override { g_steps.push_back(std::string("empty ") + Name(m)); }
    void DeleteMember(Member m) override { g_steps.push_back(std::string("delete ") + Name(m)); }
    void DestroyTrees() override { g_steps.push_back("trees gone"); }
    void DestroyBuildings() override { g_steps.push_back("buildings gone"); }
};

TEST_F(EnvironmentTest, TheFoldersAboveMakeEmptyAndDeleteTheirMembersAtTheirSteps) {
    RecordingSeam seam;
    // Set before start-up, because the seam's members are created during it.
    SetEnvironmentSeam(&seam);
    ASSERT_TRUE(InitEnvironmentSystem(false, scene_.camera, scene_.world));
    // The fourteen steps of a start without sky, with each create call directly after the step of
    // its member.
    EXPECT_EQ(g_steps, (std::vector<std::string>{
                           "TextureManager", "EnvironmentSettings", "LightSystemClass", "LandSystemClass",
                           "LineClass", "PLineClass", "TerrainElementGrid", "ProjectileController",
                           "GrenadeExplosionController", "MuzzleFlashController", "create flashes",
                           "TracerControllerClass", "SmokeController", "create smoke", "DirtKickupController",
                           "SoundFacade", "create sound"}));
    // Members nobody made are not in the table.
    EnvironmentObjects o;
    GetEnvironmentObjects(&o);
    EXPECT_TRUE(o.land && o.tracers && o.dirtKickups);
    EXPECT_FALSE(o.muzzleFlashes || o.smokes || o.soundFacade);

    g_steps.clear();
    UnloadEnvironment();
    // The seam is asked to empty its members right after their RemoveAll steps. Sound has no empty
    // call here.
    EXPECT_EQ(g_steps, (std::vector<std::string>{
                           "DestroyTrees", "trees gone", "ProjectileController::StopAll",
                           "MuzzleFlashController::RemoveAll", "empty flashes", "SmokeController::RemoveAll",
                           "empty smoke", "ModelManager::Clear", "DestroyAllDividers", "CleanupAllBuildings", "buildings gone",
                           "LandSystemClass::Clear", "LightSystemClass::Unload"}));

    g_steps.clear();
    ShutdownEnvironmentSystem();
    // SkyClass is reported although this start made no sky: the step is noted whether or not the
    // object exists.
    EXPECT_EQ(g_steps, (std::vector<std::string>{
                           "DestroyAllDividers", "ProjectileController", "MuzzleFlashController", "delete flashes",
                           "TracerControllerClass", "SmokeController", "delete smoke", "DirtKickupController",
                           "GrenadeExplosionController", "LineClass", "PLineClass", "LandSystemClass",
                           "EnvironmentSettings", "LightSystemClass", "SkyClass", "TerrainElementGrid",
                           "TextureManager", "SoundFacade", "delete sound"}));
    // The seam is a local of this test, and TearDown shuts down once more after it is gone, so the
    // pointer must not stay registered.
    SetEnvironmentSeam(nullptr);
}

TEST_F(EnvironmentTest, TheCameraPositionIsKept) {
    // No start-up comes first: the position is kept without the singletons. The three values are
    // exact in binary, so plain equality holds.
    SetEnvironmentCamera(1.5f, -2.0f, 300.25f);
    float x, y, z;
    GetEnvironmentCamera(&x, &y, &z);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 300.25f);
}

// Copies the bytes, since writing through a cast pointer would break aliasing rules. The caller
// must leave four bytes free at the offset.
void PutF(std::vector<uint8_t>& b, size_t at, float f) { std::memcpy(&b[at], &f, 4); }
void PutI(std::vector<uint8_t>& b, size_t at, int32_t i) { std::memcpy(&b[at], &i, 4); }

// Chunk 6's payload, its 2040 reserved bytes and the end tag (7).
std::vector<uint8_t> SettingsChunk() {
    // 2368 bytes, zeroed, so fields not written below read as 0 and shorter texts are already
    // terminated.
    std::vector<uint8_t> b(324 + 2040 + 4, 0);
    // Ambient red, green and blue at offsets 0, 4 and 8 become 0.1, 0.2 and 0.3; the sun's colour
    // follows at 12 as 0.5, 0.6 and 0.7. Distinct values show up a swapped field.
    for (int i = 0; i < 3; ++i) PutF(b, size_t(4 * i), 0.1f * float(i + 1));
    for (int i = 0; i < 3; ++i) PutF(b, size_t(12 + 4 * i), 0.5f + 0.1f * float(i));
    PutF(b, 24, 0.25f);
    PutF(b, 28, -1.0f);
    PutF(b, 32, 0.75f);
    PutI(b, 36, 10);
    PutI(b, 40, 20);
    PutI(b, 44, 30);
    PutF(b, 48, 0.5f);
    // 19 is the length without the terminator, which the zeroed buffer supplies. The texture
    // fields are 80 bytes each: 52, 132 and 212, ending at 292.
    std::memcpy(&b[52], "textures\\Clouds.bmp", 19);
    std::memcpy(&b[132], "textures\\Back.bmp", 17);
    std::memset(&b[212], 'h', 80);  // no terminator in the field
    PutF(b, 292, 3.0f);
    PutF(b, 296, 4.0f);
    // The fog's end lies far from its start, which is at 48, so the two cannot be read as a pair.
    PutF(b, 316, 0.9f);
    PutI(b, 324 + 2040, 7);
    return b;
}

TEST_F(EnvironmentTest, SettingsChunkReadsEveryFieldAndApplyFogsTheCamera) {
    TempFolder folder;
    test_pictures::WriteFile(folder.File("chunk.bin"), SettingsChunk());
    EnvFile file;
    ASSERT_TRUE(file.Open(folder.File("chunk.bin").c_str(), "rb"));
    EnvironmentSettings s;
    ASSERT_TRUE(s.ReadChunk(file));
    // 324 bytes of payload and 2040 reserved bytes make 2364; the reader skips the reserve but
    // leaves the tag to its caller.
    EXPECT_EQ(file.Tell(), 2364);  // the end tag is next
    EXPECT_FLOAT_EQ(s.ambientBlue, 0.3f);
    EXPECT_FLOAT_EQ(s.sunRed, 0.5f);
    EXPECT_FLOAT_EQ(s.sunDirectionX, 0.25f);
    EXPECT_FLOAT_EQ(s.sunDirectionZ, 0.75f);
    EXPECT_EQ(s.fogRed, 10);
    EXPECT_EQ(s.fogGreen, 20);
    EXPECT_EQ(s.fogBlue, 30);
    EXPECT_FLOAT_EQ(s.fogStart, 0.5f);
    EXPECT_FLOAT_EQ(s.fogEnd, 0.9f);
    EXPECT_STREQ(s.cloudTexture, "textures\\Clouds.bmp");
    EXPECT_STREQ(s.backgroundTexture, "textures\\Back.bmp");
    // The field holds 80 letters and no terminator; the reader gives up the last one to end the
    // string, leaving 79.
    EXPECT_EQ(std::string(s.horizonTexture), std::string(79, 'h'));
    EXPECT_FLOAT_EQ(s.unusedReals[1], 4.0f);

    ASSERT_TRUE(InitGameEnvironment(true, scene_.camera, scene_.world));
    // The fog start is a fraction of the far clip: 0.5 of 1200 puts the camera's fog at 600.
    scene_.camera->far_clip = 1200;
    s.Apply();
    EXPECT_FLOAT_EQ(scene_.camera->fog_distance, 600.0f);

    // A file that ends inside the chunk is refused.
    std::vector<uint8_t> cut = SettingsChunk();
    // 300 bytes end before the fog's end at 316, so the payload itself is incomplete, not just the
    // reserve.
    cut.resize(300);
    test_pictures::WriteFile(folder.File("cut.bin"), cut);
    EnvFile shortFile;
    ASSERT_TRUE(shortFile.Open(folder.File("cut.bin").c_str(), "rb"));
    EnvironmentSettings t;
    EXPECT_FALSE(t.ReadChunk(shortFile));
}

// The constructor alone sets these values; no file is read and the library is not started. The fog
// colour and fractions are the ones the render pass test above sees on the device.
TEST(EnvironmentSettingsDefaults, AreThoseOfAWorldWithoutSettings) {
    EnvironmentSettings s;
    EXPECT_EQ(s.fogRed, 198);
    EXPECT_EQ(s.fogGreen, 166);
    EXPECT_EQ(s.fogBlue, 208);
    EXPECT_FLOAT_EQ(s.fogStart, 0.8f);
    EXPECT_FLOAT_EQ(s.fogEnd, 0.99f);
    EXPECT_FLOAT_EQ(s.ambientRed, 0.3f);
    EXPECT_FLOAT_EQ(s.sunDirectionZ, 0.5f);
    EXPECT_STREQ(s.cloudTexture, "textures\\Sky7.bmp");
    EXPECT_STREQ(s.backgroundTexture, "textures\\SkyBG_Standardblue2.bmp");
    EXPECT_STREQ(s.horizonTexture, "textures\\Horizon2.bmp");
    EXPECT_FLOAT_EQ(s.unusedReals[0], -1.0f);
    EXPECT_FLOAT_EQ(s.sunLight.direction.y, -1.0f);
    EXPECT_FLOAT_EQ(s.sunLight.range, 2000.0f);
    for (uint8_t b : s.fogTable) EXPECT_EQ(b, 0);
}

}  // namespace
