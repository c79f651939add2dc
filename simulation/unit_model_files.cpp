// Model and animation files of a unit: the model a row plays on, the
// model's frames read into holder 0 or 1 (the companion into 2) with their
// fallbacks, and the animation each holder plays. The lock-step side keeps
// only the frames and bone hierarchy, the same with or without a window;
// what is drawn of the model the display loads through its seam.
#include <cmath>
#include <string>
#include <vector>

#include "kit/anim.h"
#include "core/angles.h"
#include "core/missing_files.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "modelfiles/modelfiles.h"
#include "simulation/anim_rows.h"
#include "simulation/animation_lengths.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_node.h"

namespace {

constexpr int32_t FallbackModel = 22001;
constexpr int32_t CompanionFallbackModel = 22002;
constexpr int32_t CrewModelColumn = 10;  // vehicle type: crew animation set and model id
constexpr int32_t CompanionHolder = 2;

std::string model_file(const char* folder, int32_t model) { return folder + std::to_string(model) + ".dff"; }

// The file the display builds its face-and-skin image from.
std::string image_file(int32_t model) {
    return model_file(model >= 7999 && model <= 11999 ? "models\\vehicle\\" : "models\\unit_dff\\", model);
}

// A clump the cache built ahead is attached to its hierarchy already: its
// bind need not walk its frames again. Only the clump just taken counts.
const kit::Clump* g_taken_attached = nullptr;

// The model's frames, and where its atomics sit when asked.
kit::Clump* frames_of(const std::string& path, std::vector<model_atomic>* atomics = nullptr) {
    model_frames_record read;
    const model_frames_record* frames = AnimationLengths ? AnimationLengths->model_frames(path)
                                        : read_model_frames(path, read) ? &read
                                                                        : nullptr;
    if (!frames) return nullptr;
    // The cache's frames were checked once when read.
    kit::Clump* clump = nullptr;
    if (frames == &read)
        clump = modelfiles::BuildClump(read.frames);
    else if (frames->checked && (clump = AnimationLengths->take_prepared(*frames)))
        g_taken_attached = clump;
    else if (frames->checked)
        clump = modelfiles::BuildCheckedClump(*frames->checked);
    if (clump && atomics) *atomics = frames->atomics;
    return clump;
}

const vehicle* crew_vehicle(const soldier& u) {
    return vehicle_at(u.own_vehicle);
}

// Where the unit stands and faces, as the drawn model is placed: roll,
// pitch, then the heading (the files face +z, heading 0 faces -z).
kit::Matrix placement(const soldier& u) {
    kit::Matrix m = kit::IdentityMatrix();
    kit::Rotate(m, {0, 0, 1}, u.roll * DegreesPerRadianLow, kit::CombineOp::Replace);
    kit::Rotate(m, {1, 0, 0}, u.pitch * DegreesPerRadianLow, kit::CombineOp::Postcombine);
    kit::Rotate(m, {0, -1, 0}, u.facing * DegreesPerRadianLow + 180.0f, kit::CombineOp::Postcombine);
    kit::Translate(m, {u.position.x, u.position.y, u.position.z}, kit::CombineOp::Postcombine);
    return m;
}

// A hierarchy may still hold a sample or pose of the animation it plays.
void settle(anim_state& a, int32_t h) {
    if (auto* hierarchy = static_cast<kit::AnimHierarchy*>(a.hierarchies[h])) hierarchy->Settle();
}

}  // namespace

kit::Frame* anim_state::walk_frame(int32_t holder) {
    if (holder >= 0 && holder < 3 && root_frames[holder]) return static_cast<kit::Frame*>(root_frames[holder]);
    if (!root_frame) root_frame = kit::Frame::Create();
    return root_frame;
}

