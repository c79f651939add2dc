/*
 * Checks that a lights chunk read from bytes ends up as the right slots, kit lights and device
 * lights. Each test builds its chunk by hand and passes it to the light system through a memory
 * source; the reading fills the slots, and the kit lights follow from them. ApplyToDevice then
 * copies the enabled slots to the recording device, and RestoreDevice puts the ambient state back.
 * The device, the kit world and the hold check are globals, so the fixture installs them before
 * the light system exists and takes them away after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/lights.h"
#include "environment/world_layout.h"
#include "gfx/recording_device.h"
#include "kit/light.h"
#include "kit/world.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One slot of the lights chunk as the file lays it out (182 bytes).
struct SlotBytes {
    uint8_t inWorld = 1, enabled = 1;
    std::string name = "lamp";
    int32_t type = 1;
    float radius = 40;
    float diffuse[4] = {0.9f, 0.8f, 0.7f, 1};
    float position[3] = {10, 20, 30};
    float direction[3] = {0, 0, 1};
    float inner = 0.3f, outer = 0.5f;
};

// Unchecked copy: the caller must have sized b to hold n bytes from at onwards.
void Put(Bytes& b, size_t at, const void* v, size_t n) { std::memcpy(&b[at], v, n); }

// The payload of chunk 23, written by hand: an unused integer, the ambient
// colour, then 64 slots of 182 bytes (all zero but the ones given).
Bytes Chunk(const std::vector<std::pair<int, SlotBytes>>& slots, const float (&ambient)[4] = {0.5f, 0.25f, 1, 0.6f}) {
    // 20 header bytes (a 4-byte integer, a 16-byte colour) and 64 x 182 = 11648 for the slots:
    // 11668 in all. Zeroing also leaves a slot that is not given out of the world and disabled.
    Bytes b(20 + 64 * 182, 0);
    Put(b, 4, ambient, 16);
    for (const auto& [index, s] : slots) {
        // Slot 5, for example, starts at 20 + 5 x 182 = 930.
        size_t r = 20 + size_t(index) * 182;
        b[r] = s.inWorld;
        b[r + 1] = s.enabled;
        // The name field is bytes 2 to 21. A shorter name is ended by the zeros already there; one
        // of 20 characters fills the field and has no terminator.
        Put(b, r + 2, s.name.data(), std::min<size_t>(s.name.size(), 20));
        Put(b, r + 22, &s.type, 4);
        Put(b, r + 30, &s.radius, 4);
        Put(b, r + 34, s.diffuse, 16);
        // The same in each slot given, so tests can expect 0.5, 0.25 and 2 without setting them.
        const float atten[3] = {1, 0.5f, 0.25f}, falloff = 2;
        Put(b, r + 82, atten, 12);
        Put(b, r + 94, &falloff, 4);
        Put(b, r + 98, s.position, 12);
        Put(b, r + 110, s.direction, 12);
        Put(b, r + 122, &s.inner, 4);
        Put(b, r + 126, &s.outer, 4);
    }
    return b;
}

bool HeldAlways() { return true; }

// The recording device as the library's device and a kit world for the
// lights, without a window.
class LightsTest : public ::testing::Test {
protected:
    // The light system puts its ambient light into the world as it is constructed, so the world
    // has to be installed first.
    void SetUp() override {
        SetEnvironmentDevice(&device_);
        SetClumpWorld(&world_);
        lights_ = std::make_unique<LightSystemClass>();
    }
    void TearDown() override {
        // The lights go while their world is still alive and installed; destroying the world first
        // would leave the system with pointers into freed memory.
        lights_.reset();
        SetClumpHoldCheck(nullptr);
        SetClumpWorld(nullptr);
        SetEnvironmentDevice(nullptr);
        kit::World::Destroy(&world_);
    }
    bool Read(const Bytes& b) {
        world::MemorySource in(b.data(), b.size());
        return lights_->Read(in);
    }
    // Searches the world's own list instead of relying on the light's world pointer; a null light
    // counts as not in the world.
    bool InWorld(const kit::Light* l) const {
        return l && std::find(world_.lights.begin(), world_.lights.end(), l) != world_.lights.end();
    }

    gfx::RecordingDevice device_;
    // Created here but not owned by the reference: TearDown has to destroy it.
    kit::World& world_ = *kit::World::Create();
    std::unique_ptr<LightSystemClass> lights_;
};

TEST_F(LightsTest, StartsWithDefaultSlotsAndAKitAmbientLight) {
    // The last of the 64 slots, so the defaults are seen to reach the end of the array. The cone
    // angles are radians: 15 and 25 degrees.
    const LightRecord& s = lights_->Slot(63);
    EXPECT_STREQ(s.name, "UnNamed");
    EXPECT_EQ(s.enabled, 0);
    EXPECT_FLOAT_EQ(s.falloff, 1.0f);
    EXPECT_FLOAT_EQ(s.direction[1], -1.0f);
    EXPECT_FLOAT_EQ(s.innerCone, 0.2618f);
    EXPECT_FLOAT_EQ(s.outerCone, 0.4363f);
    ASSERT_NE(lights_->KitAmbient(), nullptr);
    EXPECT_TRUE(InWorld(lights_->KitAmbient()));
    EXPECT_FLOAT_EQ(lights_->KitAmbient()->color.g, 0.6f);
}

TEST_F(LightsTest, SpotAndOtherTypesBecomeTheSameKindInKitAndDevice) {
    SlotBytes spot, directional;
    spot.type = 2;
    directional.type = 7;
    // Length 2 on purpose: the kit light is expected to look along y = -1, so the direction is
    // normalised on the way.
    directional.direction[0] = 0, directional.direction[1] = -2, directional.direction[2] = 0;
    ASSERT_TRUE(Read(Chunk({{0, spot}, {1, directional}})));
    const LightRecord& a = lights_->Slot(0);
    const LightRecord& b = lights_->Slot(1);
    ASSERT_NE(a.kitLight, nullptr);
    ASSERT_NE(b.kitLight, nullptr);
    EXPECT_EQ(a.kitLight->type, kit::LightType::Spot);
    EXPECT_EQ(b.kitLight->type, kit::LightType::Directional);
    EXPECT_TRUE(InWorld(a.kitLight));
    // The kit's cone takes the inner angle, 0.3. The outer one, 0.5, is checked further down as
    // the device light's phi.
    EXPECT_FLOAT_EQ(a.kitLight->cone_angle, 0.3f);
    EXPECT_FLOAT_EQ(a.kitLight->radius, 40);
    EXPECT_FLOAT_EQ(a.kitLight->color.r, 0.9f);
    // The frame stands at the slot's position, looking along its direction.
    EXPECT_FLOAT_EQ(a.kitLight->Position().y, 20);
    EXPECT_FLOAT_EQ(b.kitLight->Direction().y, -1);

    lights_->ApplyToDevice();
    gfx::Light d0, d1;
    ASSERT_TRUE(device_.GetLight(0, d0));
    ASSERT_TRUE(device_.GetLight(1, d1));
    EXPECT_EQ(d0.type, gfx::LightType::Spot);
    EXPECT_EQ(d1.type, gfx::LightType::Directional);
    EXPECT_TRUE(device_.IsLightEnabled(0));
    EXPECT_TRUE(device_.IsLightEnabled(1));
    EXPECT_FLOAT_EQ(d0.range, 40);
    EXPECT_FLOAT_EQ(d0.falloff, 2);
    EXPECT_FLOAT_EQ(d0.attenuation1, 0.5f);
    EXPECT_FLOAT_EQ(d0.attenuation2, 0.25f);
    EXPECT_FLOAT_EQ(d0.theta, 0.3f);
    EXPECT_FLOAT_EQ(d0.phi, 0.5f);
    EXPECT_FLOAT_EQ(d0.position.z, 30);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::Lighting), 1u);
}

TEST_F(LightsTest, EnabledOutsideTheWorldIsAKitLightApartAndADeviceLightSwitchedOff) {
    SlotBytes s;
    s.inWorld = 0;
    ASSERT_TRUE(Read(Chunk({{5, s}})));
    const LightRecord& slot = lights_->Slot(5);
    ASSERT_NE(slot.kitLight, nullptr);
    EXPECT_EQ(slot.kitLight->world, nullptr);
    EXPECT_FALSE(InWorld(slot.kitLight));
    // Switched on beforehand, so that finding it off afterwards shows ApplyToDevice did it and not
    // the device's default.
    device_.LightEnable(0, true);
    lights_->ApplyToDevice();
    // Device lights are numbered in sequence, not by slot: slot 5 is the first enabled one and
    // becomes device light 0.
    EXPECT_EQ(lights_->DeviceLightCount(), 1);
    gfx::Light d;
    ASSERT_TRUE(device_.GetLight(0, d));
    EXPECT_EQ(d.type, gfx::LightType::Point);
    EXPECT_FALSE(device_.IsLightEnabled(0));
}

TEST_F(LightsTest, ASecondWorldOfAnotherTypeReplacesTheKitLight) {
    SlotBytes spot;
    spot.type = 2;
    ASSERT_TRUE(Read(Chunk({{3, spot}})));
    ASSERT_NE(lights_->Slot(3).kitLight, nullptr);
    EXPECT_EQ(lights_->Slot(3).kitLight->type, kit::LightType::Spot);
    SlotBytes point;
    point.type = 1;
    // Read again with no Unload between: the reading itself has to replace a kit light whose type
    // no longer fits.
    ASSERT_TRUE(Read(Chunk({{3, point}})));
    const kit::Light* now = lights_->Slot(3).kitLight;
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->type, kit::LightType::Point);
    // The ambient light and the one point light: the spot is gone.
    EXPECT_EQ(world_.lights.size(), 2u);
    EXPECT_TRUE(InWorld(now));
}

TEST_F(LightsTest, NothingChangesWhileHeldAndTheChangeComesAfter) {
    ASSERT_TRUE(Read(Chunk({{0, SlotBytes{}}})));
    lights_->Update(0.1f);
    kit::Light* light = lights_->Slot(0).kitLight;
    ASSERT_TRUE(InWorld(light));
    SetClumpHoldCheck(HeldAlways);
    // During the hold the slot is just marked dirty and the kit light stays, so pointers to it
    // remain good until the first Update after the hold.
    lights_->Disable(0);
    lights_->Update(0.1f);
    EXPECT_EQ(lights_->Slot(0).kitLight, light);
    EXPECT_TRUE(InWorld(light));
    EXPECT_EQ(lights_->Slot(0).dirty, 1);
    SetClumpHoldCheck(nullptr);
    lights_->Update(0.1f);
    EXPECT_EQ(lights_->Slot(0).kitLight, nullptr);
    // The ambient light is what remains.
    EXPECT_EQ(world_.lights.size(), 1u);
}

TEST_F(LightsTest, TwentyEnabledSlotsSetTheFirstSixteenDeviceLights) {
    std::vector<std::pair<int, SlotBytes>> slots;
    for (int i = 0; i < 20; ++i) {
        SlotBytes s;
        s.radius = float(100 + i);
        // Slots 0, 3, 6 up to 57, with radius 100 + i to tell them apart. Device light 15 must
        // come from i = 15, slot 45, with range 115.
        slots.push_back({i * 3, s});
    }
    ASSERT_TRUE(Read(Chunk(slots)));
    device_.ClearLog();
    lights_->ApplyToDevice();
    EXPECT_EQ(lights_->DeviceLightCount(), 16);
    gfx::Light last;
    ASSERT_TRUE(device_.GetLight(15, last));
    EXPECT_FLOAT_EQ(last.range, 115);
    int setLights = 0;
    // Searching back from position 0 matches just the calls that begin with the name; each match
    // adds 1.
    for (const std::string& call : device_.Calls()) setLights += call.rfind("SetLight ", 0) == 0;
    EXPECT_EQ(setLights, 16);
    // All twenty light the models.
    EXPECT_EQ(world_.lights.size(), 21u);
}

TEST_F(LightsTest, TheDeviceAmbientIsSetForThePassAndRestoredAfter) {
    ASSERT_TRUE(Read(Chunk({}, {0.5f, 0.25f, 1, 0.6f})));
    device_.SetRenderState(gfx::RenderState::Ambient, 0x11223344);
    lights_->ApplyToDevice();
    // Each channel x 255, truncated: alpha 153, red 127, green 63, blue 255.
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::Ambient), 0x997F3FFFu);
    // Saving again here would store 0x997F3FFF, the value set by the first call, and the restore
    // would then bring back that instead of 0x11223344.
    lights_->ApplyToDevice();  // once per pass: the saved value stays
    lights_->RestoreDevice();
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::Ambient), 0x11223344u);
    EXPECT_FALSE(lights_->Applied());
    EXPECT_FLOAT_EQ(lights_->KitAmbient()->color.b, 1.0f);
    // A value unlike the saved one, so a second restore that wrote anything would show.
    device_.SetRenderState(gfx::RenderState::Ambient, 5);
    lights_->RestoreDevice();  // not applied: nothing
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::Ambient), 5u);
}

TEST_F(LightsTest, UnloadTakesTheWorldsLightsAwayAndKeepsTheAmbient) {
    SlotBytes apart;
    apart.inWorld = 0;
    // One light in the world and one apart: Unload disables the first and drops its kit light,
    // while the second keeps its own.
    ASSERT_TRUE(Read(Chunk({{0, SlotBytes{}}, {1, apart}})));
    lights_->Unload();
    EXPECT_EQ(lights_->Slot(0).kitLight, nullptr);
    EXPECT_EQ(lights_->Slot(0).enabled, 0);
    EXPECT_NE(lights_->Slot(1).kitLight, nullptr);
    ASSERT_EQ(world_.lights.size(), 1u);
    EXPECT_EQ(world_.lights[0], lights_->KitAmbient());
    // Slots run from 0 to 63; the nearest index on either side must be accepted without effect.
    lights_->Disable(64);
    lights_->Disable(-1);
}

TEST_F(LightsTest, NamesAreTerminatedAndATruncatedChunkIsRefused) {
    SlotBytes s;
    // Fills the field to its last byte. The type follows at once, so a name copied without a
    // terminator of its own would run on into it.
    s.name = std::string(20, 'N');
    Bytes b = Chunk({{2, s}});
    ASSERT_TRUE(Read(b));
    EXPECT_EQ(std::string(lights_->Slot(2).name), std::string(20, 'N'));
    // One byte short, 11667 of 11668, is enough for Read to return false.
    b.pop_back();
    EXPECT_FALSE(Read(b));
}

}  // namespace
