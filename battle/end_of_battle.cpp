// The end of a battle: prisoners, experience, medals, losses and the
// after-battle copies of the groups that operations and campaigns carry on.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "battle/group_list.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "core/random.h"
#include "simulation/battle_tables.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"

namespace {

// Settles a finished battle through the units themselves: captures are written to surrendered,
// which the experience, loss and copying code then read, so prisoners have to be settled before
// those run. Experience and medals go into the facts of the battle's men. The after-battle copies
// are a separate linked list hanging from first_saved_group; they are tallied in copy_tally
// records, the strong ones are refilled with men of the weak ones, and the weak ones are struck
// from the task-force lists. A promotion made in a copy is also written back to the battle's own
// unit.
constexpr int32_t WoundAward = 5;
constexpr int32_t PromotionGain = 50;
// Searched from the front for the first threshold the survivor quotient reaches, so the values
// must stay in falling order. The last is below any possible quotient, which guarantees that a
// level is found even with no survivors.
constexpr int32_t LevelThresholds[MedalLevels] = {50, 30, 20, 10, 5, 1, -999};

// Tallies: vehicles of the three category sets, then men below rank 5 and
// of rank 5 or above.
enum { V1, V2, V3, M1, M2 };

// The sums are made in 64 bits and pinned here, so an extreme value stops at the int32 limit
// instead of wrapping round.
int32_t clamp_int32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The unit slots the walks cover: up to the unit count, within the table.
int32_t unit_slots(const scenario& battle) { return std::clamp<int32_t>(battle.unit_count, 0, MaxUnits); }

// A prisoner counts as down just like a casualty. The refilling relies on this: setting
// surrendered on a copied man is how he is marked as used up.
bool down(const soldier& u) { return wounded_or_worse(u) || u.surrendered; }
bool is_man(const soldier* u) { return u && !u->is_vehicle_unit(); }

// Every later member of the chain still up and on the field.
void capture_members_after(soldier* unit) {
    for (soldier* m = unit->next_in_group; m; m = m->next_in_group)
        if (not_dead(*m) && !m->withdrawn) m->surrendered = 1;
}

// The group in play nearest the unit, its own left out; null when none is
// nearer than 99,999.
const full_group* nearest_group_in_play(const scenario& battle, const soldier& unit) {
    const full_group* nearest = nullptr;
    // The comparison below is strict, so of two groups equally far away the one with the lower
    // index wins, and a group at exactly 99,999 is not taken.
    int best = 99999;
    const int32_t groups = std::clamp<int32_t>(battle.group_count, 0, MaxGroups);
    for (int32_t i = 0; i < groups; ++i) {
        const full_group* g = group_table[i];
        // Groups of both sides compete. A friendly group that is nearer than any enemy therefore
        // hides the enemy from the caller, which tests the side of the result.
        if (!g || g->status != GroupInPlay || g->index == unit.group) continue;
        const int d = chebyshev_distance_int(g->centre, unit.position);
        if (d < best) best = d, nearest = g;
    }
    return nearest;
}

// n runs from 1 to 4 and is not checked. The gain for skill n is kept in skill_gains[n - 1], so
// the two numberings must stay in step.
int32_t& skill_value(soldier& u, int n) {
    unit_facts& f = u.facts;
    int32_t* values[4] = {&f.skill, &f.marksmanship, &f.skill_11, &f.skill_12};
    return *values[n - 1];
}

// (1000 - value) x g / 1000, truncated toward zero.
int32_t rise(int32_t value, int64_t g) { return clamp_int32((1000 - int64_t{value}) * g / 1000); }

// Weighted tally used to rank men for medals. One V1, two M1 and one M2 give 5 + 2 + 4 = 11.
int64_t medal_score(const soldier& u) {
    const int32_t* t = u.facts.statistics;
    return 5 * int64_t{t[V1]} + 3 * int64_t{t[V2]} + 3 * int64_t{t[V3]} + t[M1] + 4 * int64_t{t[M2]};
}

// One copy's standing among its side's copies.
struct copy_tally {
    full_group* copy = nullptr;
    soldier* leader = nullptr;
    // down and up together make total, vehicle units left out. Code that marks a man as used or
    // replaces one has to keep the three in agreement.
    int32_t total = 0, down = 0, up = 0;
    // strong and complete together choose the role: strong but not complete is refilled, neither
    // of them is a donor. matched marks a weak copy that has already struck a list entry.
    bool strong = false, complete = false, matched = false;
};

void count_men(copy_tally& t) {
    t.leader = t.copy->first_unit;
    // A group with a vehicle has the vehicle unit first in its chain, so its leader is the member
    // after it. The leader stays null for an empty chain or a vehicle unit without members.
    if (t.leader && t.leader->is_vehicle_unit()) t.leader = t.leader->next_in_group;
    for (soldier* m = t.copy->first_unit; m; m = m->next_in_group) {
        if (m->is_vehicle_unit()) continue;
        ++t.total;
        if (down(*m)) ++t.down;
        else ++t.up;
    }
    // A copy without men has no strength to carry on with.
    t.strong = t.total > 0 && int64_t{t.up} * 1000 / t.total >= 500;
    // Complete means there is nothing to exchange: either no man is left to give or no place is
    // left to fill.
    t.complete = t.up == 0 || t.up == t.total;
    // The status of the copy is rewritten, not that of the battle's group. A strong copy returns
    // to play whatever ended its battle, and a weak one does not stay in play.
    if (t.strong) t.copy->status = GroupInPlay;
    else if (t.copy->status == GroupInPlay) t.copy->status = -1;
}

// The active man of the donor copies (neither strong nor complete) of the
// same unit type id; the donor's tally through `from`.
soldier* find_donor(std::vector<copy_tally>& side, int32_t type_id, copy_tally*& from) {
    // Donors are taken in list order and, within a copy, in chain order. The pointer handed back
    // through from points into the vector, so the vector must not grow while it is in use.
    for (copy_tally& d : side) {
        if (d.strong || d.complete) continue;
        for (soldier* m = d.copy->first_unit; m; m = m->next_in_group)
            if (!m->is_vehicle_unit() && !down(*m) && m->facts.unit_code == type_id) {
                from = &d;
                return m;
            }
    }
    return nullptr;
}

// The leader's place goes to the highest-ranked active man after him (the
// first of equals); he rises by the promotion gain, in his copy and in the
// battle. Without one the leader's copy starts a new career.
void replace_leader(copy_tally& t) {
    soldier* leader = t.leader;
    soldier* best = nullptr;
    for (soldier* m = leader->next_in_group; m; m = m->next_in_group)
        if (!m->is_vehicle_unit() && !down(*m) && (!best || m->facts.rank > best->facts.rank)) best = m;
    if (!best) {
        leader->start_new_career();
        return;
    }
    // The leader's soldier object keeps its place in the chain and takes over the other man's
    // record, so no links need changing.
    leader->carry_over_from(best, true);
    // The promoted man's old place becomes a vacancy. The tallies stay right without a change,
    // since the leader is up again and this man is down instead.
    best->surrendered = 1;
    int32_t& sv2 = skill_value(*leader, 2);
    // A carried-over value of 600 rises by 400 x 50 / 1000 = 20 to 620.
    const int32_t gain = rise(sv2, PromotionGain);
    sv2 = clamp_int32(int64_t{sv2} + gain);
    leader->facts.skill_gains[1] = gain;
    // best is a copy, so his index is used to find the man himself in the battle. He gets the same
    // gain as the copy, added to what skill_gains already holds, and the leader's rank as it
    // stands after the carry-over.
    if (soldier* unit = unit_at(best->index)) {
        int32_t& unit_sv2 = skill_value(*unit, 2);
        unit_sv2 = clamp_int32(int64_t{unit_sv2} + gain);
        unit->facts.skill_gains[1] = clamp_int32(int64_t{unit->facts.skill_gains[1]} + gain);
        unit->facts.rank = leader->facts.rank;
    }
}

void refill(copy_tally& t, std::vector<copy_tally>& side) {
    // This has to come before the walk below: promoting a man empties his place, and the walk then
    // fills it like any other.
    if (down(*t.leader)) replace_leader(t);
    for (soldier* m = t.leader->next_in_group; m; m = m->next_in_group) {
        if (m->is_vehicle_unit() || !down(*m)) continue;
        copy_tally* from = nullptr;
        if (soldier* donor = find_donor(side, m->facts.unit_code, from)) {
            m->carry_over_from(donor, false);
            // Marking the donor as surrendered keeps find_donor from returning him again, and the
            // tallies of his copy follow at once. When its last active man goes, that copy becomes
            // complete and stops being a donor.
            donor->surrendered = 1;
            ++from->down;
            --from->up;
            from->complete = from->up <= 0;
        } else {
            // Without a donor of the same type the place is still filled, by a man starting
            // afresh, so a refilled copy does not keep its vacancies.
            m->start_new_career();
        }
        --t.down;
        ++t.up;
        t.complete = t.up >= t.total;
    }
}

// Each entry, last first, is struck by the first weak copy of its group
// type not matched yet.
void strike_weak_groups(std::vector<copy_tally>& side, QAI::GroupList& forces) {
    // Walking backwards keeps the remaining indexes good: Remove may erase the entry, and only
    // entries already visited move down.
    for (int32_t e = forces.GetNumEntries() - 1; e >= 0; --e) {
        if (e >= forces.GetNumEntries()) continue;
        const int32_t type = forces.GetEntry(e).type;
        const int32_t code = GroupTypeTable::GetId(type);
        for (copy_tally& t : side) {
            // The list holds indexes into the group-type table while the copies hold type codes,
            // hence the translation through GetId before comparing.
            if (t.strong || t.matched || t.copy->type_code != code) continue;
            forces.Remove(type);
            // A matched copy is passed over from here on, so one weak group cannot strike two
            // entries.
            t.matched = true;
            break;
        }
    }
}

}  // namespace