void anim_state::release_holder(int32_t h) {
    settle_blend_hierarchies(h);
    if (owns_animation[h] && animations[h]) {
        settle(*this, h);
        kit::Animation::Destroy(static_cast<kit::Animation*>(animations[h]));
    }
    owns_animation[h] = 0;
    animations[h] = nullptr;
    // The weapon node goes with its hierarchy: a model that cannot be read
    // in its place binds none.
    if (const auto* hierarchy = static_cast<const kit::AnimHierarchy*>(hierarchies[h]))
        for (int i = 0; i < hierarchy->MatrixCount(); ++i)
            if (hierarchy->MatrixSlot(i) == weapon_node_matrix) weapon_node_matrix = nullptr;
    if (clumps[h]) kit::Clump::Destroy(static_cast<kit::Clump*>(clumps[h]));
    clumps[h] = root_frames[h] = root_matrices[h] = hierarchies[h] = nullptr;
}

int32_t soldier::model_for_animation(int32_t row, bool crew) const {
    const int32_t own = anim_row::model_number(row);
    if (own > 1000) return own;
    if (!crew) return weapon_model;
    const vehicle* v = crew_vehicle(*this);
    return v ? anim_row::row_of_id(v->type[CrewModelColumn]) : 0;
}

void soldier::bind_model_slot(int32_t h) {
    auto* clump = static_cast<kit::Clump*>(anim.clumps[h]);
    if (!clump) return;
    anim.settle_blend_hierarchies(h);
    anim.root_frames[h] = clump->frame;
    anim.root_matrices[h] = clump->frame ? &clump->frame->modelling : nullptr;
    kit::AnimHierarchy* hierarchy = clump->frame ? kit::FindHierarchy(clump->frame) : nullptr;
    const bool attached = clump == g_taken_attached;
    g_taken_attached = nullptr;
    if (hierarchy) {
        if (!attached) hierarchy->Attach(clump->frame);
        // Poses in the model's own space: the drawn model places them where
        // the unit stands, and the battle never depends on where that is.
        hierarchy->flags |= kit::kHierarchyLocalSpace;
    }
    anim.hierarchies[h] = hierarchy;
}

void soldier::unload_model(int32_t h) {
    if (h < 0 || h > 2) return;
    if (anim.clumps[h] || model_instances[h]) BattleDisplay().UnloadUnitModel(*this, h);
    anim.release_holder(h);
}

namespace {

// The holder's animation is let go before the next is taken.
void drop_animation(anim_state& a, int32_t h) {
    if (a.owns_animation[h] && a.animations[h]) {
        settle(a, h);
        kit::Animation::Destroy(static_cast<kit::Animation*>(a.animations[h]));
    }
    a.animations[h] = nullptr;
    a.owns_animation[h] = 0;
}

// The file's animation for the holder; shared with the battle's cache when
// there is one.
void take_file(anim_state& a, int32_t h, const std::string& name) {
    if (name.empty()) return;
    if (AnimationLengths) {
        a.animations[h] = const_cast<kit::Animation*>(AnimationLengths->animation(name));
    } else {
        a.animations[h] = modelfiles::LoadAnimationFile(name);
        a.owns_animation[h] = a.animations[h] ? 1 : 0;
    }
}

// The row's file, found in the cache by row without making its name.
void take_row(anim_state& a, int32_t h, int32_t row, bool crew) {
    if (AnimationLengths)
        a.animations[h] = const_cast<kit::Animation*>(AnimationLengths->row_animation(row, crew));
    else
        take_file(a, h, anim_row::file_name(row, crew));
}

// The row's companion file the same way.
void take_companion_row(anim_state& a, int32_t row, bool crew) {
    if (AnimationLengths)
        a.animations[CompanionHolder] = const_cast<kit::Animation*>(AnimationLengths->companion_animation(row, crew));
    else
        take_file(a, CompanionHolder, companion_file_name(row, crew));
}

// The fallback when the holder has none yet, then the holder plays it.
// False when neither could be read.
bool play_animation(anim_state& a, int32_t h, const char* fallback) {
    // The fallback's name is made only when it is needed.
    if (!a.animations[h]) take_file(a, h, std::string(fallback));
    if (auto* hierarchy = static_cast<kit::AnimHierarchy*>(a.hierarchies[h]))
        hierarchy->SetAnimation(static_cast<const kit::Animation*>(a.animations[h]));
    return a.animations[h] != nullptr;
}

}  // namespace

