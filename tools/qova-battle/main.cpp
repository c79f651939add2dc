// qova-battle: runs a scripted battle windowless on the game's own code.
// Standard error carries what went wrong in the game's loading; --verbose
// adds its progress notes (every file read).
//
//   qova-battle run FILE [--ticks N] [--hash-every K] [--trace]
//                        [--host PORT | --join ADDRESS:PORT] [--install DIR]
//   qova-battle record FILE OUT [options]   runs and saves the replay log
//   qova-battle replay FILE LOG [options]   the log's orders instead of the script's
//                                           (--log OUT: the orders it issued saved
//                                           as a replay log of its own)
//   qova-battle dump-state FILE --ticks N   the hashed fields by name, and nothing else
//
// run --survivors FILE: once the battle ends, the player manager's
// end-of-battle step runs as in an operation, and the surviving groups are
// written to FILE as a save game holds them; per side the losses of kinds
// 0-2, the awards given by kind and the groups that carry on are printed.
//
// Beside a recorded log, OUT.battle names the battle it was recorded on by
// the state hash of the built battle before its first tick (world, seed,
// forces); replay refuses a log whose battle is not the script's, or whose
// orders do not all read.
//
// A script naming a battle file prints its built groups first, a line each:
// "group N side S player P type CODE".
//
// A run stops where the in-battle screen would show the debriefing: "tick
// T battle ended", the hash, then the screen's close scores the battle:
// "end tick T reason R score S0 S1 level L0 L1", R the first end condition
// that held (time_limit, side_defeated, victory_countdown, surrender), the
// scores and result levels (-1 not scored) of sides 0 and 1. The
// debriefing's first opening follows, windowless: "debrief level L0 L1
// applied A text "TEXT" next FILE", both levels, the outcome applied to the
// campaign, the local side's victory text and the campaign's next battle
// file ("finished" when none is left).
//
// qova-battle campaign FILE [--seed N] [--local-side S] [--time-limit MS]
//                           [--start-turn T] [--ticks N] [--keep DIR] [--install DIR]
// plays an operation (.op) or campaign (.cpn) to its end, the computer on
// both sides, on the road the screens take: per battle the strategic map's
// preparation of the players, the task-force selection's load (the
// computer's purchases, the battle made), deployment for T turns (150),
// the start, the battle to its end under a time limit of MS ms of game
// clock (900000, the scenario selection's first choice; -1 none), the
// in-battle screen's close, the debriefing's first opening and its Next
// battle with the automatic save. Each battle prints "battle B file "F"
// world W "NAME"", its groups ("group N side S player P type CODE men "A"
// "B" ..."), each side's groups by type ("side S groups CODExCOUNT ..."),
// the end and debriefing lines of run, and the groups that carry on with
// their men ("carry over group N side S type CODE men ..."); a save prints
// "saved "PATH"". The saves go to the installation's save folder under the
// name "qova-battle" (which no player's save can have) and are removed at
// the end; --keep DIR copies each, once written, to DIR/battle-B.sav. A
// battle that has not ended after N turns (30000) ends the run with status 1.
//
// A tick is one turn of the battle: "tick T" is printed once the run has
// run T of them, counted from the run's start, deployment included (the
// battle's own turns, which the trace and the executed orders show, count
// again from its start); --ticks N runs N of them.
// SCRIPT.md beside this file describes the script.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/battle_script.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/state_hash.h"
#include "battle/thinking_budget.h"
#include "battleui/in_game_flow.h"
#include "core/archive.h"
#include "core/random.h"
#include "core/string.h"
#include "core/counted_ref.h"
#include "network/battle_files.h"
#include "network/dplay/directplay.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "network/order_events.h"
#include "network/seed_and_ping.h"
#include "screens/debriefing_screen.h"
#include "shell/scripted_battle.h"
#include "tools/qova-battle/campaign.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/unit_hits.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "tools/lib/tool_arguments.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

