// The action runner, turning toward a point and facing the target.
#include "simulation/unit_actions.h"

#include <cmath>
#include <cstring>

#include "core/angles.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/idle_routines.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"

float TurnAnimDurations[3] = {1.0f, 1.0f, 1.0f};

namespace {

constexpr int32_t TurnRatePosition = 29;  // vehicle type: degrees per second
constexpr int32_t HandToHandSound = 801;
constexpr int32_t TakeAllAtOnceMode = 21;  // a class-9 unit turns by animation in this mode
constexpr int32_t AttackerMode = 100;      // turning toward the attacker: mount 4 aims instead
constexpr int32_t Mount4 = 4;

bool is_timed_request(const unit_action& a) { return a.type == -1 && a.value != -1; }

bool turns_at_once(int32_t anim_class) {
    return anim_class == 5 || anim_class == 7 || (anim_class >= 11 && anim_class <= 19);
}

vehicle* vehicle_of(const soldier& u) {
    const int32_t k = u.own_vehicle >= 0 ? u.own_vehicle : u.team_vehicle;
    return vehicle_at(k);
}

int32_t heading_bits(float heading) {
    int32_t bits;
    std::memcpy(&bits, &heading, sizeof bits);
    return bits;
}

float bits_heading(int32_t bits) {
    float heading;
    std::memcpy(&heading, &bits, sizeof heading);
    return heading;
}

}  // namespace

action_requests default_action_requests() {
    action_requests r;
    r.move_to = [](soldier& u, const Vec3& p, float heading) { u.move_to(p, heading); };
    r.teleport_to = [](soldier& u, const Vec3& p) { u.teleport_to(p); };
    r.place_at = [](soldier& u, const Vec3& p) { u.place_at(p); };
    r.plan_move = [](soldier& u, const Vec3& from, const Vec3& to) { u.plan_move(from, to); };
    r.first_path_point = [](const soldier& u, Vec3& p) { return u.first_path_point(p); };
    r.end_leg_where_standing = [](soldier& u) { u.end_leg_where_standing(); };
    r.choose_cover_cell = [](soldier& u, Vec3& p, int32_t radius, float heading, int32_t stance_class,
                             int32_t flags) { return u.choose_cover_cell(p, radius, heading, stance_class, flags); };
    return r;
}

action_requests ActionRequests = default_action_requests();

// A man firing at a man who stands still asks for the same bearing every
// tick. The heading depends on the offset's x and z alone, so the last
// answers are kept by their exact bits: a pure cache, never another result.
float heading_between(const Vec3& from, const Vec3& to) {
    const Vec3 v = to - from;
    uint32_t x, z;
    std::memcpy(&x, &v.x, sizeof x);
    std::memcpy(&z, &v.z, sizeof z);
    const uint64_t key = uint64_t(x) << 32 | z;
    struct known_heading {
        uint64_t key = 0;  // 0: the offset (0, 0), whose heading is 0
        float heading = 0.0f;
    };
    constexpr uint32_t kSlots = 256;
    thread_local known_heading known[kSlots];
    known_heading& k = known[uint32_t((key * 0x9E3779B97F4A7C15ull) >> 56) & (kSlots - 1)];
    if (k.key != key) k = {key, VectorHeading(v)};
    return k.heading;
}

Vec3 path_facing_point(const soldier& u, const Vec3& path_point) {
    if (u.move_direction != -1) return path_point;
    return u.position * 2.0f - path_point;
}

void soldier::run_actions(int32_t step_ms) {
    if (aboard_vehicle == 1) return;
    step_pending_states(step_ms);

    unit_action& head = actions[0];
    const unit_action& second = actions[1];
    bool ended_short = false;
    if (head.type == -2 && (is_timed_request(second) || second.type >= 0)) head.type = -1;

    if (head.p1 > 0 || head.second_wait > 0) {
        head.p1 -= step_ms;
        head.second_wait -= step_ms;
        return;
    }

    if (head.type == -1) {
        if (head.value == -1) return;
        animation_request = head.value;
        animation_request_set = 1;
        // A negative wait of a timed request lengthens the next entry's.
        unit_action& next = actions[1];
        if (next.p1 > 0)
            next.p1 -= head.p1;
        else
            next.second_wait -= head.p1;
    } else {
        animation_request_set = 0;
    }

    if (action == UNIT_ACT_SURRENDER && head.type != UNIT_ACT_DEATH) return;
    if (action == UNIT_ACT_BAIL_OUT || action == UNIT_ACT_DEATH) return;

    if (action == UNIT_ACT_TURN) {
        const float heading = bits_heading(head.p2);
        if (heading != 0.0f && vehicle_kind != 2) ActionRequests.move_to(*this, position, heading);
        const bool move_next = head.type == UNIT_ACT_MOVE_AVG || actions[1].type == UNIT_ACT_MOVE_AVG ||
                               actions[2].type == UNIT_ACT_MOVE_AVG;
        if (!move_next) head.type = UNIT_ACT_REST;
    }

    switch (head.type) {
        case UNIT_ACT_REST:
            previous_action = action;
            action = UNIT_ACT_REST;
            break;
        case UNIT_ACT_COWER:
        case UNIT_ACT_TURN:
        case UNIT_ACT_AIM:
        case UNIT_ACT_FIRE:
        case UNIT_ACT_RELOAD:
            previous_action = action;
            action = head.type;
            break;
        case UNIT_ACT_SURRENDER:
        case UNIT_ACT_IMMOBILISED:
        case UNIT_ACT_BAIL_OUT:
            action = previous_action = head.type;
            break;
        case UNIT_ACT_MOVE_AVG: {
            previous_action = action;
            action = UNIT_ACT_MOVE_AVG;
            const vehicle* v = vehicle_kind == 2 ? vehicle_of(*this) : nullptr;
            if (v && v->immobilised) {
                previous_action = UNIT_ACT_MOVE_AVG;
                action = UNIT_ACT_REST;
                break;
            }
            if (!path) {
                ActionRequests.plan_move(*this, position, reserved_position);
                Vec3 first;
                if (ActionRequests.first_path_point(*this, first)) {
                    turn_toward(path_facing_point(*this, first), 0);
                    queue_action(UNIT_ACT_MOVE_AVG, -1, 0, 0);
                } else {
                    // No way from here, or none needed. A retry's queued
                    // move would be taken off with this entry, and the unit
                    // would stand here with its move unended.
                    ended_short = true;
                }
            }
            ActionRequests.teleport_to(*this, reserved_position);
            break;
        }
        case UNIT_ACT_H2H: {
            previous_action = action;
            action = UNIT_ACT_H2H;
            // Effects ignore the nation; a unit without one plays them as the first.
            const int32_t voice_nation = nation >= 0 && nation <= 4 ? nation : 0;
            BattleDisplay().PlayVoice(HandToHandSound, position, false, true, voice_nation);
            break;
        }
        case UNIT_ACT_DEATH:
            action = previous_action = UNIT_ACT_DEATH;
            clear_actions();
            break;
        default:
            break;
    }
    pop_action();
    // After the entry is taken off, as the leg's end may queue the next leg.
    if (ended_short) ActionRequests.end_leg_where_standing(*this);
}

