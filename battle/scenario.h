#pragma once
// The running battle, `scenario`: exactly one exists while a battle (or the
// scenario-selection map view) is loaded, reached through TheScenario.
//
// It is built on the battle's record (simulation/battle_record.h), which
// owns every group, team, unit, vehicle and weapon-slot record of the
// battle through the slot tables (simulation/battle_tables.h) and keeps
// their counts and creation-ordered chains, the flags the units read, the
// supply and the message log; the scenario adds the battle's own state:
// weather, support, link names, medals and the tick schedule. Allocators
// take the lowest empty slot; every walk follows slot or creation order.
//
// Only the battle's own scenario (made by create_battle_scenario) frees the
// records of the process-wide vehicle table; a scenario the class factory
// makes from a save game or a packet frees only its own fields.
#include <cstdint>
#include <memory>

#include "battle/medal_book.h"
#include "battle/support_fire.h"
#include "battle/tick_schedule.h"
#include "core/object.h"
#include "core/string.h"
#include "environment/geometry.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/side_unit_lists.h"

class ParserClass;
class SightWalkMemo;
class animation_lengths;
class full_group;
class team;
class soldier;
namespace QV_AI {
class SelectList;
}
namespace QV_Util {
class Archive;
}
namespace QAI {
class GroupList;
}
struct order_record;

class scenario : public QV_Util::Object, public battle_record {
    QV_DECLARE_FACTORY_CLASS(scenario)

public:
    scenario();
    ~scenario() override;

    // Archive form after the object part: int32 archive word (written 0),
    // int32 group count. A group count outside 0-280 fails the archive.
    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    // The marker list from the unit list: visible units that are not
    // mounted men, largest camera distance first, equal ones in unit order.
    void build_marker_list();
    // The side's unit list (side 0 or 1; others do nothing), in unit order.
    void build_side_unit_list(int32_t side);
    // The nearest live man nearer than r, or the nearest vehicle unit nearer
    // than 2r when it is no farther than that man (planar Chebyshev
    // distance); null when neither.
    soldier* unit_near_point(const Vec3& point, float r) const;
    // unit_near_point with r = (distance from the point to the camera) / 50 + 1.
    soldier* unit_near_camera(const Vec3& point) const;