struct Options {
    std::string command, script, file;
    int64_t ticks = 3000;
    int64_t hash_every = 100;
    bool trace = false;
    int32_t host_port = 0;
    std::string join_address;
    int32_t join_port = 0;
    std::string install = QOVA_GAME_DIR;
    std::string survivors;
    std::string replay_log;
};

int Usage() {
    std::printf(
        "usage: qova-battle run FILE | record FILE OUT | replay FILE LOG | dump-state FILE"
        " [--ticks N] [--hash-every K] [--trace] [--host PORT | --join ADDRESS:PORT] [--install DIR]"
        " [--survivors FILE] [--log OUT (replay)] [--verbose]\n"
        "       qova-battle campaign FILE [--seed N] [--local-side S] [--time-limit MS] [--start-turn T]"
        " [--ticks N] [--keep DIR] [--install DIR] [--verbose]\n");
    return 2;
}

int Fail(const std::string& text) {
    std::printf("qova-battle: %s\n", text.c_str());
    return 1;
}

bool Count(const char* text, int64_t low, int64_t high, int64_t& out) {
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (!*text || *end || n < low || n > high) return false;
    out = n;
    return true;
}

// --install and the files, alike for every command; false with the error
// for an unknown option.
bool TakeCommon(const std::string& a, bool has_value, char** argv, int& i, std::string& install,
                std::vector<std::string>& files, std::string& error) {
    if (a == "--install" && has_value) {
        install = tool::Absolute(argv[++i]);
    } else if (!a.empty() && a[0] == '-') {
        error = "unknown option " + a;
        return false;
    } else {
        files.push_back(tool::Absolute(a));
    }
    return true;
}

bool ParseArguments(int argc, char** argv, Options& o, std::string& error) {
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        int64_t n = 0;
        if (a == "--trace") {
            o.trace = true;
        } else if (a == "--ticks" && has_value) {
            if (!Count(argv[++i], 0, 100000000, o.ticks)) return (error = "--ticks takes a count"), false;
        } else if (a == "--hash-every" && has_value) {
            if (!Count(argv[++i], 1, 100000000, o.hash_every)) return (error = "--hash-every takes a count"), false;
        } else if (a == "--host" && has_value) {
            if (!Count(argv[++i], 1, 65535, n)) return (error = "--host takes a port"), false;
            o.host_port = int32_t(n);
        } else if (a == "--join" && has_value) {
            const std::string v = argv[++i];
            const size_t colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0 || colon > 15 || !Count(v.c_str() + colon + 1, 1, 65535, n))
                return (error = "--join takes ADDRESS:PORT"), false;
            o.join_address = v.substr(0, colon);
            o.join_port = int32_t(n);
        } else if (a == "--survivors" && has_value) {
            o.survivors = argv[++i];
        } else if (a == "--log" && has_value) {
            o.replay_log = tool::Absolute(argv[++i]);
        } else if (!TakeCommon(a, has_value, argv, i, o.install, files, error)) {
            return false;
        }
    }
    const size_t wanted = o.command == "record" || o.command == "replay" ? 2 : 1;
    if (files.size() != wanted) return (error = "wrong number of files"), false;
    o.script = files[0];
    if (wanted == 2) o.file = files[1];
    if (o.host_port && !o.join_address.empty()) return (error = "--host and --join exclude each other"), false;
    if ((o.host_port || !o.join_address.empty()) && o.command != "run")
        return (error = "--host and --join go with run only"), false;
    if (!o.replay_log.empty() && o.command != "replay") return (error = "--log goes with replay only"), false;
    if (!o.survivors.empty() && o.command != "run") return (error = "--survivors goes with run only"), false;
    return true;
}

void PrintHash(int64_t tick) {
    std::printf("tick %" PRId64 " hash %016" PRIx64 " draws %" PRIu64 " %" PRIu64 "\n", tick, battle_state_hash(),
                RandDrawCount, KitRandomDrawCount);
}

// The tick being run, for the trace lines told from inside it.
int64_t g_running_tick = 0;
// The tick in which each group last stopped following a player's order:
// its messages of that tick were told while it still followed it.
int64_t g_player_order_ended[MaxGroups] = {};

