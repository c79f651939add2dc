// Which animation a unit plays: its action becomes a request, the request
// an animation id for the unit's stance and crew role.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "battlefield/data_base.h"
#include "core/random.h"
#include "kit/anim.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "modelfiles/modelfiles.h"
#include "simulation/anim_rows.h"
#include "simulation/animation_lengths.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/soldier.h"
#include "simulation/unit_fire.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "win/paths.h"

namespace {

// On a cell of this element set_stance refuses to go prone.
constexpr int32_t TrenchElement = 11;

// General requests.
constexpr int32_t BailOut = 197;
// From here up to Death the numbers are requests rather than places in an animation set, except
// SecondFireRow. common_number turns them into set numbers by stance, crew and what is already
// playing, and the set's base is added afterwards.
constexpr int32_t Immobile = 198;
constexpr int32_t Surrender = 199;
constexpr int32_t AnyRestAim = 200;
constexpr int32_t AimToNeutral = 201;
constexpr int32_t AnyAim = 202;
constexpr int32_t AnyFire = 203;
constexpr int32_t SecondFireRow = 28;  // a crew set's fire on its second mount set
constexpr int32_t Wound = 204;
constexpr int32_t Cowering = 205;
constexpr int32_t InsertAction = 206;
constexpr int32_t UnitTurning = 207;
constexpr int32_t RandomRest = 208;
constexpr int32_t HandToHand = 209;
constexpr int32_t StanceTrans = 210;
constexpr int32_t Death = 211;

// The numbers common_number may keep as a walk in progress. Its walk table draws from 2, 19, 25
// and 138 to 143; 15 is never drawn, but is kept if it is already playing.
bool in_walk_set(int32_t a) { return a == 2 || a == 15 || a == 19 || a == 25 || (a >= 138 && a <= 143); }
// Matches the results of RandomRest: 22 and 133 to 137 prone, 1, 17 and 124 to 127 crouched, 41
// and 128 to 132 standing. A number added to that draw must be added here too, or the rest would
// be drawn afresh at each request.
bool is_rest_variant(int32_t a) { return a == 1 || a == 17 || a == 22 || a == 41 || (a >= 124 && a <= 137); }

// Prone, crouched, standing.
int32_t by_stance(int32_t stance, int32_t prone, int32_t crouch, int32_t stand) {
    // Any value but 0 and 1 counts as standing, including the -1 that init() leaves before a
    // stance is set.
    return stance == 0 ? prone : stance == 1 ? crouch : stand;
}

// Callers test the result for null before reading the vehicle.
vehicle* crew_vehicle(const soldier& u) {
    return vehicle_at(u.own_vehicle);
}

// Gives -1 when the weapon table is not loaded or the slot's weapon number lies outside it. No
// class code tested in aim_or_fire matches -1, so such a slot falls through to the later rules
// there.
int32_t weapon_class_code(const soldier& u, int32_t slot) {
    const int32_t w = u.weapon_in_slot(slot);
    if (!Weapon_data_base || w < 0 || w >= Weapon_data_base->count) return -1;
    return Weapon_data_base->rows[w][weapon_pos::class_code];
}

// The aim or fire request for the weapon in hand. A vehicle's own unit
// holds its weapon in slot 0: the first slot holding one would be the
// grenades, and a tank ordered to fire would play the grenade row, on
// which its gun never goes off.
int32_t aim_or_fire(const soldier& u, int32_t general) {
    // Slot 0 is assumed only while no slot is forced; a forced slot goes through
    // current_weapon_slot() for vehicles as well.
    const int32_t slot = u.forced_slot < 0 && u.is_vehicle_unit() ? 0 : u.current_weapon_slot();
    const int32_t code = weapon_class_code(u, slot);
    // The class code is tested before the slot, so a weapon of these classes gives 121 even from
    // the grenade slot. Both 121 and 8 are still adjusted to the stance by common_number: 8
    // becomes 32 for a prone man and 48 for a standing one.
    if (code >= 12027 && code <= 12029) return 121;
    if (slot == GrenadeSlot) return 8;
    return general;
}

// Animation choices draw from this generator, while faces, blood and muzzle flashes use
// DrawKitRand. Moving a draw from one to the other shifts the sequence of both.
int32_t draw() { return DrawCrtRand(); }

// A wound already playing is kept, so asking again does not restart it with another. Otherwise the
// draw gives 87 to 96 prone, 77 to 86 standing, and 67 to 74 crouched, or 75 or 76 if the crouched
// man is turning or moving. Unlike in by_stance, an unset stance of -1 lands in the crouched range
// here.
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
    // Random groups first check whether the current number already belongs to the group and return
    // it if so. The same request can therefore be made repeatedly without the animation jumping
    // between variants.
    const int32_t s = a.stance;
    const int32_t cur = a.common_animation;
    // A unit of vehicle kind 1 or 2 takes that kind as its crew value; any other vehicle unit is
    // treated as 2.
    const int32_t crew = u.vehicle_kind == 1 || u.vehicle_kind == 2 ? u.vehicle_kind : u.is_vehicle_unit() ? 2 : 0;
    const bool left = a.turn_direction != 0;
    // Tested before the switch, so any walk number asked for means walking in general. A standing
    // man asked for 2 gets 19, 140 or 141, unless he already plays a walk.
    if (in_walk_set(request)) {
        if (crew) return 2;
        if (in_walk_set(cur)) return cur;
        const int32_t r = draw() % 3;
        static const int32_t walks[3][3] = {{25, 142, 143}, {2, 138, 139}, {19, 140, 141}};
        return walks[s == 0 ? 0 : s == 1 ? 1 : 2][r];
    }
    switch (request) {
    case 3: case 20: case 26: return by_stance(s, 26, 3, 20);
    // Which of these turn numbers was asked for does not matter; stance and turn_direction decide.
    // A standing man with a nonzero turn_direction who is asked for 5 gets 51.
    case 4: case 5: case 30: case 31: case 50: case 51: case UnitTurning:
        if (crew) return left ? 4 : 5;
        return left ? by_stance(s, 31, 4, 51) : by_stance(s, 30, 5, 50);
    case 6: case 33: case 47: return by_stance(s, 33, 6, 47);
    case 8: case 32: case 48: return crew ? 8 : by_stance(s, 32, 8, 48);
    case 11: case 29: case 45: return crew ? 1 : by_stance(s, 29, 11, 45);
    // Only crew value 2 is sent to 2 here; a gun's crew goes by stance like a man on foot.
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
    // While a stance change is pending, stance already holds the new value, so the aim is lowered
    // in the stance being left. A man going from standing to crouched has previous_stance 2 and
    // gets 45, not 11.
    case AimToNeutral: return by_stance(a.stance_target != -1 ? a.previous_stance : s, 29, 11, 45);
    case AnyAim:
        if (crew) return 9;
        if (cur == 9 || cur == 27 || cur == 43 || cur == 100 || cur == 103 || cur == 106) return cur;
        return by_stance(s, 27, 9, 43);
    case AnyFire:
        if (crew == 1) return 10;
        // A driving vehicle plays the bail-out number once knocked out, 28 when its second mount
        // set is in use, and 10 otherwise, also when no vehicle is found.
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
        // The number left in inserted_animation selects the result. 56 and 57 have the prone forms
        // 58 and 59, 204 draws a wound, and an unlisted value hands the request back unchanged.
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
        // One draw of six serves all stances. With r = 3 a prone man gets 135, a crouched man 125
        // and a standing man 130.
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
        // Reads stance as the new stance and previous_stance as the one left, as set_stance stores
        // them. Standing to crouched gives 42, prone to crouched 23, and going down to prone 21.
        const bool was_up = a.previous_stance == 1 || a.previous_stance == 2;
        if (s == 0) return 21;
        if (s == 1) return was_up ? 42 : 23;
        return was_up ? 40 : 23;
    }
    case Death:
        if (crew) return 12;
        // A death already playing is kept, so the man does not start dying again in another way.
        // on_animation_end tests this same list to freeze the last pose; the two must stay alike.
        if (cur == 12 || cur == 13 || cur == 35 || cur == 39 || cur == 46) return cur;
        if (s == 0) return (draw() & 1) ? 39 : 35;
        if (s == 1) {
            if (turning_or_moving(u.action)) return 46;
            return (draw() & 1) ? 13 : 12;
        }
        return 46;
    // Anything not listed is taken to be a set number already and passes through unchanged.
    default: return request;
    }
}

}  // namespace

