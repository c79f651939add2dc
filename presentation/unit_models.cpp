// Unit and vehicle models.
#include "presentation/unit_models.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/options.h"
#include "environment/clump.h"
#include "environment/model_loading.h"
#include "kit/anim.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "modelfiles/modelfiles.h"
#include "presentation/faces.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "simulation/unit_actions.h"
#include "simulation/vehicle.h"
#include "win/debug.h"

void LoadTurnAnimDurations() {
    // Indexed by stance: prone, crouched, standing.
    static const char* const files[3] = {"models\\rifle\\031.anm", "models\\rifle\\004.anm",
                                         "models\\rifle\\050.anm"};
    for (int stance = 0; stance < 3; ++stance) {
        kit::Animation* turn = modelfiles::LoadAnimationFile(files[stance]);
        if (!turn) {
            // Without the file a turn still has to end: one second it is.
            TurnAnimDurations[stance] = 1.0f;
            win::DebugOutput(std::string("Turn animation ") + files[stance] + " missing; turns take 1 s\n");
            continue;
        }
        TurnAnimDurations[stance] = turn->duration;
        kit::Animation::Destroy(turn);
    }
}

const int32_t UnitLodSourceTable[1][10] = {{0, 0, 2, 2, 4, 4, 6, 6, 6, 10}};

namespace {

// The holder's atomics with a geometry, in the walk's order.
std::vector<kit::Atomic*> AtomicsOf(kit::Clump* clump) {
    std::vector<kit::Atomic*> all(clump ? static_cast<size_t>(clump->CountAtomics()) : 0u);
    AtomicCollection list{all.data(), static_cast<int>(all.size()), 0};
    if (clump) clump->ForAllAtomics(CollectAtomics, &list);
    all.resize(static_cast<size_t>(list.count));
    return all;
}

// The coarse levels' geometries by the image they were read from (its
// 128-bit hash and size): many men share a model, skin and face, and each
// change of model would read the same levels again. The cache holds a
// reference to each geometry; it lasts while any unit model does.
using ImageKey = std::pair<std::pair<uint64_t, uint64_t>, uint64_t>;
std::map<ImageKey, std::vector<kit::Geometry*>> g_levelGeometries;
int g_liveInstances = 0;

ImageKey KeyOf(const modelfiles::StreamMemoryBlock& image) {
    const XXH128_hash_t hash = XXH3_128bits(image.buffer, image.size);
    return {{hash.high64, hash.low64}, image.size};
}

// The images' keys by their names while unit models are in play: a name
// then stands for the same bytes, and a known image is not built again.
std::map<std::string, ImageKey> g_namedImages;

// What the map holds for the named image; null when it is not known.
template <typename Map>
const typename Map::mapped_type* Named(const Map& map, const FaceSkinImageName& name) {
    if (!UnitModelsInPlay()) return nullptr;
    auto key = g_namedImages.find(name.text);
    if (key == g_namedImages.end()) return nullptr;
    auto found = map.find(key->second);
    return found == map.end() ? nullptr : &found->second;
}

// The named image built, and its key; false when it cannot be built.
bool BuildAndKey(const FaceSkinImageName& name, modelfiles::StreamMemoryBlock& image, ImageKey& key) {
    if (!BuildNamedImage(name, &image)) return false;
    key = KeyOf(image);
    if (UnitModelsInPlay()) g_namedImages[name.text] = key;
    return true;
}

// The geometries of the level the named image holds, in the atomic walk's
// order (null where an atomic has none); empty when it holds no model,
// null when it cannot be built.
const std::vector<kit::Geometry*>* LevelGeometries(const FaceSkinImageName& name) {
    if (const auto* known = Named(g_levelGeometries, name)) return known;
    modelfiles::StreamMemoryBlock image;
    ImageKey key;
    if (!BuildAndKey(name, image, key)) return nullptr;
    auto found = g_levelGeometries.find(key);
    if (found != g_levelGeometries.end()) {
        std::free(image.buffer);
        return &found->second;
    }
    std::vector<kit::Geometry*> geometries;
    if (kit::Clump* read = ReadDffClumpFromMemory(&image, 0)) {
        for (kit::Atomic* a : AtomicsOf(read)) {
            if (a->geometry) a->geometry->AddRef();
            geometries.push_back(a->geometry);
        }
        kit::Clump::Destroy(read);
    }
    return &g_levelGeometries.emplace(key, std::move(geometries)).first->second;
}

// The main levels the same way: each image read once into a template
// that every man of that image is built from (null: the image holds no
// model).
std::map<ImageKey, std::unique_ptr<modelfiles::ClumpTemplate>> g_mainLevels;

// The main level's template; null with *built false when the image cannot
// be built.
const modelfiles::ClumpTemplate* MainLevel(const FaceSkinImageName& name, bool& built) {
    built = true;
    if (const auto* known = Named(g_mainLevels, name)) return known->get();
    modelfiles::StreamMemoryBlock image;
    ImageKey key;
    if (!BuildAndKey(name, image, key)) {
        built = false;
        return nullptr;
    }
    auto found = g_mainLevels.find(key);
    if (found != g_mainLevels.end()) {
        std::free(image.buffer);
        return found->second.get();
    }
    auto read = std::make_unique<modelfiles::ClumpTemplate>();
    if (!ReadDffTemplateFromMemory(&image, *read)) read.reset();
    return g_mainLevels.emplace(key, std::move(read)).first->second.get();
}

// One run of coarse slots, from its first, and the image it is read from.
struct LevelRun {
    int first = 0;
    bool named = false;
    FaceSkinImageName name;
};

// Unit models whose coarse levels are named but not yet read: only drawing
// picks a level, and a battle without a window never draws, so the levels
// are read before the first frame that could show them. Display only.
// Kept in the order they were loaded, and found by holder: a holder is
// let go or loaded again many times between two frames, or always when
// no window draws.
std::list<std::pair<ClumpWrapperClass*, std::vector<LevelRun>>> g_pendingLevels;
std::unordered_map<ClumpWrapperClass*, decltype(g_pendingLevels)::iterator> g_pendingHolders;

}  // namespace

