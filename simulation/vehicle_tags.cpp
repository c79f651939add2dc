// A vehicle model names its wheels, turret, mounts, muzzles and shot frame
// by number tags in its frames' user data, read into the vehicle record when
// the crew's model loads. The frames are the battle's own (the same with or
// without a window); crew figures and hatch parts are atomics of the drawn
// model, kept by their file order and switched through the display seam.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/random.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "simulation/animation_lengths.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "simulation/weapon_slot.h"

namespace {

constexpr int32_t NoFigureFlagsType = 12018;
constexpr int32_t TypeCode = 8;
constexpr int32_t ClassKeepsNoFigures = 2;
constexpr int32_t LargestLimit = 90;
constexpr int32_t LimitCap = 89;

// The numbers of a frame's tag text: element i of its user-data array i,
// for string arrays only. A token that is not a number reads 0.
std::vector<float> tag_numbers(const kit::Frame& f) {
    std::vector<float> out;
    for (int i = 0; i < f.user_data.Count(); ++i) {
        const kit::UserDataArray* a = f.user_data.Get(i);
        if (!a || a->format != kit::UserDataFormat::String || i >= a->ElementCount()) continue;
        const char* text = a->GetString(i);
        if (!text) continue;
        const char* p = text;
        while (*p) {
            while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
            if (!*p) break;
            const char* start = p;
            while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
            const std::string token(start, p);
            char* end = nullptr;
            const float v = std::strtof(token.c_str(), &end);
            out.push_back(end && *end == '\0' && std::isfinite(v) ? v : 0.0f);
        }
    }
    return out;
}

int32_t as_int(float v) { return v >= -2.0e9f && v <= 2.0e9f ? static_cast<int32_t>(v) : 0; }

void read_limits(const std::vector<float>& t, size_t& i, vehicle_mount& m, kit::Frame* f) {
    m.frame = f;
    if (i + 1 < t.size()) m.left_limit = as_int(t[++i]);
    if (i + 1 < t.size()) m.right_limit = as_int(t[++i]);
}

Vec3 world_position(kit::Frame* f) {
    const kit::Matrix& m = f->GetLTM();
    return {m.pos.x, m.pos.y, m.pos.z};
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The weapon row on mount k of a set, -1 none: the weapon-slot record once
// the team has boarded, the type's weapon before.
int32_t mount_weapon(const vehicle& v, int32_t set, int32_t k) {
    const int32_t r = v.mount_record(set, k);
    if (const weapon_slot* w = weapon_slot_at(r)) return w->weapon;
    return -1;
}

// Tags of the frame an atomic sits on: wheels, turret and mounts, the shot
// frame, crew figures and the two hatch parts.
void ReadAtomicTags(vehicle& v, const model_atomic& a, int32_t atomic, kit::Frame* f) {
    if (a.skinned) {
        // A skinned atomic is a figure by itself; class 2 keeps none but counts them.
        if (v.crew_figure_count < MaxCrewFigures) {
            if (v.type[vehicle_pos::vehicle_class] != ClassKeepsNoFigures) v.crew_figures[v.crew_figure_count] = atomic;
            ++v.crew_figure_count;
        }
        return;
    }
    if (!f) return;
    const std::vector<float> t = tag_numbers(*f);
    for (size_t i = 0; i < t.size(); ++i) {
        const int32_t tag = as_int(t[i]);
        if (tag == 1 || tag == 2) {
            vehicle_wheel w;
            w.side = tag;
            w.frame = f;
            w.angle = static_cast<float>(DrawKitRand() % 360);
            if (i + 1 < t.size()) w.circumference = t[++i];
            if (v.wheel_count < MaxWheels) v.wheels[v.wheel_count++] = w;
        } else if (tag >= 100 && tag <= 103) {
            if (tag == 100) v.turret_frame = f;
            read_limits(t, i, v.mount_groups[1][tag - 100], f);
        } else if (tag >= 105 && tag <= 108) {
            read_limits(t, i, v.mount_groups[0][tag - 105], f);
        } else if (tag == 200 || tag == 300) {
            v.shot_frame = f;
        } else if (tag >= 1500 && tag <= 1569) {
            if (v.crew_figure_count < MaxCrewFigures) v.crew_figures[v.crew_figure_count++] = atomic;
        } else if (tag == 2000 || tag == 3000) {
            v.special_atomics[tag == 2000 ? 0 : 1] = atomic;
        }
    }
}

// Muzzle candidates of both groups and the two further frames, from every
// frame below the root.
struct muzzle_candidate {
    kit::Frame* frame = nullptr;
    int32_t weapon = 0;
};

void ReadFrameTags(vehicle& v, kit::Frame* root, muzzle_candidate (&candidates)[MountSets][MountsPerSet]) {
    for (kit::Frame* f = root ? root->NextInWalk(root) : nullptr; f; f = f->NextInWalk(root)) {
        const std::vector<float> t = tag_numbers(*f);
        for (size_t i = 0; i < t.size(); ++i) {
            const int32_t tag = as_int(t[i]);
            if ((tag >= 500 && tag <= 503) || (tag >= 505 && tag <= 508)) {
                muzzle_candidate& c = tag <= 503 ? candidates[1][tag - 500] : candidates[0][tag - 505];
                c.frame = f;
                if (i + 1 < t.size()) c.weapon = as_int(t[++i]);
            } else if (tag == 510 || tag == 511) {
                v.further_frames[tag - 510] = f;
            }
        }
    }
}

// A candidate's frame becomes the muzzle of the first mount of its group
// that carries its weapon and has none yet.
void BindMuzzleFrame(vehicle& v, int32_t set, const muzzle_candidate& c) {
    if (!c.frame || c.weapon == 0) return;
    const int32_t row = find_weapon(c.weapon);
    if (row < 0) return;
    for (int32_t k = 0; k < MountsPerSet; ++k) {
        vehicle_mount& m = v.mount_groups[set][k];
        if (m.muzzle_frame || mount_weapon(v, set, k) != row) continue;
        m.muzzle_frame = c.frame;
        return;
    }
}

void BuildVehicleMountTable(vehicle& v) {
    const bool driven = v.type[vehicle_pos::vehicle_class] < 4;
    for (int32_t k = 0; k < MountsPerSet; ++k) {
        for (int32_t set = 0; set < MountSets; ++set) {
            vehicle_mount& g = v.mount_groups[set][k];
            vehicle_mount& m = v.mounts[set * MountsPerSet + k];
            m.frame = g.frame;
            m.muzzle_frame = g.muzzle_frame;
            m.left_limit = g.left_limit;
            m.right_limit = g.right_limit;
            g.arc_offset = m.arc_offset = v.arc_offsets[k];
            g.angle = m.angle = 0.0f;
        }
    }
    for (int32_t k = 0; k < VehicleMounts; ++k) {
        vehicle_mount& m = v.mounts[k];
        for (int32_t* limit : {&m.left_limit, &m.right_limit})
            if (*limit > LargestLimit && *limit != 360) *limit = LimitCap;
        if (driven && m.frame && m.muzzle_frame) m.muzzle_offset = minus(world_position(m.muzzle_frame), world_position(m.frame));
        v.mount_parts[k] = m.frame ? 1 : 0;
    }
}

}  // namespace

void BindVehicleModelTags(int32_t vehicle_index, kit::Clump* clump, const std::vector<model_atomic>& atomics) {
    vehicle* record = vehicle_at(vehicle_index);
    if (!record || !clump) return;
    vehicle& v = *record;
    v.clear_model_tags();
    kit::Frame* root = clump->frame;
    // The drawn model walks its atomics newest first: the reverse of the file.
    for (size_t n = atomics.size(); n-- > 0;) {
        const model_atomic& a = atomics[n];
        kit::Frame* f = root;
        for (int32_t i = 0; f && i < a.walk_index; ++i) f = f->NextInWalk(root);
        ReadAtomicTags(v, a, static_cast<int32_t>(n), a.walk_index >= 0 ? f : nullptr);
    }
    const bool driven = v.type[vehicle_pos::vehicle_class] < 4;
    v.mount4 = driven && v.turret_frame ? 1 : 0;
    muzzle_candidate candidates[MountSets][MountsPerSet] = {};
    ReadFrameTags(v, root, candidates);
    for (int32_t k = 0; k < MountsPerSet; ++k) {
        BindMuzzleFrame(v, 0, candidates[0][k]);
        BindMuzzleFrame(v, 1, candidates[1][k]);
    }
    if (driven) {
        for (vehicle_mount& m : v.mount_groups[0])
            if (m.muzzle_frame && root) m.muzzle_offset = minus(world_position(m.muzzle_frame), world_position(root));
        for (vehicle_mount& m : v.mount_groups[1])
            if (m.muzzle_frame && v.turret_frame)
                m.muzzle_offset = minus(world_position(m.muzzle_frame), world_position(v.turret_frame));
    }
    if (v.shot_frame) {
        const vehicle_mount& main = v.mount4 ? v.mount_groups[1][0] : v.mount_groups[0][0];
        if (main.muzzle_frame) {
            const Vec3 d = minus(world_position(main.muzzle_frame), world_position(v.shot_frame));
            v.shot_distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
    }
    BuildVehicleMountTable(v);
}

void vehicle::set_crew_figures_visible(bool visible) {
    if (type[TypeCode] == NoFigureFlagsType) return;
    BattleDisplay().ShowCrewFigures(*this, visible ? kit::kAtomicRender | kit::kAtomicCollisionTest
                                                   : kit::kAtomicCollisionTest);
}

void vehicle::hide_crew_figures() {
    if (knocked_out || is_out_of_action()) BattleDisplay().ShowCrewFigures(*this, 0);
}