// Adds the base of the unit's animation set to the common number. It may use up a random draw, so
// two calls can give different ids while common_animation has not yet been updated.
int32_t anim_state::resolve_animation(const soldier& unit, int32_t request) {
    return unit.anim_set_base() + common_number(unit, *this, request);
}

// Changes the stance of a man on foot and queues the transition followed by a rest. The stance
// fields take their new values at once, while the transition is still to be played; code that
// needs the old stance meanwhile must read previous_stance.
void anim_state::set_stance(soldier& unit, int32_t new_stance) {
    if (unit.is_vehicle_unit()) return;
    // Cleared before the refusals below, so a change that is refused or not needed still drops the
    // pending target.
    stance_target = -1;
    if (new_stance == stance) return;
    // Heavy weapon classes are refused prone and standing, which leaves them the crouched stance.
    if ((new_stance == 0 || new_stance == 2) && heavy_weapon_class(unit.anim_class)) return;
    if (new_stance == 0 && unit.cell_element == TrenchElement) return;
    unit.queue_action(-1, StanceTrans, -750, 0);
    unit.queue_action(UNIT_ACT_REST, -1, 0, 0);
    previous_stance = stance;
    stance = new_stance;
    stance_target = new_stance;
}

// Turns the current action into a request and hands it to set_animation. General requests seldom
// equal the resolved number in common_animation, so set_animation is usually reached and itself
// stops when nothing changes. A resting man on 125 asks for 208, which resolves to 125 again, and
// no model is rebound.
void soldier::update_action_animation() {
    if (aboard_vehicle != 0) return;
    int32_t r = anim.common_animation;
    const int32_t rel = anim.animation_id - anim_set_base();
    // A man who walks but no longer moves is first given the halt, 3, in the form for his stance.
    // It holds only for actions the switch below does not assign. UNIT_ACT_REST_AIM is one of
    // them, so a walking man halts before his resting aim is asked for.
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
        // While a turn heads the queue the playing number is kept, so the walk does not start
        // until the turn is done.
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
    // Applied after the switch so that it beats whatever the action chose.
    if (anim.override_flag == 1) r = anim.override_animation;
    if (r != anim.common_animation) anim.common_animation = set_animation(r) - anim_set_base();
}