void ReleaseUnitModelLevels() {
    // The pending names point into the files let go below.
    g_pendingLevels.clear();
    g_pendingHolders.clear();
    for (auto& entry : g_levelGeometries)
        for (kit::Geometry* g : entry.second)
            if (g) g->Release();
    g_levelGeometries.clear();
    g_mainLevels.clear();
    g_namedImages.clear();
    ForgetModelFiles();
}

bool UnitModelsInPlay() { return g_liveInstances > 0; }

namespace {

// Slots 0 and 1: the model's own geometry. Returns the first coarse slot.
int SetupOwnLevel(const std::vector<kit::Atomic*>& atomics, const int32_t* table, float range) {
    int s = 0;
    do {
        for (kit::Atomic* a : atomics) {
            if (!a->geometry) continue;
            a->SetLodGeometry(s, a->geometry);
            if (range != 0.0f && s == 0) a->SetLodRange(range);
        }
        ++s;
    } while (s < kit::kLodSlots && table[s] < s);
    return s;
}

LevelRun NameLevelRun(int32_t model, const soldier& unit, int first) {
    LevelRun run;
    run.first = first;
    run.named = NameFaceSkinModelImage(model, unit, first, run.name);
    return run;
}

// The run's slots; returns the slot after it.
int FillLevelRun(const std::vector<kit::Atomic*>& atomics, const int32_t* table, const LevelRun& run) {
    std::vector<kit::Geometry*> level(atomics.size(), nullptr);
    const std::vector<kit::Geometry*>* coarse = run.named ? LevelGeometries(run.name) : nullptr;
    for (size_t i = 0; coarse && i < atomics.size() && i < coarse->size(); ++i) level[i] = (*coarse)[i];
    int s = run.first;
    do {
        for (size_t i = 0; i < atomics.size(); ++i) {
            kit::Atomic* a = atomics[i];
            if (!a->geometry || !a->lod) continue;
            // Unread, the slot keeps the next finer level's geometry.
            kit::Geometry* g = level[i] ? level[i] : a->lod->slots[static_cast<size_t>(run.first - 1)];
            if (g) a->SetLodGeometry(s, g);
        }
        ++s;
    } while (s < kit::kLodSlots && table[s] < s);
    return s;
}

// The first slot of each coarse run after the one at s.
int NextRun(const int32_t* table, int s) {
    do ++s;
    while (s < kit::kLodSlots && table[s] < s);
    return s;
}

void ForgetPendingLevels(ClumpWrapperClass* w) {
    auto found = g_pendingHolders.find(w);
    if (found == g_pendingHolders.end()) return;
    g_pendingLevels.erase(found->second);
    g_pendingHolders.erase(found);
}

// As SetupUnitModelLevels(holder, 9, model, 0, 110, unit) with the coarse
// runs named now (the skin counter counts them in the same order) and read
// by CompleteUnitModelLevels. Only while unit models are in play, which
// keeps the named files' bytes.
void SetupUnitModelLevelsLater(ClumpWrapperClass& holder, int32_t model, const soldier& unit) {
    const int32_t* table = UnitLodSourceTable[0];
    std::vector<LevelRun> runs;
    for (int s = SetupOwnLevel(AtomicsOf(holder.GetClump()), table, 110.0f); s < kit::kLodSlots; s = NextRun(table, s))
        runs.push_back(NameLevelRun(model, unit, s));
    // Every load forgets the holder's earlier runs first.
    ForgetPendingLevels(&holder);
    g_pendingHolders[&holder] = g_pendingLevels.emplace(g_pendingLevels.end(), &holder, std::move(runs));
}

}  // namespace

