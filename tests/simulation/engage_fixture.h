#pragma once
// Two sides of the group fixture's battle, built through the real
// allocators, for the order execution and engagement tests: the net
// manager's turns are fakes the test sets, the game clock starts at 100000,
// and the draws start from seed 1. Group types keep their class (type
// position 20) at 0 unless a test sets it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/random.h"
#include "core/stopwatch.h"
#include "message_fixture.h"
#include "shell/battle_seam.h"
#include "simulation/net_turns.h"
#include "simulation/unit_think.h"

using namespace order_rules;

class EngageFixture : public MessageFixture {
protected:
    static inline int64_t turn = 0;
    static inline int64_t next_frame_turn = 0;
    static int64_t Turn() { return turn; }
    static int64_t NextFrameTurn() { return next_frame_turn; }
    struct FakeTurns : GameBattleLockStep {
        int64_t CurrentTurn() override { return Turn(); }
        int64_t NextFrameTurn() override { return EngageFixture::NextFrameTurn(); }
    } turns_;

    void SetUp() override {
        MessageFixture::SetUp();
        turn = 1000;
        next_frame_turn = 1010;
        SetBattleLockStep(&turns_);
        SetGameClock(100000);
        SeedCrtRand(1);
    }
    void TearDown() override {
        SetBattleLockStep(nullptr);
        SetGameClock(0);
        MessageFixture::TearDown();
    }

    // A squad (3001) of the side, its men in a row along x from `at`, fit,
    // facing `facing` radians, spotted, with no orders. The side lists are
    // rebuilt.
    full_group& Squad(int side, Vec3 at, float facing = 0.0f) {
        full_group& g = *Build(3001, side);
        float x = at.x;
        for (soldier* m = g.first_unit; m; m = m->next_in_group) {
            m->position = {x, at.y, at.z};
            m->facing = facing;
            m->spotted = 1;
            x += 2.0f;
        }
        g.centre = at;
        Lists();
        return g;
    }
    // A lone fit man of the side in a group of his own, at the point.
    soldier& Man(int side, Vec3 at, float facing = 0.0f) {
        full_group& g = *Build(3002, side);
        soldier& m = *g.first_unit;
        for (soldier* other = m.next_in_group; other; other = other->next_in_group) {
            other->health = 4;
            other->position = {-500.0f, 0.0f, -500.0f};
        }
        m.position = at;
        m.facing = facing;
        m.spotted = 1;
        g.centre = at;
        Lists();
        return m;
    }
    void Lists() {
        battle->build_side_unit_list(0);
        battle->build_side_unit_list(1);
    }
    static int Draw5AfterSeed(uint32_t seed, int skip) {
        CrtSrand(seed);
        for (int k = 0; k < skip; ++k) CrtRand();
        return CrtRand() % 5;
    }
    // Whole degrees of a heading, as orders keep them.
    static int Degrees(const Vec3& v) { return static_cast<int>(VectorHeading(v) * 57.29578f); }
};