// Resolves the request, binds its model and animation, and returns the absolute id; callers
// subtract the base before storing it in common_animation. The id is returned even if no model
// could be loaded.
int32_t soldier::set_animation(int32_t request, int32_t) {
    const int32_t id = anim.resolve_animation(*this, request);
    if (id == anim.animation_id) return id;
    // animation_id must still hold the old id here, since bind_animation returns at once when the
    // two are equal. It is written only after the model is found, which is what lets a failed load
    // be tried again.
    bind_animation(id);
    const int32_t h = model_slot >= 0 && model_slot < 3 ? model_slot : 0;
    if (!anim.clumps[h]) {
        // Said once a unit; the next tick tries again.
        if (!model_error_logged) {
            char text[64];
            std::snprintf(text, sizeof text, "Couldn't load anim: which_anim = %d   ", id);
            BattleDisplay().ShowModelError(text);
            model_error_logged = 1;
        }
        return id;
    }
    BattleDisplay().ShowUnitModel(*this, visible != 0);
    // Back to full speed for the new animation; this also lifts the freeze that the end of a death
    // puts on speed_factor_b.
    anim.speed_factor_a = 1.0f;
    anim.speed_factor_b = 1.0f;
    anim.animation_id = id;
    return id;
}

namespace {

constexpr int32_t CompanionModel = 26666;
constexpr int32_t LongestChain = 64;      // a chain that loops back ends here
constexpr int32_t AnimSetIds = 500;       // ids of an infantry animation set

}  // namespace

// May be null; prepare_first_animations then does nothing.
animation_lengths* AnimationLengths = nullptr;

// The process's keep outlives the battle: the next one takes what it read.
animation_lengths::~animation_lengths() { release(); }

namespace {

// The animation files read so far, by the file they were read from and as
// it was then: the files, not the battle's state, so they outlive battles;
// emptied by forget().
struct kept_animation {
    // The file's state when it was read. A lookup whose fresh stamp differs ignores the entry and
    // reads the file again.
    win::FileStamp stamp;
    std::shared_ptr<kit::Animation> animation;
};

// Keyed by device and file number, so two paths leading to one file share an entry. The map is
// made on first use, whatever the order in which other globals are set up.
std::map<std::pair<uint64_t, uint64_t>, kept_animation>& kept_animations() {
    static std::map<std::pair<uint64_t, uint64_t>, kept_animation> kept;
    return kept;
}

// Returns the kept animation if the file is unchanged since it was read, and otherwise loads it
// and replaces the entry. Holders of the replaced one keep it alive through their shared pointer.
// A file that cannot be stamped is read but not kept, and a failed load is not recorded here.
std::shared_ptr<kit::Animation> read_animation(const std::string& path) {
    win::FileStamp stamp;
    const bool stamped = win::StampOfFile(path, stamp);
    const std::pair<uint64_t, uint64_t> file{stamp.device, stamp.number};
    if (stamped) {
        auto kept = kept_animations().find(file);
        if (kept != kept_animations().end() && kept->second.stamp == stamp) return kept->second.animation;
    }
    std::shared_ptr<kit::Animation> read(modelfiles::LoadAnimationFile(path), kit::Animation::Destroy);
    if (!read) return nullptr;
    // Its keys are sorted by node now, with the read: a file read at the
    // start then costs the first tick nothing.
    read->NumNodes();
    if (stamped) kept_animations()[file] = {stamp, read};
    return read;
}

}  // namespace

// Also drops the process-wide keep, so later requests read from disk again; release() alone leaves
// it in place.
void animation_lengths::forget() {
    release();
    kept_animations().clear();
}

void animation_lengths::release() {
    // animation() and the row lookups hand out raw pointers. Moving the owners to retired_ keeps
    // those pointers valid after the tables are emptied.
    for (auto& [path, k] : files_)
        if (k.animation) retired_.push_back(k.animation);
    files_.clear();
    rows_.clear();
    sets_.clear();
    // Clumps never taken are still owned here and are destroyed. This comes before models_ is
    // cleared because prepared_ is keyed by the addresses of records that models_ owns.
    for (auto& [record, clumps] : prepared_)
        for (kit::Clump* c : clumps) kit::Clump::Destroy(c);
    prepared_.clear();
    models_.clear();
}