void SetupUnitModelLevels(ClumpWrapperClass& holder, int levels, int32_t model, int row, float range,
                          const soldier& unit) {
    const int32_t* table = UnitLodSourceTable[row == 0 ? row : 0];  // the one row there is
    const std::vector<kit::Atomic*> atomics = AtomicsOf(holder.GetClump());
    int s = SetupOwnLevel(atomics, table, range);
    if (levels <= 0) return;
    // Then one run of slots per coarser level, the last (9) included; each
    // named and read in turn, as an image name out of play holds the file
    // only until the next is named.
    while (s < kit::kLodSlots) s = FillLevelRun(atomics, table, NameLevelRun(model, unit, s));
}

void CompleteUnitModelLevels() {
    const int32_t* table = UnitLodSourceTable[0];
    for (const auto& [holder, runs] : g_pendingLevels) {
        const std::vector<kit::Atomic*> atomics = AtomicsOf(holder->GetClump());
        for (const LevelRun& run : runs) FillLevelRun(atomics, table, run);
    }
    g_pendingLevels.clear();
    g_pendingHolders.clear();
}

namespace {

// A unit's drawn model holder: what the lock-step side asked it to show,
// kept until something reads the model (a frame drawn, the pointer's hit
// test, a vehicle's parts shown or its flash placed), which builds it once
// however often the man changed models meanwhile. A battle without a
// window never builds one.
class UnitModelHolder final : public ClumpWrapperClass {
public:
    soldier* unit = nullptr;
    int32_t holder = 0;
    int32_t model = 0;
    int32_t mode = -1;
    bool wanted = false;  // asked for and not yet built
    uint8_t flags = 0;    // the atomics' render flags once built
    const kit::AnimHierarchy* skin = nullptr;
    size_t waiting = 0;  // place in g_unbuilt while wanted
};

std::vector<UnitModelHolder*> g_unbuilt;

UnitModelHolder* Instance(const soldier& unit, int32_t h) {
    return h >= 0 && h < 3 ? static_cast<UnitModelHolder*>(unit.model_instances[h]) : nullptr;
}

void StopWaiting(UnitModelHolder& w) {
    if (!w.wanted) return;
    w.wanted = false;
    UnitModelHolder* last = g_unbuilt.back();
    g_unbuilt[w.waiting] = last;
    last->waiting = w.waiting;
    g_unbuilt.pop_back();
}

// The drawn atomics are skinned by a hierarchy of the lock-step side (not
// owned here): its poses, blends and node scaling are what is shown.
void SkinWith(UnitModelHolder& w, const kit::AnimHierarchy* hierarchy) {
    w.skin = hierarchy;
    if (kit::Clump* clump = w.GetClump())
        for (kit::Atomic* atomic : clump->atomics) atomic->hierarchy = const_cast<kit::AnimHierarchy*>(hierarchy);
}

void SetFlags(UnitModelHolder* w, uint8_t flags) {
    if (!w) return;
    w->flags = flags;
    if (kit::Clump* clump = w->GetClump())
        for (kit::Atomic* atomic : clump->atomics) atomic->flags = flags;
}

// A vehicle's drawn parts stand as the battle posed and turned them (its
// wheels, turret, mounts, recoil and hatches): the frames below the root
// take the battle's local matrices, both models walked alike.
void FollowPosedParts(const soldier& unit, int32_t h, kit::Clump& drawn) {
    const auto* posed = static_cast<const kit::Clump*>(unit.anim.clumps[h]);
    if (!posed || !posed->frame || !drawn.frame) return;
    kit::Frame* from = posed->frame->NextInWalk(posed->frame);
    kit::Frame* to = drawn.frame->NextInWalk(drawn.frame);
    for (; from && to; from = from->NextInWalk(posed->frame), to = to->NextInWalk(drawn.frame))
        to->modelling = from->modelling;
    drawn.frame->UpdateObjects();
}

void Place(UnitModelHolder& w) {
    const soldier& unit = *w.unit;
    w.SetPosition(unit.position.x, unit.position.y, unit.position.z);
    w.SetHeading(unit.facing);
    w.SetPitch(unit.pitch);
    w.SetRoll(unit.roll);
    if (!w.GetClump()) return;
    if (unit.is_vehicle_unit()) FollowPosedParts(unit, w.holder, *w.GetClump());
    w.Place();
}

// The face-and-skin image of the model (else its file), with levels of
// detail for infantry, skinned, flagged and placed as last asked.
void Build(UnitModelHolder& w) {
    StopWaiting(w);
    soldier& unit = *w.unit;
    const bool crew = unit.is_vehicle_unit();
    bool loaded = false;
    FaceSkinImageName name;
    bool built = false;
    const modelfiles::ClumpTemplate* main =
        w.holder != 2 && NameFaceSkinModelImage(w.model, unit, 0, name) ? MainLevel(name, built) : nullptr;
    if (built) {
        // Out first, as a load from memory has it.
        w.UnloadClump();
        loaded = w.TakeBuiltClump(main ? modelfiles::BuildClumpFromTemplate(*main) : nullptr);
        if (loaded && !crew) SetupUnitModelLevelsLater(w, w.model, unit);
    }
    if (!loaded) {
        // The fallbacks lie in the models folder itself.
        const std::string number = std::to_string(w.model);
        const std::string folder = w.model == 22001 || w.model == 22002 ? "models\\"
                                   : crew                               ? "models\\vehicle\\"
                                                                        : "models\\unit_dff\\";
        loaded = w.LoadClump((folder + number + ".dff").c_str(), w.mode == 2 ? 2 : -1);
    }
    if (!loaded) return;
    SkinWith(w, w.skin);
    SetFlags(&w, w.flags);
    Place(w);
}

// The holder as this file made it: a caller may have put a wrapper of its
// own there, which only this file's readers meet.
UnitModelHolder* Ours(const soldier& unit, int32_t h) {
    return h >= 0 && h < 3 ? dynamic_cast<UnitModelHolder*>(static_cast<ClumpWrapperClass*>(unit.model_instances[h]))
                           : nullptr;
}

// The unit's holders built where they wait.
void BuildUnit(const soldier& unit) {
    for (int32_t h = 0; h < 3; ++h)
        if (UnitModelHolder* w = Ours(unit, h); w && w->wanted) Build(*w);
}

}  // namespace