void soldier::turn_toward(const Vec3& point, int32_t mode) {
    if (status > 2 || aboard_vehicle == 1) return;
    const float h = heading_between(position, point);
    turn_heading = h;
    if (turns_at_once(anim_class) || (anim_class == 9 && mode != TakeAllAtOnceMode)) {
        ActionRequests.move_to(*this, position, h);
        return;
    }
    float d = std::fabs(facing - h);
    if (d < 0.01f) return;
    anim.turn_direction = facing > h ? 1 : 0;
    if (d > Pi) {
        anim.turn_direction = anim.turn_direction ? 0 : 1;
        d = 2 * Pi - d;
    }

    float duration = 0;
    float wait_heading = 0;
    if (vehicle_kind == 2) {
        if (d < RadiansPerDegree) return;
        vehicle* v = vehicle_of(*this);
        if (mode == AttackerMode && v && v->mount4 == 1) {
            aim_vehicle_weapon_at(point, Mount4);
            return;
        }
        if (!v || v->immobilised || v->knocked_out || find_action(UNIT_ACT_TURN) != -1) return;
        // A turn on the spot runs at the type's rate whatever the pace: the
        // pace is the speed of the drive, and scaled by it a tank sent with
        // caution stood turning for a minute before it moved off.
        const float rate = v->type.real(TurnRatePosition);
        // A type without a turn rate cannot turn (and would divide by it).
        if (!(rate > 0)) return;
        queue_action(UNIT_ACT_TURN, -1, 0, 0);
        duration = d / (rate * RadiansPerDegree) * 1000.0f;
    } else if (vehicle_kind == 1) {
        const vehicle* v = vehicle_of(*this);
        if ((v && (v->immobilised || v->knocked_out)) || d < Pi / 100.0f) return;
        queue_action(UNIT_ACT_TURN, -1, 0, 0);
        duration = d / Pi * anim.turn_rate * 1000.0f;
    } else {
        if (d < Pi / 10.0f) {
            ActionRequests.move_to(*this, position, h);
            return;
        }
        queue_action(UNIT_ACT_TURN, -1, 0, 0);
        // A stance outside the table (none yet) turns as a standing man.
        const int32_t s = anim.stance >= 0 && anim.stance <= 2 ? anim.stance : 2;
        duration = d / Pi * TurnAnimDurations[s] * 1000.0f + 300.0f;
        wait_heading = h;
    }
    queue_action(-1, TurnAnimationRequest, static_cast<int32_t>(duration), heading_bits(wait_heading));
}

void soldier::face_target() {
    if (action == UNIT_ACT_TURN || action == UNIT_ACT_MOVE_AVG) return;
    const int32_t t = fire.target_unit;
    if (const soldier* target = unit_at(t)) {
        turn_toward(target->position, 0);
        return;
    }
    // No target point: the reset of the fire state clears its cells; the
    // point itself stays where the last burst aimed.
    if (fire.target_cell_x == -1 && incoming_fire != 0 && last_attacker)
        turn_toward(last_attacker->position, AttackerMode);
}

void soldier::aim_vehicle_weapon_at(const Vec3& point, int32_t mount) {
    if (!is_vehicle_unit() || status >= 3) return;
    vehicle* v = vehicle_of(*this);
    if (!v || v->knocked_out) return;
    const float c = heading_between(position, point);
    if (std::fabs(facing - c) < RadiansPerDegree) return;
    if (mount == Mount4) {
        v->mount4_heading = c;
        v->aim_points[0] = v->aim_points[1] = point;
    } else if (mount >= 0 && mount < MountsPerSet) {
        v->mount_aim_heading[mount] = c;
    }
}

float soldier::scale_by_vehicle_pace(float& value) const {
    const vehicle* v = vehicle_of(*this);
    float factor = 1.0f;
    switch (v ? v->pace_value : 0) {
        case 3: factor = 0.1f; break;
        case 4: factor = 0.4f; break;
        case 5: factor = 0.95f; break;
        case 6: factor = 1.0f; break;
        default: return 1.0f;
    }
    value *= factor;
    return factor;
}
