// Clump wrappers.
#include "environment/clump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/angles.h"
#include "environment/environment_seam.h"
#include "environment/model_loading.h"
#include "kit/frame_watch.h"
#include "kit/kit.h"
#include "modelfiles/modelfiles.h"
#include "win/debug.h"

namespace {

ClumpWrapperClass* g_firstWrapper = nullptr;
kit::World* g_world = nullptr;
ClumpHoldCheck g_holdCheck = nullptr;


Vec3 ToVec3(const kit::V3d& v) { return {v.x, v.y, v.z}; }

Vec3 WorldOrigin() { return g_world ? ToVec3(g_world->box.inf) : Vec3{0, 0, 0}; }

// The atomic's bounding sphere carried into world space, relative to the
// world's origin.
Vec3 AtomicCentre(kit::Atomic* atomic, float& radius) {
    const kit::Sphere& s = atomic->GetBoundingSphere();
    radius = s.radius;
    kit::V3d centre = atomic->frame ? kit::TransformPoint(atomic->frame->GetLTM(), s.center) : s.center;
    return ToVec3(centre) - WorldOrigin();
}

void WarnStillInWorld(const char* where, const char* name) {
    win::DebugOutput(std::string(where) + " - Clump " + name + " was still in world.\n");
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

ClumpWrapperClass::ClumpWrapperClass() : Collideable(CollideClump), Updateable(0, "ClumpWrapper") {
    SetRunsInPhase0WhenAsked();
    // A change too deep in some model to find its wrapper moves them all.
    kit::SetWatchOverflow(&ClumpWrapperClass::AllMoved);
    nextWrapper = g_firstWrapper;
    g_firstWrapper = this;
}

ClumpWrapperClass::~ClumpWrapperClass() {
    Watch(false);
    if (clump) {
        if (InWorld()) {
            WarnStillInWorld("~ClumpWrapperClass()", name);
            RemoveFromWorld();
        }
        kit::Clump::Destroy(clump);
        clump = nullptr;
    }
    if (animation) kit::Animation::Destroy(animation);
    for (ClumpWrapperClass** link = &g_firstWrapper; *link; link = &(*link)->nextWrapper) {
        if (*link == this) {
            *link = nextWrapper;
            break;
        }
    }
}

ClumpWrapperClass* ClumpWrapperClass::FirstWrapper() { return g_firstWrapper; }

void CleanupAllClumps() {
    while (ClumpWrapperClass* wrapper = g_firstWrapper) {
        if (wrapper->clump && wrapper->InWorld()) {
            WarnStillInWorld("CleanupAllClumps()", wrapper->name);
            wrapper->RemoveFromWorld();
        }
        // Its destructor takes it off the list.
        delete wrapper;
    }
}

void SetClumpWorld(kit::World* world) {
    // The origin every wrapper is placed from may have changed.
    if (world != g_world) ClumpWrapperClass::AllMoved();
    g_world = world;
}

void ClumpWrapperClass::AllMoved() {
    for (ClumpWrapperClass* w = g_firstWrapper; w; w = w->nextWrapper) w->Moved();
}

// The clump's root frame tells the wrapper of every change below it.
void ClumpWrapperClass::Watch(bool on) {
    if (!clump || !clump->frame) return;
    kit::Frame* root = clump->frame;
    if (on && root->watcher != this) {
        if (root->watcher) kit::CountFrameWatcher(-1);
        root->watcher = this;
        kit::CountFrameWatcher(1);
    } else if (!on && root->watcher == this) {
        root->watcher = nullptr;
        kit::CountFrameWatcher(-1);
    }
}
kit::World* ClumpWorld() { return g_world; }
void SetClumpHoldCheck(ClumpHoldCheck check) { g_holdCheck = check; }

bool WorldHeld() { return g_holdCheck && g_holdCheck(); }

bool ClumpWrapperClass::LoadClump(const char* file, int mode) {
    UnloadClump();
    if (!file) return false;
    std::snprintf(name, sizeof name, "%s", file);
    if (!TakeClump(ReadDffClump(file, nullptr))) return false;
    if (mode == NoParts)
        LinkPartSpheres();
    else if (mode == MarkedParts)
        BuildMarkedCollisionParts();
    else
        BuildCollisionParts();
    return true;
}

bool ClumpWrapperClass::LoadClumpFromMemory(modelfiles::StreamMemoryBlock* image, int keep, int) {
    UnloadClump();
    return TakeBuiltClump(ReadDffClumpFromMemory(image, keep));
}

bool ClumpWrapperClass::TakeBuiltClump(kit::Clump* built) {
    UnloadClump();
    if (!TakeClump(built)) return false;
    BuildCollisionParts();
    return true;
}

bool ClumpWrapperClass::TakeClump(kit::Clump* read) {
    if (!read) return false;
    clump = read;
    Watch(true);
    Unplace();
    AddToWorld();
    RecomputeBounds();
    return true;
}

void ClumpWrapperClass::UnloadClump() {
    if (!clump) return;
    Watch(false);
    RemoveFromWorld();
    kit::Clump::Destroy(clump);
    clump = nullptr;
    hierarchy = nullptr;
    flags = 0;
    partCount = 0;
    Unplace();
    name[0] = '\0';
}

void ClumpWrapperClass::DestroyClump() {
    if (!clump) return;
    Watch(false);
    if (clump->world && InWorld()) RemoveFromWorld();
    kit::Clump::Destroy(clump);
    clump = nullptr;
    hierarchy = nullptr;
    // Destroying took it out of any world; a later load must add it again.
    flags &= ~FlagInWorld;
}

void ClumpWrapperClass::AddToWorld() {
    if (InWorld() || !clump) return;
    if (clump->frame) clump->frame->Translate({position.x, position.y, position.z}, kit::CombineOp::Postcombine);
    if (g_world) g_world->AddClump(clump);
    EnvSeam().ModelEnteredWorld(clump);
    flags |= FlagInWorld;
}

void ClumpWrapperClass::RemoveFromWorld() {
    if (!InWorld() || !clump) return;
    if (clump->world) clump->world->RemoveClump(clump);
    flags &= ~FlagInWorld;
}

Vec3 ClumpWrapperClass::GetForward() const { return {std::sin(heading), 0, -std::cos(heading)}; }

Vec3 ClumpWrapperClass::GetRight() const {
    float h = heading + HalfPi;
    return {std::sin(h), 0, -std::cos(h)};
}

float ClumpWrapperClass::PitchBetween(const Vec3& a, const Vec3& b) { return VectorPitch(b - a); }
float ClumpWrapperClass::RollBetween(const Vec3& a, const Vec3& b) { return VectorPitch(b - a); }

// A box around every atomic's sphere; the root keeps the position as its
// centre and half the box's diagonal as its radius.
void ClumpWrapperClass::RecomputeBounds() {
    BoundingSphere& root = bounds.First();
    root.centre = position;
    if (!clump || clump->atomics.empty()) {
        root.SetRadius(0);
        return;
    }
    Vec3 low = {1e30f, 1e30f, 1e30f}, high = {-1e30f, -1e30f, -1e30f};
    for (kit::Atomic* atomic : clump->atomics) {
        float radius = 0;
        Vec3 c = AtomicCentre(atomic, radius) - position;
        low = {std::min(low.x, c.x - radius), std::min(low.y, c.y - radius), std::min(low.z, c.z - radius)};
        high = {std::max(high.x, c.x + radius), std::max(high.y, c.y + radius), std::max(high.z, c.z + radius)};
    }
    root.SetRadius(Length((high - low) * 0.5f));
}

void ClumpWrapperClass::Update(float) {
    // The phase first: the hold check is a call, and phase 1 skips anyway.
    if (Updateable::CurrentPhase == 1) return;
    if (WorldHeld()) {
        // Still to be placed once the hold ends.
        Moved();
        return;
    }
    // The pass took the ask.
    PlaceNow();
}

// A wrapper not asked for had nothing to place: a full pass would have
// found it placed already.
void ClumpWrapperClass::CheckUnasked() {
    if (!clump || !clump->frame || PlacedAlready(WorldOrigin() + position)) return;
    std::fprintf(stderr, "ClumpWrapperClass: %s moved but was not asked for\n", name[0] ? name : "(built)");
    std::abort();
}

bool ClumpWrapperClass::PlacedAlready(const Vec3& at) const {
    if (!placed.valid || placed.heading != heading || placed.pitch != pitch || placed.roll != roll ||
        placed.at.x != at.x || placed.at.y != at.y || placed.at.z != at.z || clump->frame->IsMarked())
        return false;
    for (int i = 0; i < partCount; ++i)
        if ((parts[i].atomic->frame && parts[i].atomic->frame->IsMarked()) ||
            parts[i].placedWith != parts[i].atomic->geometry ||
            (parts[i].placedWith && parts[i].placedRevision != parts[i].placedWith->revision))
            return false;
    return true;
}

void ClumpWrapperClass::Place() {
    // Most models stand still most ticks.
    if (!Phase0Asked()) {
#ifndef NDEBUG
        CheckUnasked();
#endif
        if (clump && clump->frame) bounds.First().centre = position;
        return;
    }
    DropPhase0Ask();
    PlaceNow();
}

void ClumpWrapperClass::PlaceNow() {
    if (!clump || !clump->frame) return;
    const Vec3 placedAt = WorldOrigin() + position;
    if (PlacedAlready(placedAt)) {
        bounds.First().centre = position;
        return;
    }
    kit::Frame* frame = clump->frame;
    frame->Rotate({0, 0, 1}, roll * DegreesPerRadianLow, kit::CombineOp::Replace);
    frame->Rotate({1, 0, 0}, pitch * DegreesPerRadianLow, kit::CombineOp::Postcombine);
    // The models face +z in their files; heading 0 faces -z.
    frame->Rotate({0, -1, 0}, heading * DegreesPerRadianLow + 180.0f, kit::CombineOp::Postcombine);
    frame->Translate({placedAt.x, placedAt.y, placedAt.z}, kit::CombineOp::Postcombine);
    for (int i = 0; i < partCount; ++i) {
        float radius = 0;
        BoundingSphere& sphere = *parts[i].sphere;
        sphere.centre = AtomicCentre(parts[i].atomic, radius);
        sphere.SetRadius(radius);
        parts[i].placedWith = parts[i].atomic->geometry;
        parts[i].placedRevision = parts[i].placedWith ? parts[i].placedWith->revision : 0;
    }
    bounds.First().centre = position;
    placed = {true, placedAt, heading, pitch, roll};
    // Its own marks above asked for it again. A root frame no part's
    // placement worked out stays marked (or a position is not a number):
    // placed again until that changes.
    DropPhase0Ask();
    if (!PlacedAlready(placedAt)) Moved();
}

bool ClumpWrapperClass::HitSegment(const Vec3& start, const Vec3& end) {
    if (!LineNearSphere(start, end, bounds.First())) return false;
    const BoundingSphere* nearest = nullptr;
    float nearestSq = 100000000.0f;
    for (int i = 0; i < partCount; ++i) {
        const BoundingSphere& sphere = *parts[i].sphere;
        if (!LineNearSphere(start, end, sphere)) continue;
        Vec3 d = sphere.centre - start;
        float distanceSq = Dot(d, d);
        if (distanceSq < nearestSq) {
            nearestSq = distanceSq;
            nearest = &sphere;
        }
    }
    if (!nearest) return false;
    HitList.Add(this, nearest->centre);
    return true;
}

bool ClumpWrapperClass::SegmentBlocked(const Vec3& start, const Vec3& end) {
    if (!LineNearSphere(start, end, bounds.First())) return false;
    for (int i = 0; i < partCount; ++i)
        if (LineNearSphere(start, end, *parts[i].sphere)) return true;
    return false;
}

// A model that would need more parts than the table holds keeps its first
// ones.
void ClumpWrapperClass::AddPart(kit::Atomic* atomic) {
    if (partCount < MaxParts) {
        if (parts.size() <= static_cast<size_t>(partCount)) parts.resize(static_cast<size_t>(partCount) + 1);
        parts[static_cast<size_t>(partCount++)] = {atomic, nullptr};
    }
    Unplace();
}

// Spheres 1 to n become the root's children, each put in front of the
// child list, part i on sphere i + 1.
void ClumpWrapperClass::LinkPartSpheres() {
    bounds.SetCount(partCount + 1);
    Unplace();
    BoundingSphere& root = bounds.First();
    root.firstChild = nullptr;
    for (int i = 0; i < partCount; ++i) {
        BoundingSphere* sphere = bounds.Get(i + 1);
        sphere->parent = &root;
        sphere->firstChild = nullptr;
        sphere->nextSibling = root.firstChild;
        root.firstChild = sphere;
        parts[i].sphere = sphere;
    }
}

void ClumpWrapperClass::BuildCollisionParts() {
    partCount = 0;
    Unplace();
    if (clump) parts.reserve(std::min(clump->atomics.size(), static_cast<size_t>(MaxParts)));
    if (clump)
        for (kit::Atomic* atomic : clump->atomics) AddPart(atomic);
    LinkPartSpheres();
}

// The text user data of an atomic's frame marks it: every token 2000 adds a
// part and hides the atomic, any other token shows it; a text without
// tokens adds one part and ends the atomic's arrays.
void ClumpWrapperClass::BuildMarkedCollisionParts() {
    partCount = 0;
    Unplace();
    bool marked = false;
    if (clump) {
        for (kit::Atomic* atomic : clump->atomics) {
            if (!atomic->frame) continue;
            const kit::UserDataList& data = atomic->frame->user_data;
            for (int j = 0; j < data.Count(); ++j) {
                const kit::UserDataArray* array = data.Get(j);
                if (array->format != kit::UserDataFormat::String) continue;
                const char* text = array->GetString(j);
                std::string_view rest = text ? text : "";
                bool anyToken = false;
                while (!rest.empty()) {
                    size_t begin = 0;
                    while (begin < rest.size() && IsSeparator(rest[begin])) ++begin;
                    size_t stop = begin;
                    while (stop < rest.size() && !IsSeparator(rest[stop])) ++stop;
                    if (stop == begin) break;
                    anyToken = true;
                    std::string token(rest.substr(begin, stop - begin));
                    if (std::atoi(token.c_str()) == CollisionToken) {
                        AddPart(atomic);
                        atomic->flags = 0;
                        marked = true;
                    } else {
                        atomic->flags = kit::kAtomicRender;
                    }
                    rest = rest.substr(stop);
                }
                if (!anyToken) {
                    AddPart(atomic);
                    break;
                }
            }
        }
    }
    if (!marked) {
        BuildCollisionParts();
        return;
    }
    LinkPartSpheres();
}

bool ClumpWrapperClass::LoadAnimation(const char* file) {
    if (!file) return false;
    return UseAnimation(modelfiles::LoadAnimationFile(file));
}

bool ClumpWrapperClass::LoadAnimationFromMemory(modelfiles::StreamMemoryBlock* image) {
    if (!image) return false;
    modelfiles::ChunkStream* stream =
        modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamRead, image);
    if (!stream) return false;
    kit::Animation* read = nullptr;
    uint32_t size = 0;
    if (modelfiles::SeekChunkOfType(stream, 0x1B, &size, nullptr)) {
        modelfiles::StreamLimit fence(stream, size);
        if (fence.ok()) read = modelfiles::LoadAnimationFromStream(stream);
    }
    modelfiles::CloseChunkStream(stream);
    return UseAnimation(read);
}

// The wrapper keeps the animation; the hierarchy found on the clump (its
// root frame's, else the first below) plays it and moves the skins.
bool ClumpWrapperClass::UseAnimation(kit::Animation* read) {
    if (!read) return false;
    if (clump && clump->frame) hierarchy = kit::FindHierarchy(clump->frame);
    if (hierarchy) {
        for (kit::Atomic* atomic : clump->atomics) atomic->hierarchy = hierarchy;
        hierarchy->Attach(hierarchy->parent_frame);
        hierarchy->flags |= kit::kHierarchyUpdateModelling | kit::kHierarchyUpdateLtms;
        hierarchy->SetAnimation(read);
        hierarchy->UpdateMatrices();
    }
    if (animation) kit::Animation::Destroy(animation);
    animation = read;
    return true;
}

void ScaleClumpToSize(kit::Clump* clump, float size) {
    if (!clump) return;
    for (kit::Atomic* atomic : clump->atomics) {
        kit::Geometry* geometry = atomic->geometry;
        if (!geometry || geometry->morph_targets.empty()) continue;
        float radius = geometry->CalculateBoundingSphere(0).radius;
        // A geometry without extent cannot be brought to any size.
        if (!(radius > 0)) continue;
        float scale = size / (2.0f * radius);
        geometry->Transform(kit::ScaleMatrix({scale, scale, scale}));
    }
    // Geometries may be shared by other wrappers' models.
    ClumpWrapperClass::AllMoved();
}