// Builds one clump ahead of need and stacks it under its frames record; calling it twice leaves
// two to take. True means that the path has a checked record, not that a clump was stored: a build
// that yields nothing also returns true.
bool animation_lengths::prepare_frames(const std::string& path) {
    const model_frames_record* record = model_frames(path);
    if (!record || !record->checked) return false;
    kit::Clump* built = modelfiles::BuildCheckedClump(*record->checked);
    if (!built) return true;
    // Attached once here, the bind finds its hierarchy's node table made.
    if (kit::AnimHierarchy* hierarchy = built->frame ? kit::FindHierarchy(built->frame) : nullptr)
        hierarchy->Attach(built->frame);
    prepared_[record].push_back(built);
    return true;
}

// Passes ownership of one prepared clump to the caller, the latest first. Null means none is left.
kit::Clump* animation_lengths::take_prepared(const model_frames_record& record) {
    auto it = prepared_.find(&record);
    if (it == prepared_.end() || it->second.empty()) return nullptr;
    kit::Clump* built = it->second.back();
    it->second.pop_back();
    return built;
}

// Looks the path up and reads it on the first request. A failed read is stored too, as an entry
// without animation, so a missing file is not tried again until release(). A duration that is not
// finite or not above zero is stored as 0.
animation_lengths::known& animation_lengths::find(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) {
        known k;
        k.animation = read_animation(path);
        if (k.animation) k.seconds = std::isfinite(k.animation->duration) && k.animation->duration > 0.0f
                                         ? k.animation->duration
                                         : 0.0f;
        it = files_.emplace(path, k).first;
    }
    return it->second;
}

// On failure seconds is left untouched, so the caller's own default survives.
bool animation_lengths::length(const std::string& path, float& seconds) {
    const known& k = find(path);
    if (k.animation) seconds = k.seconds;
    return k.animation != nullptr;
}

// The pointer is borrowed; files_ and later retired_ keep the animation alive.
const kit::Animation* animation_lengths::animation(const std::string& path) { return find(path).animation.get(); }

const kit::Animation* animation_lengths::row_animation(int32_t row, bool crew) {
    // One table serves four kinds of key: the row times 4, plus 2 for a crew, plus 1 for the
    // companion. Row 10 of a crew is 42 and its companion 43. A row without a file stays null and
    // is not looked up again until release().
    auto [it, added] = rows_.try_emplace(static_cast<int64_t>(row) * 4 + (crew ? 2 : 0), nullptr);
    if (added) {
        const std::string file = anim_row::file_name(row, crew);
        if (!file.empty()) it->second = animation(file);
    }
    return it->second;
}

const kit::Animation* animation_lengths::companion_animation(int32_t row, bool crew) {
    auto [it, added] = rows_.try_emplace(static_cast<int64_t>(row) * 4 + (crew ? 2 : 0) + 1, nullptr);
    if (added) {
        const std::string file = companion_file_name(row, crew);
        if (!file.empty()) it->second = animation(file);
    }
    return it->second;
}

// Puts a b before the last four characters, so abc.xyz becomes abcb.xyz. A name of four characters
// or fewer, the empty one included, comes back unchanged.
std::string companion_file_name(int32_t row, bool crew) {
    std::string file = anim_row::file_name(row, crew);
    if (file.size() > 4) file.insert(file.end() - 4, 'b');
    return file;
}

// Reads the frames once per path and remembers a failure as null. A record can be returned whose
// checked part is null because the check refused it, so callers must test both. Each record is
// held by pointer, which keeps its address fixed for use as the key of prepared_.
const model_frames_record* animation_lengths::model_frames(const std::string& path) {
    auto it = models_.find(path);
    if (it == models_.end()) {
        auto frames = std::make_unique<model_frames_record>();
        if (!read_model_frames(path, *frames)) {
            frames.reset();
        } else {
            frames->checked = std::make_unique<modelfiles::ClumpRecord>();
            if (!modelfiles::CheckClumpRecord(frames->frames, *frames->checked)) frames->checked.reset();
        }
        it = models_.emplace(path, std::move(frames)).first;
    }
    return it->second.get();
}

namespace {

// Where each frame comes in the walk of the built frames: a frame before
// its children, and the children in the reverse of their file order (each
// one added becomes the first child).
std::vector<int32_t> walk_places(const modelfiles::ClumpRecord& r) {
    // Needs at least one frame, because the walk starts at frame 0; read_model_frames turns empty
    // files away first. With frames 1 and 2 under 0, and 3 under 1, the places are 0, 2, 1, 3.
    const size_t n = r.frames.size();
    std::vector<std::vector<int32_t>> children(n);
    for (size_t i = 1; i < n; ++i) {
        const int32_t p = r.frames[i].parent;
        // A parent must come earlier in the file than its child, which rules out loops. A frame
        // with any other parent is not linked, is never walked, and keeps place -1, as do the
        // frames below it.
        if (p >= 0 && static_cast<size_t>(p) < i) children[static_cast<size_t>(p)].push_back(static_cast<int32_t>(i));
    }
    std::vector<int32_t> place(n, -1);
    std::vector<int32_t> open = {0};
    int32_t next = 0;
    while (!open.empty()) {
        const int32_t f = open.back();
        open.pop_back();
        place[static_cast<size_t>(f)] = next++;
        // The first child walked is the last in the file: pushed last.
        for (int32_t c : children[static_cast<size_t>(f)]) open.push_back(c);
    }
    return place;
}

}  // namespace