void soldier::load_model_and_animation(int32_t row, int32_t model) {
    const bool crew = is_vehicle_unit();
    int32_t h = model_slot >= 0 && model_slot < 2 ? model_slot : 0;
    if (model == anim.model_id && anim.clumps[h]) {
        if (row == anim.animation_row && anim.animation_id != -1) return;
        // No blend is started here; the kept animation is only named.
        anim.blend_animation = anim.owns_animation[h] ? nullptr : anim.animations[h];
        anim.blend_duration = anim.blend_time_left = 0;
        drop_animation(anim, h);
        take_row(anim, h, row, crew);
        play_animation(anim, h, anim_row::FallbackAnimation);
    } else {
        // The walk goes on where the old model stood.
        const kit::Matrix walked = walk_frame_matrix();
        unload_model(h);
        h = model_slot = 1 - h;
        int32_t mode = vehicle_kind == 2 ? 2 : -1;
        std::vector<model_atomic> atomics;
        kit::Clump* frames = frames_of(image_file(model), &atomics);
        const std::string own = model_file(crew ? "models\\vehicle\\" : "models\\unit_dff\\", model);
        if (!frames) frames = frames_of(own, &atomics);
        if (!frames) {
            // Named here, under its own name: from now on the man is the
            // default figure, and the display asks only for that one.
            ReportMissingFile("model", own);
            frames = frames_of(model_file("models\\", FallbackModel));
            model = FallbackModel;
            mode = -1;
        }
        anim.clumps[h] = frames;
        bind_model_slot(h);
        anim.blend_animation = nullptr;
        if (frames) {
            if (frames->frame) {
                frames->frame->modelling = walked;
                frames->frame->UpdateObjects();
            }
            BattleDisplay().LoadUnitModel(*this, h, model, mode);
            // The fallback model plays only the fallback animation.
            drop_animation(anim, h);
            if (model != FallbackModel) take_row(anim, h, row, crew);
            if (play_animation(anim, h, anim_row::FallbackAnimation)) {
                anim.model_id = model;
                if (crew) BindVehicleModelTags(own_vehicle, frames, atomics);
            }
        }
    }
    if (!anim.clumps[h]) return;
    // A new animation from its start.
    const float length = anim.animations[h] ? static_cast<kit::Animation*>(anim.animations[h])->duration : 0.0f;
    anim.animation_length = std::isfinite(length) && length > 0.0f ? length : 0.0f;
    const int32_t frames = anim_row::value(row, anim_row::Frames);
    anim.time_per_frame = frames > 1 ? anim.animation_length / static_cast<float>(frames - 1) : anim.animation_length;
    anim.animation_time = anim.pending_time = anim.frame_time = 0;
    anim.frame_index = anim.last_whole_frame = 0;
    anim.fired = 0;
    anim.last_applied_frame = -1;
    anim.animation_row = row;
    // Played backwards, the animation starts from its end.
    anim.model_time = anim.play_direction + anim.direction_field == 0 ? anim.animation_length : 0.0f;
    auto* hierarchy = static_cast<kit::AnimHierarchy*>(anim.hierarchies[h]);
    if (hierarchy) {
        hierarchy->SetTime(anim.model_time);
        hierarchy->UpdateMatrices();
    }
    if (!crew) anim.create_blend_hierarchies(*this);
    anim.find_weapon_node(hierarchy, *this);
}

void soldier::load_companion_model(int32_t row, int32_t model) {
    const bool crew = is_vehicle_unit();
    unload_model(CompanionHolder);
    const std::string own = model_file(crew ? "models\\vehicle\\" : "models\\unit_dff\\", model);
    kit::Clump* frames = frames_of(own);
    if (!frames) {
        ReportMissingFile("model", own);
        frames = frames_of(model_file("models\\", CompanionFallbackModel));
        model = CompanionFallbackModel;
    }
    anim.clumps[CompanionHolder] = frames;
    bind_model_slot(CompanionHolder);
    if (!frames) return;
    if (frames->frame) frames->frame->modelling = walk_frame_matrix();
    BattleDisplay().LoadUnitModel(*this, CompanionHolder, model, -1);
    drop_animation(anim, CompanionHolder);
    if (model != CompanionFallbackModel) take_companion_row(anim, row, crew);
    play_animation(anim, CompanionHolder, anim_row::CompanionFallbackAnimation);
    if (auto* hierarchy = static_cast<kit::AnimHierarchy*>(anim.hierarchies[CompanionHolder])) hierarchy->UpdateMatrices();
}