void scenario::evaluate_end_of_battle() {
    const int32_t slots = unit_slots(*this);
    // Side 0 is settled completely before side 1. A group of side 0 that surrenders leaves play
    // and no longer counts as the nearest group when side 1 is examined.
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t i = 0; i < slots; ++i) {
            soldier* u = unit_table[i];
            // Men aboard a vehicle are skipped here but can still be captured through the chain of
            // their vehicle unit, since capture_members_after does not ask whether they are
            // aboard.
            if (!u || u->side != side || u->aboard_vehicle || u->withdrawn || u->surrendered) continue;
            const bool vehicle_unit = u->is_vehicle_unit();
            // A dead man is done with, but a vehicle unit that is lost goes on, because living
            // members may follow it in the chain.
            if (!not_dead(*u) && !vehicle_unit) continue;
            if (side == beaten_side) {
                u->surrendered = 1;
                if (vehicle_unit) capture_members_after(u);
                continue;
            }
            if (!vehicle_unit) continue;
            const vehicle* v = vehicle_at(u->own_vehicle);
            // On a side that is not beaten, only a vehicle that is immobilised or destroyed can be
            // taken, and only when the nearest other group in play is an enemy one.
            if (!v || !(v->immobilised || v->destroyed)) continue;
            const full_group* nearest = nearest_group_in_play(*this, *u);
            if (!nearest || nearest->side == side) continue;
            if (full_group* own = group_at(u->group)) own->leave_play(GroupSurrendered, "surrendered");
            u->surrendered = 1;
            capture_members_after(u);
        }
    }
}

