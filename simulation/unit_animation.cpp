// Which animation a unit plays: its action becomes a request, the request
// an animation id for the unit's stance and crew role.
#include "battlefield/data_base.h"
#include "core/random.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"

namespace {

constexpr int32_t ActMoveSlow = 20;
constexpr int32_t ActMoveFast = 22;
constexpr int32_t TrenchElement = 11;
constexpr int32_t GrenadeSlot = 3;

// General requests.
constexpr int32_t BailOut = 197;
constexpr int32_t Immobile = 198;
constexpr int32_t Surrender = 199;
constexpr int32_t AnyRestAim = 200;
constexpr int32_t AimToNeutral = 201;
constexpr int32_t AnyAim = 202;
constexpr int32_t AnyFire = 203;
constexpr int32_t Wound = 204;
constexpr int32_t Cowering = 205;
constexpr int32_t InsertAction = 206;
constexpr int32_t UnitTurning = 207;
constexpr int32_t RandomRest = 208;
constexpr int32_t HandToHand = 209;
constexpr int32_t StanceTrans = 210;
constexpr int32_t Death = 211;

bool in_walk_set(int32_t a) { return a == 2 || a == 15 || a == 19 || a == 25 || (a >= 138 && a <= 143); }
bool is_rest_variant(int32_t a) { return a == 1 || a == 17 || a == 22 || a == 41 || (a >= 124 && a <= 137); }
bool turning_or_moving(int32_t a) { return a == UNIT_ACT_TURN || (a >= ActMoveSlow && a <= ActMoveFast); }
bool heavy_weapon_class(int32_t c) { return c == 5 || c == 7 || (c >= 11 && c <= 19); }

// Prone, crouched, standing.
int32_t by_stance(int32_t stance, int32_t prone, int32_t crouch, int32_t stand) {
    return stance == 0 ? prone : stance == 1 ? crouch : stand;
}

vehicle* crew_vehicle(const soldier& u) {
    return u.own_vehicle >= 0 && u.own_vehicle < MaxVehicles ? vehicle_table[u.own_vehicle] : nullptr;
}

int32_t weapon_class_code(const soldier& u, int32_t slot) {
    const int32_t w = u.weapon_in_slot(slot);
    if (!Weapon_data_base || w < 0 || w >= Weapon_data_base->count) return -1;
    return Weapon_data_base->rows[w][weapon_pos::class_code];
}

// The aim or fire request for the weapon in hand.
int32_t aim_or_fire(const soldier& u, int32_t general) {
    const int32_t slot = u.current_weapon_slot();
    const int32_t code = weapon_class_code(u, slot);
    if (code >= 12027 && code <= 12029) return 121;
    if (slot == GrenadeSlot) return 8;
    return general;
}

int32_t draw() { return DrawCrtRand(); }

int32_t wound(const soldier& u, int32_t current, int32_t stance) {
    if (current >= 67 && current <= 96) return current;
    if (stance == 0) return 87 + draw() % 10;
    if (stance == 2) return 77 + draw() % 10;
    if (turning_or_moving(u.action)) return (draw() & 1) ? 76 : 75;
    return 67 + draw() % 8;
}

// The common number of a request; crew is 0 (a man), 1 (a gun) or 2 (a
// vehicle that drives).
int32_t common_number(const soldier& u, const anim_state& a, int32_t request) {
    const int32_t s = a.stance;
    const int32_t cur = a.common_animation;
    const int32_t crew = u.vehicle_kind == 1 || u.vehicle_kind == 2 ? u.vehicle_kind : u.is_vehicle_unit() ? 2 : 0;
    const bool left = a.turn_direction != 0;
    if (in_walk_set(request)) {
        if (crew) return 2;
        if (in_walk_set(cur)) return cur;
        const int32_t r = draw() % 3;
        static const int32_t walks[3][3] = {{25, 142, 143}, {2, 138, 139}, {19, 140, 141}};
        return walks[s == 0 ? 0 : s == 1 ? 1 : 2][r];
    }
    switch (request) {
    case 3: case 20: case 26: return by_stance(s, 26, 3, 20);
    case 4: case 5: case 30: case 31: case 50: case 51: case UnitTurning:
        if (crew) return left ? 4 : 5;
        return left ? by_stance(s, 31, 4, 51) : by_stance(s, 30, 5, 50);
    case 6: case 33: case 47: return by_stance(s, 33, 6, 47);
    case 8: case 32: case 48: return crew ? 8 : by_stance(s, 32, 8, 48);
    case 11: case 29: case 45: return crew ? 1 : by_stance(s, 29, 11, 45);
    case 14: case 18: case 24: return crew == 2 ? 2 : by_stance(s, 24, 14, 18);
    case 121: case 122: case 123:
        if (crew || (u.anim_class != 0 && u.anim_class != 1)) return 1;
        return by_stance(s, 122, 121, 123);
    case BailOut: return 29;
    case Immobile: return 13;
    case Surrender:
        if (crew) return 1;
        if (cur >= 109 && cur <= 114) return cur;
        return by_stance(s, 111, 109, 113);
    case AnyRestAim:
        if (crew) return 9;
        if (cur == 100 || cur == 103 || cur == 106) return cur;
        return by_stance(s, 100, 103, 106);
    case AimToNeutral: return by_stance(a.stance_target != -1 ? a.previous_stance : s, 29, 11, 45);
    case AnyAim:
        if (crew) return 9;
        if (cur == 9 || cur == 27 || cur == 43 || cur == 100 || cur == 103 || cur == 106) return cur;
        return by_stance(s, 27, 9, 43);
    case AnyFire:
        if (crew == 1) return 10;
        if (crew == 2) {
            const vehicle* v = crew_vehicle(u);
            if (v && v->knocked_out) return 29;
            return v && v->current_set() == 1 ? 28 : 10;
        }
        return by_stance(s, 28, 10, 44);
    case Wound: return wound(u, cur, s);
    case Cowering:
        if (cur == 61 || cur == 64) return cur;
        return s == 0 ? 63 : 60;
    case InsertAction:
        switch (a.inserted_animation) {
        case 53: case 55: return 53;
        case 54: return 54;
        case 56: return s == 0 ? 58 : 56;
        case 57: return s == 0 ? 59 : 57;
        case 204: return wound(u, cur, s);
        default: return request;
        }
    case RandomRest: {
        if (crew) return 1;
        if (is_rest_variant(cur)) return cur;
        const int32_t r = draw() % 6;
        if (s == 0) return r == 0 ? 22 : 132 + r;
        if (s == 1) return r == 0 ? 1 : r == 1 ? 17 : 122 + r;
        return r == 0 ? 41 : 127 + r;
    }
    case HandToHand: {
        if (cur == 36 || cur == 37 || cur == 38 || cur == 66) return cur;
        static const int32_t blows[4] = {36, 37, 38, 66};
        return blows[draw() % 4];
    }
    case StanceTrans: {
        const bool was_up = a.previous_stance == 1 || a.previous_stance == 2;
        if (s == 0) return 21;
        if (s == 1) return was_up ? 42 : 23;
        return was_up ? 40 : 23;
    }
    case Death:
        if (crew) return 12;
        if (cur == 12 || cur == 13 || cur == 35 || cur == 39 || cur == 46) return cur;
        if (s == 0) return (draw() & 1) ? 39 : 35;
        if (s == 1) {
            if (turning_or_moving(u.action)) return 46;
            return (draw() & 1) ? 13 : 12;
        }
        return 46;
    default: return request;
    }
}

}  // namespace