// The battle's messages, drained as the message panel drains them; shown
// unless quiet. The trace adds, for each message about a group, whether the
// group was carrying out a player's order or its own, where its centre
// stood when it was told and where it was last sent.
void PrintMessages(int64_t tick, bool quiet, bool trace) {
    if (!TheScenario) return;
    QV_Util::String text;
    int32_t subject = -1, priority = 0;
    while (TheScenario->messages.pop_message(text, subject, priority)) {
        if (!quiet)
            std::printf("tick %" PRId64 " message priority %d subject %d: %s\n", tick, priority, subject,
                        text.GetNarrow());
        const full_group* group = trace && subject >= 0 && subject < MaxGroups ? group_table[subject] : nullptr;
        if (group) {
            const bool players = (group->orders.follow_player_orders && group->orders.IsCurrentValid()) ||
                                 g_player_order_ended[subject] == tick;
            std::printf("trace message tick %" PRId64 " group %d %s centre %.2f %.2f destination %.2f %.2f: %s\n",
                        tick, subject, players ? "player" : "own", double(group->centre.x), double(group->centre.z),
                        double(group->destination.x), double(group->destination.z), text.GetNarrow());
        }
    }
}

// A player's order that a group stops following: where the group's centre
// stood and where the order sent it (the group's last destination for an
// order without a point).
void PrintOrderEnd(const full_group& group, const AIGroupOrder& order, const char* why) {
    if (group.index >= 0 && group.index < MaxGroups) g_player_order_ended[group.index] = g_running_tick;
    const bool has_point = order.destination.x != -1.0f || order.destination.z != -1.0f;
    const Vec3 to = has_point ? order.destination : group.destination;
    std::printf("trace order end tick %" PRId64 " group %d kind %d centre %.2f %.2f destination %.2f %.2f: %s\n",
                g_running_tick, group.index, order.kind, double(group.centre.x), double(group.centre.z), double(to.x),
                double(to.z), why);
}

// The end of the battle as an operation has it (its end-of-battle step
// already run when the battle ended); per side its losses of kinds 0-2,
// the awards of kinds 0-5 its men hold and its groups that carry on, then
// the survivors written to the file.
bool EndAsOperation(const std::string& path, bool ended) {
    TheOptions->game_mode = 1;
    if (!ended) QAI::CPlayerManager::EndBattle();
    for (int32_t side = 0; side < 2; ++side) {
        int32_t awards[6] = {};
        const int32_t units = std::clamp<int32_t>(TheScenario->unit_count, 0, MaxUnits);
        for (int32_t i = 0; i < units; ++i)
            if (const soldier* u = unit_table[i]; u && u->side == side && !u->is_vehicle_unit())
                for (int32_t k = 0; k < 6; ++k) awards[k] += u->facts.results[k];
        int32_t carrying_on = 0;
        for (const full_group* g = TheScenario->first_saved_group; g; g = g->next_group)
            carrying_on += g->side == side && g->status == GroupInPlay;
        std::printf("end side %d losses %d %d %d awards %d %d %d %d %d %d groups %d\n", side,
                    TheScenario->count_losses(side, 0), TheScenario->count_losses(side, 1),
                    TheScenario->count_losses(side, 2), awards[0], awards[1], awards[2], awards[3], awards[4],
                    awards[5], carrying_on);
    }
    QV_Util::Archive archive;
    TheScenario->write_survivors(archive);
    return archive.WriteFile(QV_Util::String(path.c_str()));
}

// The log's side file as text; false when it cannot be read.
bool ReadBattleStamp(const std::string& log, std::string& text) {
    char line[128] = {};
    FILE* in = win::FOpen(replay_stamp_path(log), "rb");
    if (!in) return false;
    const size_t got = std::fread(line, 1, sizeof line - 1, in);
    std::fclose(in);
    text.assign(line, got);
    return true;
}