void scenario::gain_experience() {
    const int32_t slots = unit_slots(*this);
    for (int32_t i = 0; i < slots; ++i) {
        soldier* u = unit_table[i];
        if (!is_man(u) || !not_dead(*u) || u->surrendered) continue;
        const int32_t* t = u->facts.statistics;
        // With empty tallies g is 50. One vehicle and two men give 10 x 6 + 3 x 2 = 66, and a
        // value of 400 then rises by 600 x 66 / 1000, cut to 39.
        const int64_t g = 10 * (int64_t{t[V1]} + t[V2] + t[V3] + 5) + 3 * (int64_t{t[M1]} + t[M2]);
        // Skill 2 is left out: its gain comes from promotion in replace_leader. Skills 3 and 4
        // learn at half the rate of skill 1.
        for (int n : {1, 3, 4}) {
            int32_t& value = skill_value(*u, n);
            const int32_t gain = rise(value, n == 1 ? g : g / 2);
            value = clamp_int32(int64_t{value} + gain);
            u->facts.skill_gains[n - 1] = gain;
        }
    }
}

bool scenario::award_medals(int32_t side, int32_t result_level, bool human) {
    const int32_t slots = unit_slots(*this);
    int32_t survivors = 0, fallen = 0;
    for (int32_t i = 0; i < slots; ++i) {
        soldier* u = unit_table[i];
        if (!is_man(u) || u->side != side) continue;
        if (wounded_or_worse(*u)) {
            u->record_battle_result(WoundAward);
            ++fallen;
        } else {
            // Survivors are those not wounded or worse, so an unhurt prisoner counts as one.
            ++survivors;
        }
    }
    static constexpr int32_t Divisors[5] = {5, 4, 3, 2, 1};
    // A higher result level divides the survivors by less and so reaches a higher threshold. 23
    // survivors at result level 2 give 23 / 3 = 7, which first reaches the threshold 5 and selects
    // level 4. A result outside 0 to 4 is treated like 0.
    const int32_t divisor = result_level >= 0 && result_level <= 4 ? Divisors[result_level] : 5;
    int32_t level = MedalLevels - 1;
    for (int32_t i = 0; i < MedalLevels; ++i)
        if (survivors / divisor >= LevelThresholds[i]) {
            level = i;
            break;
        }
    // For a human side only the allotment is opened; the medals are then given one by one through
    // set_medal_allotment. Otherwise the picks below hand them out directly, without touching the
    // log.
    if (human) return set_medal_allotment(side, -1, level, true);

    int32_t row[MedalKinds];
    // A working copy, since the kinds are counted down as they are given and the table has to keep
    // its values.
    std::copy(std::begin(MedalLevelRows[level]), std::end(MedalLevelRows[level]), row);
    const int32_t picks = std::min(survivors + fallen, MedalLevelTotals[level]);
    bool picked[MaxUnits] = {};
    for (int32_t p = 0; p < picks; ++p) {
        soldier* winner = nullptr;
        int64_t best = 0;
        for (int32_t i = 0; i < slots; ++i) {
            soldier* u = unit_table[i];
            if (!is_man(u) || u->side != side) continue;
            // The draw is made before the picked test, so each pass uses one random number for
            // each man of the side, whoever has already won. Moving it below the test would change
            // the random sequence. Scores are redrawn on each pass, and the 0 to 9 added can
            // overturn small differences.
            const int64_t score = medal_score(*u) + DrawCrtRand() % 10;
            if (picked[i]) continue;
            if (!winner || score > best) winner = u, best = score;
        }
        if (!winner) break;
        // picked is read by table slot but set by the winner's index, so this relies on a unit's
        // index being its slot in unit_table.
        picked[winner->index] = true;
        for (int32_t kind = 0; kind < MedalKinds; ++kind)
            if (row[kind] > 0) {
                --row[kind];
                winner->record_battle_result(kind);
                break;
            }
    }
    return true;
}

