// How a unit starts a move, keeps a stance its ground allows, and ends its
// part in the fight.
#include "core/random.h"
#include "core/angles.h"
#include "simulation/anim_rows.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"

namespace {

constexpr int32_t LowGroundElement = 17;


vehicle* own_vehicle_of(const soldier& u) {
    return vehicle_at(u.own_vehicle);
}

// A unit outside any group counts as not engaged, so start_move gives it the plain rest.
bool group_engaged(const soldier& u) {
    const full_group* g = group_at(u.group);
    return g && g->engaged;
}

// Clears the queue, the pending states and the path, and stays where the
// unit stands with the given heading.
void stop_where_standing(soldier& u, float heading) {
    u.clear_actions();
    u.clear_pending_states();
    u.release_path();
    u.move_to(u.position, heading);
}

}  // namespace

// No step is walked here: the unit gets its stance, a cell near the point and two queued actions,
// a rest and then the move after its wait. Pace 0 maps to stance 2, pace 1 to stance 1 and
// anything else to stance 0.
void soldier::start_move(const Vec3& point, int32_t pace, int32_t random_range, int32_t base_delay) {
    anim.speed_ramp = 1.0f;
    anim.ramp_limit = 1.0f;
    // Lowered before the stance is picked, so a heavy weapon at pace 2 gets stance 1 instead of 0.
    if (pace == 2 && heavy_weapon_class(anim_class)) pace = 1;
    anim.set_stance(*this, pace == 0 ? 2 : pace == 1 ? 1 : 0);
    if (is_vehicle_unit()) {
        cover_radius = 5;
        if (vehicle* v = own_vehicle_of(*this)) v->pace_value = pace == 0 ? 5 : pace == 1 ? 4 : 3;
    } else {
        cover_radius = team_is_armed() ? 5 : 7;
    }
    Vec3 destination = point;
    choose_cover_cell(destination, cover_radius, facing, anim.stance, CoverOwnBank);
    release_path();
    place_at(destination);
    fire.firing = 0;
    queue_action(group_engaged(*this) ? UNIT_ACT_REST_AIM : UNIT_ACT_REST, -1, 0, 0);
    // With a base of 500 and a range of 200 the wait is 500 plus a remainder below 200. A range of
    // zero skips the draw, which also avoids dividing by zero.
    const int32_t wait = random_range > 0 ? base_delay + DrawCrtRand() % random_range : base_delay;
    queue_action(UNIT_ACT_MOVE_AVG, -1, wait, 0);
}

void soldier::adjust_stance_for_cell() {
    if (is_vehicle_unit()) return;
    if (cell_element == LowGroundElement) anim.set_stance(*this, 1);
}

void soldier::start_bail_out() {
    // A repeated call while the bail-out runs must not clear the queue and start it again.
    if (vehicle_kind == 1 || action == UNIT_ACT_BAIL_OUT) return;
    if (vehicle* v = own_vehicle_of(*this)) v->knocked_out_row = anim_set_base() + 28;
    stop_where_standing(*this, facing);
    queue_action(UNIT_ACT_BAIL_OUT, -1, 0, 0);
}

void soldier::on_vehicle_immobilised() {
    if (vehicle_kind != 1) {
        if (action == UNIT_ACT_IMMOBILISED) return;
        if (vehicle* v = own_vehicle_of(*this)) v->immobilised_row = anim_set_base() + 27;
        stop_where_standing(*this, facing);
        queue_action(UNIT_ACT_IMMOBILISED, -1, 0, 0);
        // A move it was on ends here, short of its place.
        if (orders.arrived == Arrival::None) {
            waypoint_index = waypoint_count = 0;
            on_path_finished();
        }
        return;
    }
    if (action == UNIT_ACT_TURN) {
        clear_actions();
        clear_pending_states();
        release_path();
        // The target becomes the heading already held, so nothing of the broken-off turn is left
        // to do.
        turn_heading = facing;
        queue_action(UNIT_ACT_REST, -91, 0, 0);
    } else if (move_action(action)) {
        TheMovementGrid.release_reserved_cells(reserved_cell, *this);
        place_at(reserved_position);
    }
}

void soldier::surrender() {
    // Set before the early returns, so units that play no surrender are marked too.
    surrendered = 1;
    if (aboard_vehicle != 0 || vehicle_kind == 1) return;
    if (vehicle_kind == 2) start_bail_out();
    // An incapacitated unit passes whatever its action is; others stop here when dead, dying or
    // already surrendering.
    if (health != HealthIncapacitated && (action == UNIT_ACT_DEATH || action == UNIT_ACT_SURRENDER || health == HealthDead)) return;
    stop_where_standing(*this, facing);
    TheMovementGrid.release_reserved_cells(reserved_cell, *this);
    TheMovementGrid.clear_occupied_cells(cell, *this);
    queue_action(UNIT_ACT_SURRENDER, -1, 0, 0);
    morale_state = WorstMorale;
    speed = 0;
}

void soldier::die() {
    if (aboard_vehicle == 0 && (health == HealthIncapacitated || (action != UNIT_ACT_DEATH && health != HealthDead))) {
        float heading = facing;
        if (vehicle_kind == 0) {
            // The remainder runs from 0 to 19, so the body turns by at most 0.19 pi, about 34
            // degrees; 10 gives 18 degrees. The second draw picks the side.
            const float turn = static_cast<float>(DrawKitRand() % 20) * 0.01f * Pi;
            heading += (DrawKitRand() & 1) ? -turn : turn;
        }
        const bool incapacitated = health == HealthIncapacitated;
        stop_where_standing(*this, heading);
        if (!incapacitated) queue_action(UNIT_ACT_DEATH, -1, 0, 0);
        speed = 0;
    }
    // Written last, because the tests above need the health from before the death.
    health = HealthDead;
    ++deaths;
}