void soldier::prepare_model(int32_t model) {
    // Where the load looks, in its order.
    if (!AnimationLengths || AnimationLengths->prepare_frames(image_file(model))) return;
    AnimationLengths->prepare_frames(model_file(is_vehicle_unit() ? "models\\vehicle\\" : "models\\unit_dff\\", model));
}

kit::Matrix soldier::walk_frame_matrix() {
    const int32_t h = model_slot >= 0 && model_slot < 3 ? model_slot : 0;
    if (anim.root_frames[h]) return static_cast<kit::Frame*>(anim.root_frames[h])->modelling;
    if (anim.root_frame) return anim.root_frame->modelling;
    kit::Matrix m = kit::IdentityMatrix();
    m.pos = kit::V3d(position.x, position.y, position.z);
    return m;
}

bool get_model_node_position(Vec3& point, const soldier& unit, int32_t holder, int32_t node) {
    if (holder < 0 || holder > 2 || node < 0) return false;
    auto* root = static_cast<kit::Frame*>(unit.anim.root_frames[holder]);
    kit::Frame* f = root;
    for (int32_t i = 0; f && i < node; ++i) f = f->NextInWalk(root);
    if (!f) return false;
    // The node below the root, then where the unit stands.
    kit::Matrix m = kit::IdentityMatrix();
    for (kit::Frame* p = f; p && p != root; p = p->parent) m = kit::Multiply(m, p->modelling);
    m = kit::Multiply(m, placement(unit));
    point = {m.pos.x, m.pos.y, m.pos.z};
    return true;
}

bool get_weapon_node_position(Vec3& point, const soldier& unit) {
    if (!unit.anim.weapon_node_matrix) return false;
    for (int32_t h = 0; h < 3; ++h) {
        const auto* hierarchy = static_cast<const kit::AnimHierarchy*>(unit.anim.hierarchies[h]);
        if (!hierarchy) continue;
        for (int i = 0; i < hierarchy->MatrixCount(); ++i) {
            if (hierarchy->MatrixSlot(i) != unit.anim.weapon_node_matrix) continue;
            // The pose in the model's own space, then where the unit stands:
            // the same on every machine, whether or not it is drawn.
            const kit::Matrix m = kit::Multiply(hierarchy->Matrices()[static_cast<size_t>(i)], placement(unit));
            point = {m.pos.x, m.pos.y, m.pos.z};
            return true;
        }
    }
    return false;
}

namespace {

// The mount's frame placed where the vehicle unit stands: its chain below
// the root, then the unit's placement. False when the mount has no frame.
bool mount_matrix(const vehicle& v, int32_t mount, kit::Matrix& m) {
    if (mount < 0 || mount >= VehicleMounts || !v.unit) return false;
    const kit::Frame* f = v.mounts[mount].frame;
    if (mount == TurretMount && !f) f = v.turret_frame;
    if (!f) return false;
    m = kit::IdentityMatrix();
    for (const kit::Frame* p = f; p && p->parent; p = p->parent) m = kit::Multiply(m, p->modelling);
    m = kit::Multiply(m, placement(*v.unit));
    return true;
}

}  // namespace

float vehicle::part_heading(int32_t mount) const {
    kit::Matrix m;
    float h = mount_matrix(*this, mount, m) ? std::atan2(m.at.x, -m.at.z) : hull_heading;
    h = std::fmod(h, TwoPi);
    if (h < 0.0f) h += TwoPi;
    return h;
}

void get_model_node_position(Vec3& point, const vehicle& v, int32_t mount) {
    kit::Matrix m;
    if (mount_matrix(v, mount, m)) {
        point = {m.pos.x, m.pos.y, m.pos.z};
        return;
    }
    // Without a model part the shot leaves from where the vehicle stands.
    point = v.unit ? v.unit->position : v.hull_position;
}