bool scenario::set_medal_allotment(int32_t side, int32_t unit, int32_t n, bool give) {
    if (side < 0 || side >= MedalSides) return false;
    // Unit -1 stands for the allotment as a whole, and n is then a medal level instead of a kind.
    if (unit == -1) return medals.set_level(side, n);
    if (n < 0 || n >= MedalKinds) return false;
    soldier* u = unit_at(unit);
    if (!is_man(u) || u->side != side) return false;
    int32_t& given = medals.given[side];
    int32_t* kinds = medals.log_kind[side];
    int32_t* units = medals.log_unit[side];
    if (give) {
        const bool holds = u->facts.results[n] > 0;
        // When nothing more can be given, the answer is whether the man already has this medal.
        // Giving it again is thus a success that uses nothing up.
        if (given >= medals.limit[side] || medals.left[side][n] <= 0 || given >= MedalLogEntries) return holds;
        if (holds) return true;
        u->record_battle_result(n);
        --medals.left[side][n];
        // given is both the number of log entries and the next free slot. The two log arrays are
        // parallel and must be written and shifted together.
        kinds[given] = n;
        units[given] = unit;
        ++given;
        return true;
    }
    // When as many of the kind are left as the level allots, none has been given, so there is none
    // to take back.
    if (medals.left[side][n] >= MedalLevelRows[medals.level[side]][n] || given == 0) return false;
    for (int32_t e = 0; e < MedalLogEntries; ++e) {
        if (kinds[e] != n || units[e] != unit) continue;
        u->undo_battle_result(n);
        ++medals.left[side][n];
        --given;
        // Closes the gap so that the entries in use stay together at the front, and the freed last
        // slot is marked with -1.
        std::copy(kinds + e + 1, kinds + MedalLogEntries, kinds + e);
        std::copy(units + e + 1, units + MedalLogEntries, units + e);
        kinds[MedalLogEntries - 1] = units[MedalLogEntries - 1] = -1;
        return true;
    }
    return true;
}