// False with the reason when the log was not recorded on this battle.
bool CheckBattleStamp(const std::string& log, const std::string& script, uint64_t start_hash, std::string& error) {
    const std::string path = replay_stamp_path(log);
    std::string text, battle_line;
    int64_t start_turn = -1;
    if (!ReadBattleStamp(log, text)) {
        error = log + ": " + path + " is missing: the battle the log belongs to is unknown";
        return false;
    }
    if (!read_replay_stamp(text, battle_line, start_turn) || battle_line != replay_stamp(start_hash)) {
        error = log + ": recorded on another battle than " + script + " (another world, seed or forces)";
        return false;
    }
    return true;
}

// What reached a man or a vehicle, and who fired it from how far: a
// casualty burst read from the trace names its weapon, a man run over the
// vehicle.
void PrintHit(const hit_report& r) {
    const soldier* victim = unit_at(r.victim);
    if (!victim) return;
    const soldier* firer = unit_at(r.firer);
    const WeaponRow* row = weapon_table_row(r.weapon);
    // Burning ground is no one's weapon: its line names the fire.
    const bool flame = std::strcmp(r.how, "flame") == 0;
    const char* name = row ? row->text(0) : flame ? "burning ground" : "none";
    static const char* const kOutcomes[] = {"unhurt", "wounded", "incapacitated", "killed"};
    if (victim->is_vehicle_unit())
        std::printf("trace vehicle hit tick %" PRId64 " unit %d group %d side %d at %.1f %.1f location %d facing %d "
                    "pierced %d crew %d result %d",
                    g_running_tick, victim->index, victim->group, victim->side, double(victim->position.x),
                    double(victim->position.z), r.location, r.facing, r.pierced, r.crew_loss, r.result);
    else
        std::printf("trace hit tick %" PRId64 " unit %d group %d side %d at %.1f %.1f %s", g_running_tick,
                    victim->index, victim->group, victim->side, double(victim->position.x),
                    double(victim->position.z), kOutcomes[std::clamp(r.outcome, 0, 3)]);
    if (const vehicle* v = vehicle_at(r.vehicle))
        std::printf(" by %s vehicle %d \"%.*s\"", r.how, r.vehicle, 25, v->type.text(0));
    else
        std::printf(" by %s weapon %d \"%.*s\" ammo %d", r.how, r.weapon, 25, name, r.ammo_type);
    if (firer)
        std::printf(" unit %d group %d side %d range %.1f", firer->index, firer->group, firer->side, double(r.range));
    else
        std::printf(" unit -1");
    if (r.blast_distance >= 0) std::printf(" blast %d radius %d", r.blast_distance, r.area_radius);
    std::printf(" effect %d cover %d", r.effect, r.cover);
    if (const vehicle* v = victim->is_vehicle_unit() ? vehicle_at(victim->own_vehicle) : nullptr)
        std::printf(" vehicle \"%.*s\"", 25, v->type.text(0));
    std::printf("\n");
}

// Each shot's rounds, the range to the target and the target (-1 a point).
void PrintShot(const soldier& firer, int32_t weapon, int32_t rounds) {
    const WeaponRow* row = weapon_table_row(weapon);
    std::printf("trace shot tick %" PRId64 " unit %d group %d side %d weapon %d \"%.*s\" rounds %d range %.1f target %d\n",
                g_running_tick, firer.index, firer.group, firer.side, weapon, 25, row ? row->text(0) : "none", rounds,
                double(firer.fire.distance), firer.fire.target_unit);
}

