// Units' morale (the ten-second test and its leadership bonus) and careers
// (rank class, rolled skills, carrying a career over, battle results).
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "battle/options.h"
#include "battlefield/data_base.h"
#include "core/random.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"

namespace {

// Rates a unit's nerve and builds its career, both resting on facts.experience. morale_check
// weighs the morale value, leadership, group class, danger and chance, and set_morale_state then
// derives a new morale value and fire delay from the state reached. A career begins in
// carry_over_from, which copies a fit predecessor or falls back to start_new_career and its skill
// roll. Battle results later change experience in the live unit and its saved copy alike.
constexpr int32_t MoraleFactor[MoraleStates] = {1100, 1050, 1000, 1000, 900, 800, 700};  // per mille of experience
constexpr int32_t FireDelayMultiplier[MoraleStates] = {900, 950, 1000, 1100, 1200, 1400, 1800};
constexpr int32_t ImproveChance[MoraleStates] = {0, 5, 10, 100, 100, 50, 50};  // per mille
constexpr int32_t MoraleCheckMs = 10000;

constexpr int32_t Ranks = 8;
constexpr int32_t LeadershipRange[Ranks] = {0, 10, 20, 30, 40, 50, 60, 70};
constexpr int32_t LeadershipBonus[Ranks] = {0, 100, 150, 200, 250, 300, 350, 400};

// Group type positions: the quality class (0-3) and the experience class (0-5).
constexpr int QualityClassPosition = 20;
constexpr int ExperienceClassPosition = 16;
constexpr int32_t GroupClassFactor[4] = {500, 750, 1000, 1500};
constexpr int32_t CareerAdjustment[6] = {-100, -50, 0, 25, 50, 75};

constexpr int32_t ResultGain[5] = {100, 70, 50, 30, 20};
constexpr int32_t Results = 6;

// The template's skill, experience and five further skills.
constexpr int FirstTemplateSkill = 8;

// Callers compute in 64 bits and saturate here, so an extreme value stops at the int32 limit
// instead of overflowing.
int32_t clamp_to_int32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

const full_group* group_of(const soldier& unit) {
    return group_at(unit.group);
}

// A value of the unit's group type, -1 without a group or type.
int32_t group_type_value(const soldier& unit, int position) {
    const full_group* g = group_of(unit);
    if (!g || !Group_data_base || g->type_row < 0 || g->type_row >= Group_data_base->count) return -1;
    return Group_data_base->rows[g->type_row][position];
}

// Unknown classes count as the middle class: the factor changes nothing.
int32_t group_class_factor(const soldier& unit) {
    const int32_t c = group_type_value(unit, QualityClassPosition);
    return c >= 0 && c <= 3 ? GroupClassFactor[c] : 1000;
}

int32_t career_adjustment(const soldier& unit) {
    const int32_t c = group_type_value(unit, ExperienceClassPosition);
    return c >= 0 && c <= 5 ? CareerAdjustment[c] : 0;
}


// The seven career values in the order they are rolled.
std::array<int32_t*, 7> career_values(unit_facts& f) {
    // The pointers reach into f and live only as long as it does. Their order must match template
    // columns 8 to 14 and the k tests in roll_career_skills.
    return {&f.skill,    &f.experience,         &f.marksmanship,   &f.skill_11,
            &f.skill_12, &f.close_combat_skill, &f.weapon_handling};
}

// The saved copy of the unit in the after-battle roster, null none.
soldier* saved_copy(const soldier& unit) {
    return TheBattleRecord ? TheBattleRecord->find_saved_unit(unit.index) : nullptr;
}

}  // namespace

// An unknown state is refused before anything changes. The state is kept both in the orders and in
// morale_state, and the derived values are refreshed with it: experience 600 in state 4 gives 900
// * 600 / 1000 = 540.
bool soldier::set_morale_state(int32_t state) {
    if (!known_morale(state)) return false;
    orders.morale.previous_state = orders.morale.state;
    orders.morale.state = state;
    morale_state = state;
    morale_value = clamp_to_int32(int64_t{MoraleFactor[state]} * facts.experience / 1000);
    morale_multiplier = FireDelayMultiplier[state];
    return true;
}