    // The local side's groups in play caught by the box between two ground
    // corners (any order, edges inside): infantry by a fit or wounded man
    // still in the fight, others by their centre. Without `replace`, groups
    // already selected are passed over; with it the selection is emptied
    // first. Caught groups are added in slot order; false (selection left
    // alone) when none is caught.
    bool select_units_in_box(const Vec3& corner_a, const Vec3& corner_b, QV_AI::SelectList& selection,
                             int32_t replace);
    // The battle start (run by create_battle): forces, grids, camera, clock
    // and flags.
    void start_battle();
    // Switches; each returns true. stop acts once; unpause never revives a
    // stopped battle.
    bool begin();
    bool stop();
    bool pause();
    bool unpause();
    // Every team at its stored position, or (50 + 50 slot, 50 + 50 slot)
    // when it has none, on the ground and formed up; run when the battle
    // starts.
    void place_teams();
    // Visibility of every group from this pass's spotting.
    void update_group_status();
    // The battle's time-budgeted thinking step, last of the tick
    // (battle/thinking_budget.h): nothing thinks while the AI switch is 0
    // or the tick's step is under 1 ms.
    void update_ai(uint8_t ai_switch, int32_t step_ms);
    // Marks the first side without a fit or wounded man still in the fight
    // (not captured, not withdrawn, in a group that is not routed) as
    // beaten; once set, the flag and side stay. Returns the flag.
    bool check_side_beaten();
    // No group of the battle belongs to the side (emptied slots aside).
    bool side_holds_no_group(int32_t side) const;
    // The end of a battle (battle/end_of_battle.cpp), run in this order by
    // the player manager. Prisoners: the beaten side's men, and abandoned
    // vehicles whose nearest group in play is the enemy's.
    void evaluate_end_of_battle();
    // Career gains of every man still up and free.
    void gain_experience();
    // Operations and campaigns: every group copied with its men into the
    // after-battle list; strong copies (half their men or more up) carry
    // on refilled, weak ones strike one group of their type from their
    // side's force list. forces[s] is side s's player's force list, null
    // when no player has the side.
    void copy_groups_to_task_forces(QAI::GroupList* forces[2]);
    // The wound awards of the side, then its allotment by the survivors and
    // the result level 0-4: a human player's to hand out (the result of
    // set_medal_allotment), a computer's handed out by score at once (true).
    bool award_medals(int32_t side, int32_t result_level, bool human);
    // Side 0-3. Unit -1: the side's allotment for level n (false, and level
    // 6, for a level outside 0-6). Otherwise gives (or takes back) an award
    // of kind n to the man of that slot within the side's allotment.
    // Slots come from the other machine too: a slot outside the table, an
    // empty one or a vehicle unit is refused before anything is read.
    bool set_medal_allotment(int32_t side, int32_t unit, int32_t n, bool give);
    int32_t medals_left(int32_t side, int32_t kind) const;
    // Kind 0: the side's men whose health is not 1-3 or who are captured;
    // 1: its vehicles of armour class 1 destroyed or out of action; 2 and
    // 3: those of armour class 2; -1 for another kind.
    int32_t count_losses(int32_t side, int32_t kind) const;
    // Adds a scenario record carrying the number of copies with status 0,
    // then each such copy and its men (vehicle units left out). False when
    // a man written is down or captured, or a copy's men differ in number
    // from its record; the first such copy's index is logged.
    bool write_survivors(QV_Util::Archive& archive) const;
    // The copy of this group slot in the after-battle list; null when none.
    full_group* find_saved_group(int32_t group_index) const;
    // Support fire (battle/support_fire.cpp). Lands every queued entry that
    // is due, in due-time order: a round on the unit nearest its point, a
    // message as a battle event that alerts the men near its point, a
    // sound at its point.
    void process_support_fire();
    // A player's support order, once the battle has started: smoke marks
    // the target, one call of the player's first kind of the family is
    // used, and the call's message, sound and rounds are queued. False
    // without effect for a player with none left, an invalid player or
    // side, or a target outside the battlefield; false after the call is
    // used when no weapon row of the kind exists or an entry was refused.
    bool request_artillery_support(const order_record& order);
    bool request_air_support(const order_record& order);
    bool request_naval_support(const order_record& order);
    // Whether the player (0 to the player count - 1) still has artillery,
    // air or naval support to call.
    bool has_artillery(int32_t player) const;
    bool has_air_support(int32_t player) const;
    bool has_naval_support(int32_t player) const;
    // The first of kinds 0-3 (5-8) whose count is above 0, kind 4 when its
    // count is at least 1; -1 for none or an invalid player.
    int32_t artillery_kind(int32_t player) const;
    int32_t air_support_kind(int32_t player) const;
    int32_t naval_support_kind(int32_t player) const;
    // The count, -1 for an invalid player or a kind outside 0-8.
    int32_t support_count(int32_t player, int32_t kind) const;
    // One call fewer; nothing for an invalid player or kind, or (the three
    // forms) when the family's kind query gives -1.
    void use_support(int32_t player, int32_t kind);
    void use_artillery(int32_t player);
    void use_air_support(int32_t player);
    void use_naval_support(int32_t player);
    // One entry: a round (code below 0) needs a point on the battlefield, a
    // weapon row and an ammunition type of -1 or more; a message or sound
    // (code 0 or more) a side of -1 to 1. False when refused.
    bool queue_support_fire(const Vec3& point, int32_t delay, int32_t weapon, int32_t ammo_type, int32_t side,
                            int32_t message_code);
    // A battle made in memory: each player's counts from the row of its side.
    void set_support_counts_by_side(const int32_t (&counts)[2][SupportKinds]);

