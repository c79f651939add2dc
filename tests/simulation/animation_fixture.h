#pragma once
// Animation rows, model and animation files of a test's installation, and
// a rifleman to play them: the fixture of the animation timing and posing
// tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "modelfiles/modelfiles.h"
#include "simulation/anim_rows.h"
#include "simulation/animation_lengths.h"
#include "tests/simulation/unit_fixture.h"
#include "win/paths.h"

// A keyframe animation file of one node with two keys, the second at
// `duration`, written byte by byte.
inline std::vector<uint8_t> AnimationBytes(float duration) {
    std::vector<uint8_t> b;
    const auto word = [&](uint32_t w) {
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(w >> (8 * k)));
    };
    const auto real = [&](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        word(w);
    };
    word(0x1b);                   // animation chunk
    word(20 + 2 * 36);            // payload
    word(0x0401FFFF);             // version 0x31001, build 0xFFFF
    word(0x100);                  // animation version
    word(1);                      // standard scheme
    word(2);                      // keyframes
    word(0);                      // flags
    real(duration);
    for (float t : {0.0f, duration}) {
        real(t);
        for (float q : {0.0f, 0.0f, 0.0f, 1.0f}) real(q);
        for (int k = 0; k < 3; ++k) real(0.0f);
        word(t == 0.0f ? 0xFFFFFFFFu : 0u);  // previous key: none, then key 0
    }
    return b;
}

class AnimationTiming : public UnitFixture {
protected:
    void SetUp() override {
        UnitFixture::SetUp();
        win::ClearPathCache();
        std::copy(std::begin(AnimRowTable), std::end(AnimRowTable), rows_kept_.begin());
        init_anim_row_table();
        WriteModel("models\\22001.dff");
        WriteModel("models\\unit_dff\\1003.dff");
        UnitStepMs = 67;
    }
    void TearDown() override {
        std::copy(rows_kept_.begin(), rows_kept_.end(), std::begin(AnimRowTable));
        win::ClearPathCache();
        UnitFixture::TearDown();
    }

    // A model of one frame at a game path: its frames are all the lock-step
    // side reads.
    static void WriteModel(const std::string& game_path) {
        std::string rel = game_path;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        const std::filesystem::path path = std::filesystem::path(std::getenv("QOVA_INSTALL_PATH")) / rel;
        std::filesystem::create_directories(path.parent_path());
        modelfiles::ClumpRecord clump;
        clump.frames.push_back(modelfiles::FrameRecord{});
        ASSERT_TRUE(modelfiles::WriteClumpFile(path.string(), clump));
        if (AnimationLengths) AnimationLengths->forget();
    }
    // Writes the animation file at a game path ("models\\rifle\\010.anm").
    void WriteAnimation(const std::string& game_path, float duration) {
        std::string rel = game_path;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        const std::filesystem::path path = std::filesystem::path(std::getenv("QOVA_INSTALL_PATH")) / rel;
        std::filesystem::create_directories(path.parent_path());
        const std::vector<uint8_t> bytes = AnimationBytes(duration);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        if (AnimationLengths) AnimationLengths->forget();
    }
    // A defined row: fire frame, flash frames, stride, loop, next, frames,
    // fire kind, direction, chain.
    static void Row(int id, int fire_frame, int flash, float stride, int loop, int next, int frames, int kind = 0,
                    int direction = 1, int chain = -1) {
        AnimRecord& r = Anim_data_base[id];
        r[0] = id;
        r[1] = fire_frame;
        r[2] = flash;
        r.set_real(3, stride);
        r[4] = frames;
        r[5] = loop;
        r[6] = direction;
        r[7] = next;
        r[8] = kind;
        r[9] = chain;
        AnimRowTable[id] = id;
    }
    // A fit rifleman (weapon class 0) standing with a loaded rifle.
    soldier& Rifleman() {
        soldier& u = NewUnit(kRifleman, false);
        u.reset_for_scenario();
        u.anim.stance = 2;
        u.ammo[0][0] = 3;
        u.weapon_slots[0] = u.new_weapon_slot(kRifle, 0);
        u.preferred_slot = 0;
        u.anim_class = 0;
        u.weapon_model = 1003;  // the rifle's figure
        return u;
    }
    // A burst of `length` shots at a point under way.
    static void Burst(soldier& u, int length) {
        u.fire.firing = 1;
        u.fire.burst_length = length;
        u.fire.target_unit = -1;
    }
    // Plays the common animation of the unit's set from its start, as the
    // animation selection does.
    static void Play(soldier& u, int common) {
        u.anim.animation_id = -1;
        u.anim.animation_row = -1;
        u.anim.common_animation = u.set_animation(common) - u.anim_set_base();
    }

    std::array<int32_t, MaxAnimRecords> rows_kept_{};
};