// Reduces a model file to its frames plus, for each atomic, where its frame comes in the walk and
// whether it is skinned. On false the contents of out are not to be used; model_frames discards
// the record.
bool read_model_frames(const std::string& path, model_frames_record& out) {
    modelfiles::ClumpRecord& frames = out.frames;
    if (!modelfiles::ReadClumpFile(path, frames) || frames.frames.empty()) return false;
    const std::vector<int32_t> place = walk_places(frames);
    out.atomics.clear();
    for (const modelfiles::AtomicRecord& a : frames.atomics) {
        model_atomic m;
        if (a.frame >= 0 && static_cast<size_t>(a.frame) < place.size()) m.walk_index = place[static_cast<size_t>(a.frame)];
        // The skin may be attached to the geometry or to the atomic itself; either one counts.
        const bool geometry_skin = a.geometry >= 0 && static_cast<size_t>(a.geometry) < frames.geometries.size() &&
                                   frames.geometries[static_cast<size_t>(a.geometry)].skin.has_value();
        m.skinned = geometry_skin || a.legacySkin.has_value();
        out.atomics.push_back(m);
    }
    // Dropped only after the loop above has read them. The check made next in model_frames
    // therefore sees frames without atomics or geometry.
    frames.atomics.clear();
    frames.geometries.clear();
    return true;
}

// A count below 1 is treated as 1 in init(), which avoids a division by zero when a face is drawn.
int32_t FaceTextureCount = 1;

// The -1 ids and stances stand for nothing chosen yet. The speed factors a and b stay 0 until
// set_animation first succeeds and makes them 1. The four draws at the end come from one
// generator, so their order decides which value each field gets.
void anim_state::init() {
    stance = previous_stance = stance_target = -1;
    animation_id = override_animation = common_animation = -1;
    override_flag = 0;
    speed_factor_a = speed_factor_b = tick_speed_factor = speed_ramp = ramp_limit = 0;
    turn_direction = 0;
    animation_length = animation_time = time_per_frame = pending_time = 0;
    frame_index = last_applied_frame = 0;
    inserted_animation = -1;
    play_direction = 0;
    direction_field = 1;
    blend_duration = blend_time_left = 0;
    turn_rate = 16.8f;
    model_id = animation_row = 0;
    node_count = 0;
    reset_node_table();
    last_whole_frame = 0;
    frame_time = 0;
    fired = 0;
    camera_distance = 45678.0f;
    model_time = 0;
    companion_model = 0;
    const uint32_t faces = FaceTextureCount > 0 ? static_cast<uint32_t>(FaceTextureCount) : 1u;
    face_variant = static_cast<int32_t>(DrawKitRand() % faces);
    blood_turn = static_cast<int32_t>(DrawKitRand() % 35);
    // Lies between 0.45 and 0.84: a draw that leaves 39 gives 0.45 + 0.39.
    blood_distance = 0.45f + 0.01f * static_cast<float>(DrawKitRand() % 40);
    blood_index = static_cast<int32_t>(DrawKitRand() % 6);
}

anim_state::~anim_state() {
    destroy_blend_hierarchies();
    for (int32_t h = 0; h < 3; ++h) release_holder(h);
    if (root_frame) kit::Frame::Destroy(root_frame);
}

// Works out which row and model an id leads to without loading anything. bind_animation and
// prepare_first_animations share it, so what is read ahead is what will later be bound.
soldier::animation_binding soldier::binding_of(int32_t id) const {
    const bool crew = is_vehicle_unit();
    int32_t row = 0;
    if (vehicle_kind == 2) {
        if (const vehicle* v = crew_vehicle(*this)) {
            // A knocked-out vehicle's row wins over an immobilised one's, and number 11 is exempt
            // from the latter. If the row taken is 0, the id's own row is used as in the undamaged
            // case.
            if (v->knocked_out)
                row = v->knocked_out_row;
            else if (v->immobilised && id != anim_set_base() + 11)
                row = v->immobilised_row;
        }
    }
    if (row == 0) row = anim_row::row_of_id(id);
    animation_binding b;
    // Kept apart from the final row because bind_animation takes the play direction from the first
    // row and everything else from the last.
    b.first_row = row;

    // The model: the row's own, the weapon's, or the vehicle type's crew model.
    int32_t model = 0;
    if (anim_row::value(row, anim_row::Chain) == -1) {
        model = model_for_animation(row, crew);
    } else {
        // A first row with a model number above 1000 decides the model before the chain is
        // followed; otherwise the row at the end of the chain does.
        const bool chosen = anim_row::model_number(row) > 1000;
        if (chosen) model = model_for_animation(row, crew);
        for (int k = 0; k < LongestChain; ++k) {
            const int32_t link = anim_row::value(row, anim_row::Chain);
            if (link == -1 || !anim_row::record(link)) break;
            row = link;
        }
        if (!chosen) model = model_for_animation(row, crew);
    }
    b.row = row;
    b.model = model;
    return b;
}