bool soldier::morale_check() {
    const full_group* g = group_of(*this);
    const bool shaken_group = g && g->orders.morale.state != group_morale::Steady && g->orders.morale.state != group_morale::Broken;
    if (shaken_group) {
        // The men of a group past breaking follow the group; only the fallen
        // are marked.
        if (!fit_or_wounded(*this) && vehicle_kind == 0) morale_state = WorstMorale;
    } else if (fit_or_wounded(*this) && !is_vehicle_unit()) {
        if (surrendered) {
            // The test keeps repeated checks from overwriting previous_state with WorstMorale.
            if (morale_state != WorstMorale) set_morale_state(WorstMorale);
        } else if (!(TheOptions && TheOptions->no_morale) && !(TheBattleRecord && TheBattleRecord->basic_training)) {
            const int32_t lead = leadership_bonus();
            int64_t base = morale_value;
            // Morale value 600 with a bonus of 200 gives 1200 * 600 / 1000 = 720. Group class 3
            // then raises that to 1080, class 0 lowers it to 360.
            if (lead != 0) base = (int64_t{lead} + 1000) * morale_value / 1000;
            base = base * group_class_factor(*this) / 1000;
            // Separate statements fix the order of the two draws. Their difference later adds -199
            // to 199 to the score.
            const int32_t r1 = DrawCrtRand();
            const int32_t r2 = DrawCrtRand();
            const int64_t score = base - cell_danger + r2 % 200 - r1 % 200;

            int32_t s = morale_state;
            // Higher states are worse. A negative score costs one step and a score above half the
            // morale value earns a try at improving; with morale value 600, scores from 0 to 300
            // leave the state alone.
            if (score < 0) {
                s = known_morale(s + 1) ? s + 1 : WorstMorale;
            } else if (score > morale_value / 2) {
                const int32_t r = DrawCrtRand();
                // On foot in state 3 the unit improves when the draw's remainder is below 100; a
                // crewman in state 1 has 5 / 2 = 2. State 0 has chance 0, having nothing better to
                // reach.
                int32_t chance = known_morale(morale_state) ? ImproveChance[morale_state] : 0;
                // Crews hold steadier and take longer to come round.
                if (aboard_vehicle == 1 && morale_state <= 2) chance /= 2;
                if (r % 1000 < chance) s = known_morale(s - 1) ? s - 1 : 0;
            }
            if (s != morale_state) set_morale_state(s);
        }
    }
    // The timer restarts on every path, also for units that were not tested.
    orders.morale.check_interval = MoraleCheckMs;
    orders.morale.check_watch.Start();
    return true;
}

// The highest rank whose own range covers this unit decides; bonuses do not add up. A rank 3 unit
// 25 away gives 200, while a rank 4 unit 45 away is ignored because its range is 40.
int32_t soldier::leadership_bonus() const {
    if (!TheBattleRecord) return 0;
    int32_t best_rank = 0;
    int32_t bonus = 0;
    const int32_t count = std::min(TheBattleRecord->unit_count, static_cast<int32_t>(MaxUnits));
    for (int32_t i = 0; i < count; ++i) {
        const soldier* u = unit_table[i];
        if (!u || !fit_or_wounded(*u) || u->is_vehicle_unit() || u->side != side) continue;
        const int32_t rank = u->facts.rank;
        // Ranks past the table lead nobody.
        if (rank <= best_rank || rank >= Ranks) continue;
        if (chebyshev_distance(position, u->position) <= static_cast<float>(LeadershipRange[rank])) {
            best_rank = rank;
            bonus = LeadershipBonus[rank];
        }
    }
    return bonus;
}

// Ranks 7 and up get class 4 on foot or aboard; ranks 5 and 6 get 1 on foot and 5 aboard, lower
// ranks 0 and 2.
void soldier::update_rank_class() {
    if (is_vehicle_unit()) {
        facts.rank = 0;
        facts.rank_class = -1;
        return;
    }
    const bool senior = facts.rank == 5 || facts.rank == 6;
    if (facts.rank >= 7) facts.rank_class = 4;
    else if (aboard_vehicle != 0) facts.rank_class = senior ? 5 : 2;
    else facts.rank_class = senior ? 1 : 0;
}