// The --trace lines: each tick's turn, clock and thinking pass, and every
// order executed.
struct Trace : QV_Net::NetObserver {
    int32_t units = 0, groups = 0;
    void OnEventExecuted(const QV_Net::Event& event) override {
        const auto* order = dynamic_cast<const QV_Net::Order*>(&event);
        if (!order) return;
        std::printf("order executed turn %" PRId64 " player %d class %s stamp %" PRId64 " kind %d\n",
                    TheNetManager->GetCurrentTurn(), order->GetPlayer(), order->GetClassInfo()->GetClassName().GetNarrow(),
                    order->GetTurn(), order->GetMode());
        // Each group it names, with its target, and whether the group now
        // carries it out (in play, following its player's orders, its last
        // slot stamped with the order's turn).
        const order_record r = order->Record();
        static const char* const kClasses[] = {"move", "defend", "attack_location", "attack_group", "support"};
        const auto c = static_cast<size_t>(r.kind);
        for (int32_t n = 0; n < r.selection.GetCount(); ++n) {
            const int32_t i = r.selection.GetAt(n);
            const full_group* g = i >= 0 && i < MaxGroups ? group_table[i] : nullptr;
            const bool taken = g && g->status == GroupInPlay && g->orders.follow_player_orders &&
                               g->orders.IsCurrentValid() && g->orders.count > 0 &&
                               g->orders.slots[g->orders.count - 1].value == static_cast<int32_t>(r.turn);
            std::printf("trace order given tick %" PRId64 " group %d player %d class %s mode %d append %d target %d "
                        "at %.2f %.2f taken %d\n",
                        g_running_tick, i, r.player, c < 5 ? kClasses[c] : "other", r.mode, r.append, r.target_group,
                        double(r.point.x), double(r.point.z), taken ? 1 : 0);
        }
    }
    // A line for each group the tick it leaves play (its status no longer
    // 0) or loses its last fit or wounded man.
    uint8_t out[MaxGroups] = {};
    void GroupsOut(int64_t tick) {
        for (int32_t i = 0; i < MaxGroups; ++i) {
            const full_group* g = group_table[i];
            if (!g || out[i]) continue;
            bool man = false;
            for (const soldier* u = g->first_unit; u && !man; u = u->next_in_group) man = u->health == 1 || u->health == 2;
            if (g->status == GroupInPlay && man) continue;
            out[i] = 1;
            std::printf("trace group out tick %" PRId64 " group %d status %d\n", tick, i, g->status);
        }
    }
    void OnFrameExecuted(int64_t) override {}
    void Line(int64_t turn) {
        const char* pass = units ? "units" : groups ? "groups" : "none";
        std::printf("trace turn %" PRId64 " clock %" PRIu32 " think %s %d\n", turn, GetGameClock(), pass,
                    units ? units : groups);
        units = groups = 0;
    }
};
Trace* g_trace = nullptr;

void CountPass(ThinkingPass pass, int32_t) {
    if (!g_trace) return;
    if (pass == ThinkingPass::Unit) ++g_trace->units;
    if (pass == ThinkingPass::Group) ++g_trace->groups;
}

// The session's first frame carries the host's join seed; the frame after
// it runs what the join queued for the lobby: the data mismatch, when the
// two installations would play different battles.
constexpr int kFileMismatchTextId = 63;

struct JoinWatch : QV_Net::NetObserver {
    bool seeded = false;
    bool mismatch = false;
    int frames_since_seed = 0;
    void OnEventExecuted(const QV_Net::Event& event) override {
        seeded = seeded || dynamic_cast<const QV_Net::SeedRandom*>(&event) != nullptr;
        mismatch = mismatch || dynamic_cast<const QV_Net::EventFileMismatch*>(&event) != nullptr;
    }
    void OnFrameExecuted(int64_t) override { frames_since_seed += seeded; }
    bool Done() const { return mismatch || frames_since_seed >= 2; }
};

bool OpenSession(const Options& o, std::string& error) {
    QV_Net::NetManager& net = *TheNetManager;
    dp_startup();
    const int32_t port = o.host_port ? o.host_port : o.join_port;
    net.GetDpSettings().port = port;
    JoinWatch watch;
    net.SetObserver(&watch);
    bool ok = true;
    if (o.host_port) {
        ok = net.HostSession();
        if (!ok) error = "cannot host on port " + std::to_string(port);
    } else {
        // The client's own first frame, as a machine has before it joins.
        net.Update();
        ok = net.JoinSession(o.join_address.c_str());
        if (!ok) error = "cannot join " + o.join_address + ":" + std::to_string(port);
    }
    // A minute for the other side to come.
    for (int waited = 0; ok && !watch.Done(); ++waited) {
        if (waited > 60000) {
            error = "no session within a minute";
            ok = false;
            break;
        }
        net.Update();
        if (!watch.Done()) usleep(1000);
    }
    net.SetObserver(nullptr);
    if (ok && watch.mismatch) {
        error = QV_Net::StringTableText(kFileMismatchTextId);
        ok = false;
    }
    // Both machines' turns restarted together with the join's phase change,
    // and both have run the same frames since.
    return ok;
}