// Loads the model and animation for an id but leaves animation_id to set_animation. A row of model
// number 2 also gets a companion model; for any other row the model in slot 2 is unloaded, so that
// no earlier companion stays on the unit.
void soldier::bind_animation(int32_t id) {
    if (id == anim.animation_id) return;
    const animation_binding b = binding_of(id);
    anim.direction_field = anim_row::value(b.first_row, anim_row::Direction);
    const int32_t row = b.row;
    load_model_and_animation(row, b.model);
    if (anim_row::model_number(row) == 2) {
        anim.companion_model = CompanionModel;
        load_companion_model(row, CompanionModel);
        return;
    }
    anim.companion_model = 0;
    if (anim.clumps[2]) unload_model(2);
}

void soldier::prepare_first_animations() {
    if (!AnimationLengths || aboard_vehicle != 0) return;
    // Every unit starts crouched on a random rest: a crew on its rest (1),
    // a man on 1, 17 or 124-127 as the draw falls.
    static constexpr int32_t CrouchedRests[] = {1, 17, 124, 125, 126, 127};
    // A crew uses only the first entry of the list, 1; a man prepares all six, since the draw has
    // not been made yet.
    const bool crew = is_vehicle_unit();
    const size_t count = crew ? 1 : std::size(CrouchedRests);
    int32_t models[std::size(CrouchedRests)] = {};
    size_t modelCount = 0;
    for (size_t i = 0; i < count; ++i) {
        const animation_binding b = binding_of(anim_set_base() + CrouchedRests[i]);
        AnimationLengths->row_animation(b.row, crew);
        // Several rests can share a model, so each distinct model is prepared once per unit. The
        // animation of the row is still read above for every rest.
        if (std::find(models, models + modelCount, b.model) != models + modelCount) continue;
        models[modelCount++] = b.model;
        prepare_model(b.model);
    }
    // Every file the man's set may play, read with the battle rather than by
    // the tick that first plays it: a change of animation then reads nothing.
    const int32_t base = anim_set_base();
    // Crews stop here, which is why the loop below can pass false for crew. The rest depends on
    // first_ask_of_set, so the whole set is not gone through for every man who uses it.
    if (crew || base < 0 || !AnimationLengths->first_ask_of_set(base)) return;
    for (int32_t id = base; id < base + AnimSetIds && id < MaxAnimRecords; ++id) {
        if (!AnimRecordRead[id]) continue;
        const int32_t row = binding_of(id).row;
        AnimationLengths->row_animation(row, false);
        if (anim_row::model_number(row) == 2) AnimationLengths->companion_animation(row, false);
    }
}

// Animation events: the end of an animation, the fire frame of an infantry
// firing animation and a crewman's shot on his vehicle's fire frame.
namespace {

constexpr int32_t HandToHandDelayMs = 50;
constexpr int32_t AfterBlowRestMs = 1200;

bool in_range(int32_t a, int32_t lo, int32_t hi) { return a >= lo && a <= hi; }
// Weapon kinds that get one more fire call at the end of the firing animation, in
// on_animation_end.
bool shoots_again_at_once(int32_t weapon_kind) {
    return weapon_kind == 4 || weapon_kind == 5 || weapon_kind == 6 || weapon_kind == 10 || weapon_kind == 12;
}

// One round of the slot in use; none for the grenades, the hands or an
// empty slot.
void expend_shot(soldier& u) {
    const int32_t slot = u.current_weapon_slot();
    weapon_slot* record = unit_fire::slot_record(u, slot);
    if (!record) return;
    u.shot_rounds_left = u.expend_round(record);
}

}  // namespace