// Starts from the unit class's template, or from the values already there when no row matches.
// Experience 500 at rank 3 with a random term of -40 and experience class 4 becomes 500 + 60 - 40
// + 50 = 570. facts.rank must be set beforehand.
void soldier::roll_career_skills() {
    const int32_t r20 = facts.rank * 20;
    const int32_t b = career_adjustment(*this);
    const std::array<int32_t*, 7> values = career_values(facts);
    const int32_t c = facts.unit_class;
    // Only filled rows of the table hold a template.
    if (Unit_data_base && c >= 0 && c < Unit_data_base->count) {
        const FactsTemplate& t = Unit_data_base->facts[c];
        for (int k = 0; k < 7; ++k) *values[k] = t[FirstTemplateSkill + k];
        morale_value = facts.experience;
    }
    if (TheOptions && TheOptions->fixed_qualities) return;
    for (int k = 0; k < 7; ++k) {
        int32_t term = DrawCrtRand() % 150;
        if (DrawCrtRand() % 2 == 0) term = -term;
        // Experience, marksmanship, skill 11 and weapon handling follow the group's class.
        const bool adjusted = k == 1 || k == 2 || k == 3 || k == 6;
        *values[k] = clamp_to_int32(int64_t{*values[k]} + r20 + term + (adjusted ? b : 0));
    }
    morale_value = facts.experience;
}

// Only an unwounded man who has not surrendered hands on his career; null, a vehicle or anyone
// else leads to a new one. With keep_rank the unit keeps the rank it already has.
void soldier::carry_over_from(const soldier* earlier, bool keep_rank) {
    const bool fit_and_free = earlier && !earlier->is_vehicle_unit() && !wounded_or_worse(*earlier) &&
                              !earlier->surrendered;
    if (!fit_and_free) {
        start_new_career();
        return;
    }
    std::memcpy(facts.name, earlier->facts.name, sizeof facts.name);
    facts.name[sizeof facts.name - 1] = 0;
    if (!keep_rank) facts.rank = earlier->facts.rank;
    // career_values needs facts it may write to, so the const source is copied; the from pointers
    // refer to this local.
    unit_facts from_facts = earlier->facts;
    const std::array<int32_t*, 7> to = career_values(facts);
    const std::array<int32_t*, 7> from = career_values(from_facts);
    for (int k = 0; k < 7; ++k) *to[k] = *from[k];
    std::copy(std::begin(earlier->facts.statistics), std::end(earlier->facts.statistics), facts.statistics);
    std::copy(std::begin(earlier->facts.results), std::end(earlier->facts.results), facts.results);
    health = HealthFit;
    surrendered = 0;
}

// The rank is left alone and feeds the skill roll. facts.name is zeroed before the copy so that no
// tail of a longer old name remains.
void soldier::start_new_career() {
    archive_format = 0;
    char name[SoldierNameChars + 1] = {};
    pick_soldier_name(nation, name);
    unit_record.set_text(0, name, SoldierNameChars);
    std::memset(facts.name, 0, sizeof facts.name);
    std::memcpy(facts.name, name, strnlen(name, SoldierNameChars));
    roll_career_skills();
    std::fill(std::begin(facts.statistics), std::end(facts.statistics), 0);
    std::fill(std::begin(facts.results), std::end(facts.results), 0);
    health = HealthFit;
    surrendered = 0;
}

// The gain shrinks as experience nears 1000 and turns negative beyond it: result 0 gives 100 * 600
// / 1000 = 60 at experience 400 and -20 at 1200. The saved copy takes the same gain, not one
// worked out from its own experience.
void soldier::record_battle_result(int32_t n) {
    if (n < 0 || n >= Results) return;
    soldier* copy = saved_copy(*this);
    ++facts.results[n];
    if (copy) ++copy->facts.results[n];
    if (n >= 5) return;
    const int32_t gain = clamp_to_int32(int64_t{ResultGain[n]} * (1000 - int64_t{facts.experience}) / 1000);
    facts.last_gain = gain;
    facts.experience = clamp_to_int32(int64_t{facts.experience} + gain);
    if (copy) {
        copy->facts.last_gain = gain;
        copy->facts.experience = clamp_to_int32(int64_t{copy->facts.experience} + gain);
    }
}

// last_gain remembers a single gain, so this must follow the matching record_battle_result, with
// the same n, before another result is recorded. A gain of 60 becomes -60 and is added to
// experience.
void soldier::undo_battle_result(int32_t n) {
    if (n < 0 || n >= Results) return;
    soldier* copy = saved_copy(*this);
    --facts.results[n];
    if (copy) --copy->facts.results[n];
    if (n >= 5) return;
    facts.last_gain = -facts.last_gain;
    facts.experience = clamp_to_int32(int64_t{facts.experience} + facts.last_gain);
    if (copy) {
        copy->facts.last_gain = facts.last_gain;
        copy->facts.experience = clamp_to_int32(int64_t{copy->facts.experience} + facts.last_gain);
    }
}