void PrepareUnitModelInstance(soldier& unit, int32_t h) {
    if (h < 0 || h > 2 || unit.model_instances[h]) return;
    auto* w = new UnitModelHolder;
    w->unit = &unit;
    w->holder = h;
    unit.model_instances[h] = w;
    ++g_liveInstances;
    // Every holder may wait at once: room for them all, made now.
    if (g_unbuilt.capacity() < size_t(g_liveInstances)) g_unbuilt.reserve(2 * size_t(g_liveInstances));
}

void RequestUnitModelInstance(soldier& unit, int32_t h, int32_t model, int32_t mode) {
    if (h < 0 || h > 2) return;
    PrepareUnitModelInstance(unit, h);
    UnitModelHolder* w = Instance(unit, h);
    // Every way on replaces the clump.
    ForgetPendingLevels(w);
    w->UnloadClump();
    w->model = model;
    w->mode = mode;
    w->flags = 0;
    w->skin = static_cast<const kit::AnimHierarchy*>(unit.anim.hierarchies[h]);
    if (!w->wanted) {
        w->wanted = true;
        w->waiting = g_unbuilt.size();
        g_unbuilt.push_back(w);
    }
    Place(*w);
}

void LoadUnitModelInstance(soldier& unit, int32_t h, int32_t model, int32_t mode) {
    RequestUnitModelInstance(unit, h, model, mode);
    if (UnitModelHolder* w = Instance(unit, h)) Build(*w);
}