// The host's last frames may still be on their way, and a client that
// hears of the host's leaving before it reads them has no battle left: the
// host stays until the client has left, half a minute at most.
void StayForTheClient() {
    for (int waited = 0; TheNetManager->IsSessionActive() && waited < 30000; ++waited) {
        dp_process_messages();
        usleep(1000);
    }
}

// The host's last frame may still be on its way, to be sent again if it
// was lost: the host stays until the client has it or has gone, as long
// as the keep-alive would wait for it.
void LetTheLastFrameArrive() {
    for (int waited = 0; waited < 2 * QV_Net::kKeepAliveMs; ++waited) {
        dp_process_messages();
        if (server_unconfirmed_sends() == 0 || server_players().size() < 2) return;
        usleep(1000);
    }
}

int Run(const Options& o) {
    std::string error;
    if (!StartWindowless(o.install, error)) {
        StopWindowless();
        return Fail(error);
    }
    battle_script script;
    if (!read_battle_script(o.script, script, error)) {
        StopWindowless();
        return Fail(error);
    }
    const bool session = o.host_port || !o.join_address.empty();
    // The battle file is named on both command lines: the join compares it
    // with the rest of the files, so that two machines with two versions
    // of it never start.
    if (session && !script.battle_file.empty()) {
        const QV_Util::Ref<QV_GameSystem::Campaign> named(
            QV_GameSystem::Campaign::LoadBattle(QV_Util::String(script.battle_file.c_str()), 0));
        QV_Net::SetJoinScenarioHash(named ? named->GetFileHash() : 0);
    }
    if (session && !OpenSession(o, error)) {
        dp_shutdown();
        StopWindowless();
        return Fail(error);
    }
    ScriptedBattle battle;
    if (session) battle.SetPlayer(o.host_port ? 0 : 1);
    if (o.command == "replay" && !battle.UseReplayLog(o.file, error)) {
        StopWindowless();
        return Fail(error);
    }
    // A log the game saved after the player's start: the battle opens in
    // deployment and starts where that run's did.
    std::string stamp, stamp_battle;
    int64_t start_turn = -1;
    if (o.command == "replay" && ReadBattleStamp(o.file, stamp) && read_replay_stamp(stamp, stamp_battle, start_turn) &&
        start_turn >= 0) {
        battle.SetOpensInDeployment(true);
        battle.SetReplayStartTurn(start_turn);
    }
    if (!battle.Build(script, error, !session)) {
        StopWindowless();
        return Fail(error);
    }
    // A battle file's groups are the players' forces: shown before the run.
    if (!script.battle_file.empty() && o.command != "dump-state")
        for (int32_t g = 0; g < std::min<int32_t>(TheScenario->group_count, MaxGroups); ++g)
            if (const full_group* group = group_table[g])
                std::printf("group %d side %d player %d type %d\n", g, group->side, group->owning_player,
                            group->type_code);
    // What the log's side file names: the built battle before its first tick.
    const uint64_t start_hash = battle_state_hash();
    if (o.command == "replay" && !CheckBattleStamp(o.file, o.script, start_hash, error)) {
        battle.Destroy();
        StopWindowless();
        return Fail(error);
    }
    Trace trace;
    if (o.trace) {
        g_trace = &trace;
        ThinkingTrace = CountPass;
        PlayerOrderEndTrace = PrintOrderEnd;
        UnitHitTrace = PrintHit;
        UnitShotTrace = PrintShot;
        TheNetManager->SetObserver(&trace);
    }
    InGameFlow::Reset();
    const bool dump = o.command == "dump-state";
    // The battle's turns count again from its start (after deployment);
    // the run's ticks go on from the run's start.
    int64_t turn = TheNetManager->GetCurrentTurn();
    int64_t tick = 0;
    bool lost = false, ended = false;
    while (tick < o.ticks) {
        g_running_tick = tick + 1;
        battle.Tick();
        if (session && !lost && !TheNetManager->IsSessionActive()) {
            // The other machine is gone: the host plays on alone, a client
            // has no battle left.
            lost = true;
            std::printf("tick %" PRId64 " %s\n", tick, o.host_port ? "player lost" : "connection lost");
            if (!o.host_port) break;
        }
        const int64_t now = TheNetManager->GetCurrentTurn();
        if (now == turn) {
            // Stalled: the other machine's frame is not here yet.
            usleep(500);
            continue;
        }
        turn = now;
        ++tick;
        if (o.trace) {
            trace.Line(turn);
            trace.GroupsOut(tick);
        }
        // The in-battle screen's watch: its end conditions and the end
        // hand-shake; the run ends where the screen would show the
        // debriefing.
        const bool over = InGameFlow::IsBattleOver();
        const InGameFlow::Step step = InGameFlow::Update(float(TheNetManager->GetMsPerTurn()) / 1000.0f, false);
        if (!dump && !over && InGameFlow::IsBattleOver()) std::printf("tick %" PRId64 " battle over\n", tick);
        // Messages are shown on the local side only: the dump of two
        // machines' sides must compare.
        PrintMessages(tick, dump, o.trace);
        if (step == InGameFlow::Step::Debriefing) {
            ended = true;
            if (!dump) std::printf("tick %" PRId64 " battle ended\n", tick);
            break;
        }
        if (!dump && tick % o.hash_every == 0 && tick < o.ticks) PrintHash(tick);
    }
    if (dump) {
        std::fputs(battle_state_dump().c_str(), stdout);
    } else {
        // The hash the game logs before its windows close.
        PrintHash(tick);
        if (ended) {
            // An operation's battle strikes its weak groups from the forces
            // as it ends.
            if (!o.survivors.empty()) TheOptions->game_mode = 1;
            CloseAndScore(tick);
            PrintDebriefing();
        }
        for (const std::string& line : scripted_battle_casualties()) std::printf("%s\n", line.c_str());
    }
    int survivors_result = 0;
    if (!o.survivors.empty() && !EndAsOperation(o.survivors, ended && !dump))
        survivors_result = Fail(o.survivors + ": cannot be written");
    ThinkingTrace = nullptr;
    PlayerOrderEndTrace = nullptr;
    UnitHitTrace = nullptr;
    UnitShotTrace = nullptr;
    g_trace = nullptr;
    TheNetManager->SetObserver(nullptr);
    int result = lost && !o.host_port ? 1 : survivors_result;
    if (session && o.host_port) StayForTheClient();
    if (o.command == "record" && !save_replay_with_stamp(o.file, start_hash))
        result = Fail(o.file + ": cannot be written");
    // What the replay issued, recorded as the game records its orders.
    if (!o.replay_log.empty() && !TheNetManager->GetReplayLog().Save(QV_Util::String(o.replay_log.c_str())))
        result = Fail(o.replay_log + ": cannot be written");
    battle.Destroy();
    if (session && o.host_port) LetTheLastFrameArrive();
    if (session) dp_shutdown();
    StopWindowless();
    return result;
}

}  // namespace