// Decides what follows a finished animation. next starts as the row's successor; the cases may
// replace it, queue actions, fire again or end the burst. Whatever is left goes through
// set_animation on the last line, where -1 means that nothing is started from here.
void soldier::on_animation_end() {
    const int32_t row = anim.animation_row;
    // A row whose Loop value is 1 has no successor and leaves the animation as it is.
    int32_t next = anim_row::value(row, anim_row::Loop) != 1 ? anim_row::next(row) : -1;
    const int32_t rel = anim.animation_id - anim_set_base();
    const auto fire_once = [this] {
        if (fire.target_unit != -1)
            fire_at_target();
        else
            fire_at_point();
    };
    const auto end_burst = [this] {
        fire.shots_fired = 0;
        if (fire.target_unit != -1)
            end_fire_at_unit();
        else
            end_fire();
    };
    // After a wound a moving man goes on moving, starting with a walk, and anyone else rests.
    if (in_range(rel, 67, 96) || rel == Wound) {
        next = -1;
        if (action == UNIT_ACT_MOVE_AVG) {
            queue_action(UNIT_ACT_MOVE_AVG, -1, 1, 0);
            next = 2;
        } else {
            queue_action(UNIT_ACT_REST, -1, 0, 0);
        }
    } else {
        switch (rel) {
        case 53: case 54:
            // A man who was prone before he was brought up for this animation is sent back down
            // before he moves on.
            if (anim.stance != 0 && anim.previous_stance == 0) anim.set_stance(*this, 0);
            queue_action(UNIT_ACT_MOVE_AVG, -1, 1, 0);
            next = 2;
            break;
        case 56: case 57: case 58: case 59:
            queue_action(UNIT_ACT_MOVE_AVG, -1, 1, 0);
            next = 2;
            break;
        case 4: case 5: case 30: case 31: case 50: case 51:
            // A turn made as part of a move starts no successor, leaving the choice of walk to
            // update_action_animation.
            if (move_action(action)) next = -1;
            break;
        case 6: case 33: case 47: queue_action(UNIT_ACT_AIM, -1, 0, 0); break;
        case 9: case 16: case 27: case 43: queue_action(UNIT_ACT_REST_AIM, -1, 0, 0); break;
        case 10: case 28: case 44:
            // Crews count no shots here, since crew_fire_on_frame does that on the fire frame. A
            // driving vehicle changes its action directly and plays its rest at once, while a
            // gun's crew goes through the queue.
            if (vehicle_kind == 2) {
                previous_action = action;
                action = UNIT_ACT_REST;
                next = RandomRest;
            } else if (vehicle_kind == 1) {
                queue_action(UNIT_ACT_REST, -1, 0, 0);
                queue_action(UNIT_ACT_REST, -1, 0, 0);
            } else {
                // Only the heavy classes spend their round here: the others
                // spent it at the fire frame.
                if (heavy_weapon_class(anim_class)) discharge_weapon();
                // This extra call is not counted in shots_fired by the code here; the counted one
                // follows.
                if (shoots_again_at_once(fire.weapon_kind)) fire_once();
                // Counts the shot just finished. With a burst_length of 3 the first and second
                // ends fire again, and the third ends the burst.
                if (++fire.shots_fired < fire.burst_length)
                    fire_once();
                else
                    end_burst();
            }
            break;
        // The end of the halt that update_action_animation starts when a walk stops.
        case 3: case 20: case 26: queue_action(UNIT_ACT_REST, -1, 0, 0); break;
        case 8: case 32: case 48: case 121: case 122: case 123: {
            const vehicle* v = vehicle_kind == 2 ? crew_vehicle(*this) : nullptr;
            // With a nonzero mount4_heading the vehicle goes to rest without firing or counting a
            // shot.
            if (v && v->mount4_heading != 0.0f) {
                queue_action(UNIT_ACT_REST, -1, 0, 0);
                break;
            }
            // Here the shot itself is released at the end of the animation, so it is counted and
            // fired before the burst is tested. A burst_length of 1 fires once and ends.
            ++fire.shots_fired;
            fire_once();
            if (fire.shots_fired >= fire.burst_length) end_burst();
            break;
        }
        case 29:
            // For a vehicle's crew 29 is the bail-out.
            if (vehicle_kind == 2) status = 3;
            break;
        case 12: case 13: case 35: case 39: case 46:
            if (action == UNIT_ACT_DEATH) {
                anim.speed_factor_b = 0.0f;  // the pose freezes
                status = casualty_state;
                abort_fire();
                next = -1;
            }
            break;
        case 36: case 37: case 38: case 66: hand_to_hand_step(); break;
        default: break;
        }
    }
    // The successor is resolved like any request, so 2 gives a standing man one of his standing
    // walks. An active override keeps its animation.
    if (anim.override_flag != 1 && next != -1) anim.common_animation = set_animation(next) - anim_set_base();
}

// Runs at the end of each blow. It strikes, then queues another blow while the burst lasts and the
// target can still fight; otherwise it ends the fight. Without an active target it ends the fire
// without striking.
void soldier::hand_to_hand_step() {
    if (!fire.firing || fire.target_unit == -1) {
        end_fire();
        return;
    }
    const soldier* t = unit_at(fire.target_unit);
    // Tested before the blow, so a man already dead or surrendered is not struck.
    if (!t || !not_dead(*t) || t->surrendered) {
        end_fire_at_unit();
        return;
    }
    strike_target();
    ++fire.shots_fired;
    // The target is tested again because the blow just struck may have changed its state.
    if (fire.shots_fired < fire.burst_length && fit_or_wounded(*t) && !t->surrendered) {
        fire.cooldown_ms = fire_delay_ms();
        queue_action(UNIT_ACT_H2H, -1, HandToHandDelayMs, 0);
    } else {
        fire.shots_fired = 0;
        end_fire_at_unit();
        queue_action(UNIT_ACT_REST, -1, AfterBlowRestMs, 0);
    }
}