int32_t anim_state::resolve_animation(const soldier& unit, int32_t request) {
    return unit.anim_set_base() + common_number(unit, *this, request);
}

void anim_state::set_stance(soldier& unit, int32_t new_stance) {
    if (unit.is_vehicle_unit()) return;
    stance_target = -1;
    if (new_stance == stance) return;
    if ((new_stance == 0 || new_stance == 2) && heavy_weapon_class(unit.anim_class)) return;
    if (new_stance == 0 && unit.cell_element == TrenchElement) return;
    unit.queue_action(-1, StanceTrans, -750, 0);
    unit.queue_action(UNIT_ACT_REST, -1, 0, 0);
    previous_stance = stance;
    stance = new_stance;
    stance_target = new_stance;
}

void soldier::update_action_animation() {
    if (aboard_vehicle != 0) return;
    int32_t r = anim.common_animation;
    const int32_t rel = anim.animation_id - anim_set_base();
    if (in_walk_set(rel) && action != UNIT_ACT_MOVE_AVG)
        r = 3;
    else if (action == UNIT_ACT_REST_AIM)
        r = AnyRestAim;
    switch (action) {
    case UNIT_ACT_REST: r = RandomRest; break;
    case UNIT_ACT_COWER: r = Cowering; break;
    case UNIT_ACT_TURN: r = UnitTurning; break;
    case UNIT_ACT_AIM: r = aim_or_fire(*this, AnyAim); break;
    case UNIT_ACT_FIRE: r = aim_or_fire(*this, AnyFire); break;
    case UNIT_ACT_SURRENDER: r = Surrender; break;
    case UNIT_ACT_RELOAD: r = 6; break;
    case UNIT_ACT_MOVE_AVG:
        if (actions[0].type == UNIT_ACT_TURN)
            r = rel;
        else if (vehicle_kind == 2)
            r = 2;
        else if (in_walk_set(rel) || rel == 3 || rel == 14 || rel == 18 || rel == 20 || rel == 24 || rel == 26)
            break;
        else
            r = heavy_weapon_class(anim_class) ? 14 : 2;
        break;
    case UNIT_ACT_H2H: r = HandToHand; break;
    case UNIT_ACT_IMMOBILISED: r = Immobile; break;
    case UNIT_ACT_BAIL_OUT: r = BailOut; break;
    case UNIT_ACT_DEATH: r = Death; break;
    default: break;
    }
    if (anim.override_flag == 1) r = anim.override_animation;
    if (r != anim.common_animation) anim.common_animation = set_animation(r) - anim_set_base();
}

int32_t soldier::set_animation(int32_t request, int32_t) {
    const int32_t id = anim.resolve_animation(*this, request);
    if (id == anim.animation_id) return id;
    bind_animation(id);
    // Every unit counts as having its model until the models are loaded, so
    // the "Load Anim Error" box never shows.
    anim.speed_factor_a = 1.0f;
    anim.speed_factor_b = 1.0f;
    anim.animation_id = id;
    return id;
}

void soldier::bind_animation(int32_t) {
    // stand-in: no animation row or file is bound yet; the length and frame timing stay as they were.
}