    // The battle file's own sections, from its parsed file
    // (battle/scenario_sections.cpp). Support: each player's nine counts
    // from the section of its side, "SUPPORT_LIST_0" or "SUPPORT_LIST_1",
    // 0 for a missing key or one below 0; true. Miscellaneous: supply 1 for
    // both players first; false when the parser holds no file; then
    // "SUPPLY_STATUS", the per-player "SUPPLY_STATUS_<i>" and "WEATHER",
    // whose codes 0-5 make that weather's sight cost the active one.
    // Links: the five "SCENARIO_<k>" names of "LINKS", empty when missing;
    // true.
    bool read_support_section(ParserClass& parser);
    bool read_misc_section(ParserClass& parser);
    bool read_links_section(ParserClass& parser);
    // A newly focused unit starts the cycling afresh: the first of the
    // three cycling cursors that is not -2 becomes -1.
    void reset_unit_cycling();

    // Display only: keyboard cycling, the in-battle interface's alone (its
    // unit keys, and the order plotting's control level); no step of the
    // battle decides by it, and the state list leaves it out. Cursors -2 while another level
    // is active, -1 cleared; level 0 units, 1 teams, 2 groups.
    int32_t cycle_unit = 0;
    int32_t cycle_team = 0;
    int32_t cycle_group = 0;
    int32_t cycle_level = 0;
    int32_t archive_word = -1;
    int32_t side_count = -1;
    int32_t reserved[2] = {-1, -1};
    bool side_beaten = false;
    int32_t beaten_side = -1;
    int32_t weather = 0;  // 0-5
    AISupportFireQueueC support_fire;
    int32_t support_counts[2][SupportKinds] = {};  // by player index
    QV_Util::String link_names[5];
    // The tick's and the thinking step's timers and cursors.
    tick_schedule schedule;
    medal_book medals;
    // Set on the battle's own scenario (create_battle_scenario): it frees
    // the records of the vehicle table.
    bool owns_battle_tables = false;
    // The battle's kept sight walks and animation file lengths,
    // SightWalks and AnimationLengths while it runs. Memos of what the
    // battle reads, not state of their own: the hash leaves them out.
    std::unique_ptr<SightWalkMemo> sight_walks_;
    std::unique_ptr<animation_lengths> animation_lengths_;
};

QV_REGISTER_CLASS(scenario)

// Null while no battle runs; holds one reference. TheBattleRecord is its
// record: both change together, through create_battle_scenario,
// release_battle_scenario or use_scenario.
extern scenario* TheScenario;
// Makes battle (null for none) TheScenario and its record TheBattleRecord,
// references left alone: for a battle whose lifetime the caller keeps.
void use_scenario(scenario* battle);

// The battle start: every unit outside a vehicle in the crouched stance
// with the rest animation requested, then the teams placed.
void StartSoldierAnimations();

// Battle creation: a new scenario becomes TheScenario, taking its reference;
// the previous one loses it. The line of fire reads its eye heights.
scenario* create_battle_scenario();
// Teardown: TheScenario becomes null and drops its reference; the line of
// fire has no eye heights.
void release_battle_scenario();

// After-battle lists (battle/survivors.cpp). A list is chained through
// next_group, each copy's men through next_in_group; it holds one
// reference to each copy and man.
// The survivors a save file holds, read with the save game's classes
// (battle/save_game.h); null when the file does not read or holds no
// scenario record.
full_group* read_survivors_file(const QV_Util::String& path);
// The groups after the archive's first scenario record, up to its group
// count, each with the soldiers that follow it, up to its recorded number
// of men; other objects are skipped. Null without a scenario record.
full_group* read_survivors(const QV_Util::Archive& archive);
// Takes the first copy with this group type code out of the list.
full_group* unlink_group_by_type(full_group*& head, int32_t type_code);
// Releases every copy of the list and every man of their chains.
void release_saved_groups(full_group* first);

// Empties the five slot tables without freeing anything; battle set-up
// calls it before it builds the forces.
void clear_battle_tables();