namespace {

constexpr int32_t NodeTableSize = 35;
constexpr int32_t WeaponClasses = 20;

// The muzzle-flash node of an infantry model by weapon animation class; the
// node before it holds the weapon.
constexpr int32_t FlashNodeTable[WeaponClasses] = {13, 21, 21, 21, 13, 21, 21, 21, 21, 21,
                                                   13, 21, 21, 21, 21, 21, 21, 21, 21, 21};

// The flash node of the class in this hierarchy; -1 when the class lies
// outside the table or the hierarchy has no such node (then it has no
// weapon node either).
int32_t flash_node(const kit::AnimHierarchy* h, int32_t anim_class) {
    // Class 0 has its flash at node 13 and its weapon at 12, so the hierarchy needs at least 14
    // nodes for either to be used.
    if (!h || anim_class < 0 || anim_class >= WeaponClasses) return -1;
    const int32_t node = FlashNodeTable[anim_class];
    return node < h->NumNodes() ? node : -1;
}

// Scaling before the node's own matrix: every vertex skinned to the node
// lands on its origin at 0.
void scale_node(kit::AnimHierarchy* h, int32_t node, float scale) { h->ScaleNodeMatrix(node, scale); }

}  // namespace

// Scales the weapon and flash nodes for the current frame and, for infantry outside the heavy
// classes, sets off the shot on the fire frame. A surrendered man's weapon is shrunk to nothing.
// The flash is scaled to 0 unless this call falls in its frames.
void anim_state::update_weapon_nodes(kit::AnimHierarchy* hierarchy, soldier& unit) {
    const int32_t flash = flash_node(hierarchy, unit.anim_class);
    if (flash >= 0 && unit.surrendered) scale_node(hierarchy, flash - 1, 0.0f);
    const int32_t kind = anim_row::value(animation_row, anim_row::FireKind);
    flash_scale = 0.0f;
    if (kind != 0 && kind != 2) {
        const int32_t whole = static_cast<int32_t>(frame_time);
        // Effects are judged once per whole frame, however many calls fall within it.
        if (whole != last_whole_frame) {
            last_whole_frame = whole;
            const int32_t fire_frame = anim_row::value(animation_row, anim_row::FireFrame);
            // Reaching or passing the fire frame is enough, so a long step that jumps over it
            // still shoots. fired then stops a second shot on later frames.
            if (whole >= fire_frame && !fired && !heavy_weapon_class(unit.anim_class)) {
                unit.show_shot_effects();
                unit.play_shot_sound(false);
                expend_shot(unit);
                fired = 1;
            }
            // The window is half open: a fire frame of 5 with 2 flash frames lights frames 5 and
            // 6. The scale is drawn anew for each, from 0.75 to 1.24.
            if (whole >= fire_frame && whole < fire_frame + anim_row::value(animation_row, anim_row::FlashFrames))
                flash_scale = 0.75f + 0.01f * static_cast<float>(DrawKitRand() % 50);
        }
    }
    if (flash >= 0) scale_node(hierarchy, flash, flash_scale);
}

void anim_state::find_weapon_node(kit::AnimHierarchy* hierarchy, const soldier& unit) {
    // Capped at 35 however many nodes the hierarchy has.
    node_count = hierarchy ? std::min(hierarchy->NumNodes(), NodeTableSize) : 0;
    weapon_node_matrix = nullptr;
    if (unit.is_vehicle_unit() || !hierarchy) return;
    const int32_t flash = flash_node(hierarchy, unit.anim_class);
    // Points into the hierarchy's own matrices, so it must be looked up again whenever the
    // hierarchy is replaced. Testing for 1 or more keeps the weapon node's index from going below
    // 0.
    if (flash >= 1) weapon_node_matrix = const_cast<kit::Matrix*>(hierarchy->MatrixSlot(flash - 1));
}

void anim_state::reset_node_table() {
    for (anim_node_entry& n : nodes) n = anim_node_entry{};
}

// Called on the crewman but timed by the animation of the vehicle's own unit. The frame and fired
// marks belong to that unit, while the rounds, the burst count and the target belong to the
// crewman.
void soldier::crew_fire_on_frame() {
    const vehicle* v = crew_vehicle(*this);
    soldier* owner = v && v->unit ? v->unit : vehicle_unit;
    if (!owner) return;
    anim_state& va = owner->anim;
    // The second mount set fires on the set's row 28, which is no multiple
    // of ten: its shots never went off, and its bursts never ended.
    if (va.animation_row % 10 != 0 && va.animation_row - owner->anim_set_base() != SecondFireRow) return;
    // The shot of this animation has already gone off; later calls only clear the vehicle unit's
    // actions.
    if (va.fired) {
        owner->clear_actions();  // a vehicle clears instead of queueing
        return;
    }
    const int32_t f = static_cast<int32_t>(va.frame_time);
    // Nothing more to judge until the animation reaches another whole frame.
    if (f == va.last_whole_frame) return;
    va.last_whole_frame = f;
    if (f < anim_row::value(va.animation_row, anim_row::FireFrame)) return;
    show_shot_effects();
    play_shot_sound(false);
    reload_pending = 0;
    expend_shot(*this);
    // A crew's burst runs one shot past its length.
    if (++fire.shots_fired > fire.burst_length) {
        // With a burst_length of 3 the counts 1 to 3 pass by, and the fourth shot arrives here and
        // ends the burst.
        fire.shots_fired = 0;
        if (fire.target_unit != -1)
            end_fire_at_unit();
        else
            end_fire();
        owner->clear_actions();
        reload_pending = 0;
    }
    // Set last, after every early return, so a call that did not shoot leaves the shot still due.
    va.fired = 1;
}