// The in-battle screen's close at the battle's end: the player manager's
// end of battle scores it; the reason, each side's score and result level.
void CloseAndScore(int64_t tick) {
    InGameFlow::Close();
    int32_t score[2] = {}, level[2] = {};
    for (int32_t side = 0; side < 2; ++side) {
        const int player = QAI::CPlayerManager::FindPlayerBySide(side);
        score[side] = QAI::CPlayerManager::GetBattleScore(player);
        level[side] = QAI::CPlayerManager::GetBattleResult(player);
    }
    std::printf("end tick %" PRId64 " reason %s score %d %d level %d %d\n", tick,
                InGameFlow::EndReasonName(InGameFlow::GetEndReason()), score[0], score[1], level[0], level[1]);
}

// The debriefing's first opening: the books of the battle closed.
void PrintDebriefing() {
    const DebriefingScreen::Result result = DebriefingScreen::CloseBattle();
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    const std::string next =
        !campaign || campaign->IsFinished() ? std::string("finished") : std::string(campaign->GetBattleFileName().GetNarrow());
    std::printf("debrief level %d %d applied %d text \"%s\" next %s\n", result.alliedLevel, result.axisLevel,
                result.applied, result.victoryText.ToUtf8().c_str(), next.c_str());
}

// The files named to the run: one line and false when one cannot be used.
bool CheckFiles(const Options& o) {
    const char* name = "qova-battle";
    if (!tool::CheckInputFile(name, o.script) || !tool::CheckInputFolder(name, o.install)) return false;
    if (!o.survivors.empty() && !tool::CheckOutputFile(name, o.survivors)) return false;
    if (o.command == "record") return tool::CheckOutputFile(name, o.file);
    return o.command != "replay" || tool::CheckInputFile(name, o.file);
}