int32_t scenario::medals_left(int32_t side, int32_t kind) const { return medals.awards_left(side, kind); }

int32_t scenario::count_losses(int32_t side, int32_t kind) const {
    int32_t losses = 0;
    if (kind == 0) {
        const int32_t slots = unit_slots(*this);
        for (int32_t i = 0; i < slots; ++i) {
            const soldier* u = unit_table[i];
            // A wounded man who is alive and not captured is no loss. Prisoners count only once
            // they have been marked, so the total can grow after evaluate_end_of_battle.
            if (is_man(u) && u->side == side && (!not_dead(*u) || u->surrendered)) ++losses;
        }
        return losses;
    }
    // Kind 1 counts vehicles of armour class 1, kinds 2 and 3 both count class 2, and other kinds
    // give -1 so that they cannot be taken for zero losses.
    if (kind < 1 || kind > 3) return -1;
    const int32_t vehicle_class = kind == 1 ? 1 : 2;
    const int32_t slots = std::clamp<int32_t>(vehicle_count, 0, MaxVehicles);
    for (int32_t i = 0; i < slots; ++i) {
        const vehicle* v = vehicle_table[i];
        if (v && v->side == side && v->armour_class == vehicle_class && (v->destroyed || v->is_out_of_action()))
            ++losses;
    }
    return losses;
}

void scenario::copy_groups_to_task_forces(QAI::GroupList* forces[2]) {
    // A second run starts over rather than doubling the list.
    release_saved_groups(first_saved_group);
    first_saved_group = nullptr;
    full_group** tail = &first_saved_group;
    const int32_t groups = std::clamp<int32_t>(group_count, 0, MaxGroups);
    for (int32_t i = 0; i < groups; ++i) {
        const full_group* g = group_table[i];
        if (!g) continue;
        // The copies are snapshots: what is later recorded on the battle's units does not reach
        // them. Each is held by the reference added here until release_saved_groups lets the list
        // go.
        full_group* copy = new full_group(*g);
        copy->AddRef();
        *tail = copy;
        tail = &copy->next_group;
        soldier** men = &copy->first_unit;
        for (const soldier* m = g->first_unit; m; m = m->next_in_group) {
            soldier* man = new soldier(*m);
            man->AddRef();
            *men = man;
            // The next copy is hung on this man's own link, so the copied chain leads to copies
            // and not back into the battle's soldiers.
            men = &man->next_in_group;
        }
    }
    for (int32_t side = 0; side < 2; ++side) {
        std::vector<copy_tally> copies;
        for (full_group* c = first_saved_group; c; c = c->next_group)
            if (c->side == side) copies.push_back({c});
        // All copies of the side are tallied before any is refilled, because find_donor reads the
        // flags of the whole side.
        for (copy_tally& t : copies) count_men(t);
        for (copy_tally& t : copies)
            if (t.strong && !t.complete && t.leader) refill(t, copies);
        // Striking comes last and uses the strong flags set by the tally. A null array or a null
        // list for a side skips it, and the copies are still made and refilled.
        if (forces && forces[side]) strike_weak_groups(copies, *forces[side]);
    }
}