void BuildUnitModels() {
    while (!g_unbuilt.empty()) Build(*g_unbuilt.back());
}

ClumpWrapperClass* BuiltUnitModel(const soldier& unit) {
    if (unit.model_slot < 0 || unit.model_slot > 2) return nullptr;
    if (UnitModelHolder* w = Ours(unit, unit.model_slot); w && w->wanted) Build(*w);
    return static_cast<ClumpWrapperClass*>(unit.model_instances[unit.model_slot]);
}

void UnloadUnitModelInstance(soldier& unit, int32_t h) {
    UnitModelHolder* w = Instance(unit, h);
    if (!w) return;
    ForgetPendingLevels(w);
    StopWaiting(*w);
    w->UnloadClump();
    delete w;
    unit.model_instances[h] = nullptr;
    if (--g_liveInstances == 0) ReleaseUnitModelLevels();
}

void ShowUnitModelInstance(soldier& unit, bool shown) {
    SetFlags(Instance(unit, unit.model_slot), shown ? kit::kAtomicRender | kit::kAtomicCollisionTest : 0);
}

namespace {

// The drawn model's atomic by its place in the model file: the clump holds
// them newest first, the reverse of the file.
kit::Atomic* AtomicInFileOrder(const soldier& unit, int32_t n) {
    ClumpWrapperClass* w = BuiltUnitModel(unit);
    kit::Clump* clump = w ? w->GetClump() : nullptr;
    if (!clump || n < 0 || static_cast<size_t>(n) >= clump->atomics.size()) return nullptr;
    return clump->atomics[clump->atomics.size() - 1 - static_cast<size_t>(n)];
}

}  // namespace

void ShowVehicleCrewFigures(const vehicle& v, uint8_t flags) {
    if (!v.unit) return;
    const int32_t count = std::min(v.crew_figure_count, MaxCrewFigures);
    for (int32_t i = 0; i < count; ++i)
        // A class-2 vehicle counts figures it does not keep.
        if (kit::Atomic* a = AtomicInFileOrder(*v.unit, v.crew_figures[i])) a->flags = flags;
}

void ShowVehicleHatchParts(soldier& unit, bool) {
    const vehicle* v = vehicle_at(unit.own_vehicle);
    if (!v) return;
    // The second part keeps its flags while the options' trees are on.
    const int32_t cleared = TheOptions && TheOptions->trees ? 1 : 2;
    for (int32_t i = 0; i < cleared; ++i)
        if (kit::Atomic* a = AtomicInFileOrder(unit, v->special_atomics[i])) a->flags = 0;
}

void PlaceUnitModelInstance(soldier& unit) {
    for (int32_t h = 0; h < 3; ++h)
        if (UnitModelHolder* w = Instance(unit, h)) Place(*w);
}

void BindUnitModelHierarchy(soldier& unit, int32_t holder, const kit::AnimHierarchy* hierarchy) {
    if (UnitModelHolder* w = Instance(unit, holder)) SkinWith(*w, hierarchy);
}

kit::Frame* get_mount_flash_frame(const vehicle& v, int mount) {
    if (mount < 0 || mount >= VehicleMounts || !v.unit) return nullptr;
    const kit::Frame* muzzle = v.mounts[mount].muzzle_frame;
    if (!muzzle) return nullptr;
    // The drawn clump walks its frames in the posed clump's order (as the
    // posed parts are followed), and only the drawn one stands in the world.
    BuildUnit(*v.unit);
    for (int32_t h = 0; h < 3; ++h) {
        const auto* posed = static_cast<const kit::Clump*>(v.unit->anim.clumps[h]);
        ClumpWrapperClass* w = Instance(*v.unit, h);
        if (!posed || !posed->frame || !w || !w->GetClump() || !w->GetClump()->frame) continue;
        kit::Frame* drawnRoot = w->GetClump()->frame;
        const kit::Frame* from = posed->frame;
        kit::Frame* to = drawnRoot;
        for (; from && to; from = from->NextInWalk(posed->frame), to = to->NextInWalk(drawnRoot))
            if (from == muzzle) return to;
    }
    return nullptr;
}