// The campaign command's line; false with the reason.
bool ParseCampaignArguments(int argc, char** argv, CampaignRunOptions& o, std::string& error) {
    o.install = QOVA_GAME_DIR;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        int64_t n = 0;
        if (a == "--seed" && has_value) {
            if (!Count(argv[++i], 0, 2147483647, o.seed)) return (error = "--seed takes 0 to 2147483647"), false;
        } else if (a == "--local-side" && has_value) {
            if (!Count(argv[++i], 0, 1, n)) return (error = "--local-side takes 0 or 1"), false;
            o.local_side = int32_t(n);
        } else if (a == "--time-limit" && has_value) {
            if (!Count(argv[++i], -1, 2147483647, o.time_limit) || o.time_limit == 0)
                return (error = "--time-limit takes ms of game clock, or -1"), false;
        } else if (a == "--start-turn" && has_value) {
            if (!Count(argv[++i], 1, 100000, o.start_turn)) return (error = "--start-turn takes 1 to 100000"), false;
        } else if (a == "--ticks" && has_value) {
            if (!Count(argv[++i], 1, 100000000, o.ticks)) return (error = "--ticks takes a count"), false;
        } else if (a == "--keep" && has_value) {
            o.keep = tool::Absolute(argv[++i]);
        } else if (!TakeCommon(a, has_value, argv, i, o.install, files, error)) {
            return false;
        }
    }
    if (files.size() != 1) return (error = "wrong number of files"), false;
    o.file = files[0];
    return true;
}

int CampaignCommand(int argc, char** argv) {
    CampaignRunOptions o;
    std::string error;
    if (!ParseCampaignArguments(argc, argv, o, error)) return tool::UsageError("qova-battle", error);
    const char* name = "qova-battle";
    if (!tool::CheckInputFile(name, o.file) || !tool::CheckInputFolder(name, o.install) ||
        (!o.keep.empty() && !tool::CheckOutputFolder(name, o.keep)))
        return tool::kBadInput;
    std::error_code ec;
    if (!o.keep.empty() && !std::filesystem::create_directories(o.keep, ec) && ec)
        return tool::UsageError("qova-battle", o.keep + ": cannot be made");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    win::SetDebugOutputEcho(true);
    return RunCampaign(o);
}

int main(int argc, char** argv) {
    // --verbose, with any command: the game's progress notes (files read,
    // steps begun) on standard error too. Without it only what went wrong.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--verbose") win::SetDebugNoteEcho(true);
        else argv[kept++] = argv[i];
    }
    argc = kept;
    if (argc < 3) return Usage();
    if (std::string(argv[1]) == "campaign") return CampaignCommand(argc, argv);
    Options o;
    o.command = argv[1];
    if (o.command != "run" && o.command != "record" && o.command != "replay" && o.command != "dump-state")
        return Usage();
    std::string error;
    if (!ParseArguments(argc, argv, o, error)) return tool::UsageError("qova-battle", error);
    if (!CheckFiles(o)) return tool::kBadInput;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The game's log, as the game keeps it: its diagnostics on standard error.
    win::SetDebugOutputEcho(true);
    return Run(o);
}
