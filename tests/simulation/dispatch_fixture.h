#pragma once
// A battle over the demo data bases on a flat map of 100 x 100 cells
// (250 x 250 units, origin 0), with the options' defaults, the game clock
// at 100000 ms and the teams' requests to their men recorded instead of
// carried out (no movement grid or cover map exists here).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/demo_installation.h"
#include "battlefield/terrain_map.h"
#include "core/counted_ref.h"
#include "core/random.h"
#include "core/stopwatch.h"
#include "network/order_events.h"
#include "shell/battle_seam.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/order_dispatch.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "tests/simulation/empty_battle.h"

struct SentMove {
    soldier* unit;
    Vec3 point;
    int pace;
    int delay;
};

class DispatchFixture : public DemoData {
protected:
    static constexpr int kRifleSquad = 1001;   // three teams of four
    static constexpr int kMgSection = 1002;
    static constexpr int kSherman = 1006;      // the tank and five crewmen
    static constexpr int kSchuetzen = 13001;

    static inline std::vector<SentMove> moves;
    static inline std::vector<soldier*> turned;

    // The players answer the groups through the game's lock-step steps; a
    // test may call the game a network one.
    struct Steps : GameBattleLockStep {
        bool network = false;
        bool NetworkGame() override { return network; }
    } steps_;
    void SetUp() override {
        DemoData::SetUp();
        SetBattleLockStep(&steps_);
        battle = StartEmptyBattle();
        map_.width = map_.depth = 100;
        map_.width_f = map_.depth_f = 100.0f;
        TheTerrainMap = &map_;
        options_.SetDefaults();
        options_.side = 0;
        TheOptions = &options_;
        SetGameClock(100000);
        // Player 0 on side 0, player 1 on side 1, as a single battle has them.
        QAI::CPlayerManager::CreatePlayers();
        moves.clear();
        turned.clear();
        saved_requests_ = MemberRequests;
        MemberRequests.start_move = [](soldier& u, const Vec3& p, int32_t pace, int32_t, int32_t delay) {
            moves.push_back({&u, p, pace, delay});
        };
        MemberRequests.turn_toward = [](soldier& u, const Vec3&, int32_t) { turned.push_back(&u); };
        MemberRequests.deploy_at = [](soldier& u, const Vec3& p, float facing) {
            u.position = p;
            u.facing = facing;
        };
        MemberRequests.surrender = [](soldier& u) { u.surrendered = 1; };
    }

    void TearDown() override {
        MemberRequests = saved_requests_;
        TheOptions = nullptr;
        TheTerrainMap = nullptr;
        SetGameClock(0);
        // The players go as a battle's teardown lets them go.
        QAI::CPlayerManager::Init();
        QAI::CPlayerManager::Shutdown();
        battle->delete_all_units();
        battle->delete_all_weapon_slots();
        battle->delete_all_vehicles();
        release_battle_scenario();
        clear_battle_tables();
        SetBattleLockStep(nullptr);
        DemoData::TearDown();
    }

    // A group of a demo type for the player, every man standing at `at`.
    full_group* Group(int code, const Vec3& at, int side = 0, int player = 0) {
        full_group* g = group_table[battle->new_group()];
        g->reset_links();
        g->side = side;
        g->owning_player = player;
        EXPECT_EQ(g->build_from_data_base(code, nullptr), 1) << code;
        Place(*g, at);
        return g;
    }
    static void Place(full_group& g, const Vec3& at) {
        for (soldier* u = g.first_unit; u; u = u->next_in_group) u->position = at;
        for (team* t = g.first_team; t; t = t->next_in_group) t->update_centre();
        g.update_centre();
    }
    static QV_AI::SelectList Select(std::initializer_list<const full_group*> groups) {
        QV_AI::SelectList s;
        for (const full_group* g : groups) s.Add(g->index);
        return s;
    }
    // An order event of the player stamped with `turn`, run as its frame
    // executes it.
    template <class Event>
    static uint8_t Execute(Event* event, int64_t turn = 7) {
        QV_Util::Ref<QV_Net::Order> held(event);
        event->SetTurn(turn);
        return event->ExecuteOrder();
    }
    static void Start() {
        TheScenario->started = true;
        TheScenario->running = true;
    }
    // Drains the message log; how many lines ended so.
    static int Messages(const char* ending) {
        int n = 0;
        const size_t len = std::strlen(ending);
        QV_Util::String text;
        int32_t subject, priority;
        while (TheScenario->messages.pop_message(text, subject, priority)) {
            const std::string s = text.ToUtf8();
            if (s.size() >= len && s.compare(s.size() - len, len, ending) == 0) ++n;
        }
        return n;
    }

    scenario* battle = nullptr;
    terrain_map map_;
    QV_AI::AIOptionsC options_;

private:
    member_requests saved_requests_;
};
