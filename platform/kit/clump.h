#pragma once
// Atomics (a geometry placed on a frame) and clumps (a frame hierarchy with
// its atomics). Destroying a clump takes its atomics and its frame hierarchy
// with it; geometries go by reference.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/frame.h"
#include "kit/geometry.h"
#include "kit/math.h"
#include "kit/plugin.h"

namespace kit {

class AnimHierarchy;
class Atomic;
class Clump;
class World;

// Atomic flags byte.
constexpr uint8_t kAtomicCollisionTest = 0x01;  // takes part in hit tests
constexpr uint8_t kAtomicRender = 0x04;         // drawn

// Drawing handler of an atomic. A replacement that wants the old drawing
// keeps the handler it replaced and calls it (chaining).
using AtomicRenderCallback = Atomic* (*)(Atomic* atomic);
using AtomicCallback = Atomic* (*)(Atomic* atomic, void* data);

// The drawing layer installs the standard drawing here; until then the
// default handler draws nothing.
void SetDefaultAtomicRenderer(AtomicRenderCallback renderer);
// The handler every new atomic starts with: runs the installed renderer.
Atomic* DefaultAtomicRender(Atomic* atomic);

// Level of detail: ten geometry slots chosen by the distance along the view.
constexpr int kLodSlots = 10;
struct LevelOfDetail {
    float far_range = -1.0f;
    float scale = -1.0f;  // 10 / far range
    int32_t own_slot = -1;  // slot of the atomic's own geometry, -1 none
    std::array<Geometry*, kLodSlots> slots{};  // one reference each
    AtomicRenderCallback saved_render = nullptr;  // drawing replaced by the LOD drawing
    uint32_t installed = 0;
    uint32_t selection = 0;  // the file's selection-handler word, kept

    LevelOfDetail() = default;
    LevelOfDetail(const LevelOfDetail&) = delete;
    LevelOfDetail& operator=(const LevelOfDetail&) = delete;
    ~LevelOfDetail();
};

// Slot for a depth along the view: depth x scale truncated, clamped 0..9.
int LodSlotForDepth(float depth, float scale);

class Atomic {
public:
    static constexpr ObjectKind kKind = ObjectKind::Atomic;

    // Flags 0x05, no frame, no geometry, the default drawing.
    static Atomic* Create();
    // Leaves its clump, releases its geometry.
    static void Destroy(Atomic* atomic);

    Frame* frame = nullptr;
    Geometry* geometry = nullptr;  // one reference held
    uint8_t flags = kAtomicRender | kAtomicCollisionTest;
    Clump* clump = nullptr;
    AtomicRenderCallback render_callback = DefaultAtomicRender;

    // Skinning: the hierarchy whose node matrices move the skin's bones.
    AnimHierarchy* hierarchy = nullptr;
    // Level of detail, owned; null when the atomic has none.
    std::unique_ptr<LevelOfDetail> lod;
    // Drawing set up by a plug-in (render rights): its id and data word.
    uint32_t render_plugin_id = 0;
    uint32_t render_plugin_data = 0;

    PluginData plugin;

    Atomic* SetFrame(Frame* f);
    // One more reference on g, the old geometry released.
    Atomic* SetGeometry(Geometry* g);
    // Returns the handler it replaced.
    AtomicRenderCallback SetRenderCallback(AtomicRenderCallback callback);
    // Runs the drawing handler.
    Atomic* Render() { return render_callback ? render_callback(this) : this; }

    // Bounding sphere in the frame's space around the positions of the
    // geometry's first morph target (its stored sphere when it holds none),
    // refreshed when the geometry or its revision changed. The morph
    // target's own sphere is left as it is.
    const Sphere& GetBoundingSphere();
    // The same carried by the frame's world matrix (radius scaled by the
    // largest row length).
    Sphere GetWorldBoundingSphere();

    // Level of detail. SetLodGeometry takes one more reference on g and
    // releases the old one; SetLodRange sets far range and scale 10 / range.
    // The first call makes the record and installs the LOD drawing.
    bool SetLodGeometry(int slot, Geometry* g);
    // Installs a whole record (as read from a file): the current drawing is
    // kept in it and the LOD drawing runs in its place. Replaces any record.
    void SetLod(std::unique_ptr<LevelOfDetail> record);
    bool SetLodRange(float range);
    // Switches the atomic to slot's geometry for a depth along the view;
    // returns false when that slot is empty (nothing to draw).
    bool SelectLodForDepth(float depth);

private:
    Atomic() = default;
    ~Atomic();
    void EnsureLod() {
        if (!lod) SetLod(std::make_unique<LevelOfDetail>());
    }
    Sphere sphere_;
    const Geometry* sphere_geometry_ = nullptr;
    uint32_t sphere_revision_ = 0;
};

// The level-of-detail drawing: selects the slot by the depth the drawing
// layer reports for the atomic's frame, then runs the saved drawing.
Atomic* LodAtomicRender(Atomic* atomic);
// The drawing layer reports the camera depth of a point (distance along the
// view direction) through this hook; without it the depth is 0.
using DepthOfPoint = float (*)(V3d world_point);
void SetLodDepthSource(DepthOfPoint source);

class Clump {
public:
    static constexpr ObjectKind kKind = ObjectKind::Clump;

    static Clump* Create();
    // Takes it out of its world, destroys its atomics and its frame hierarchy.
    static void Destroy(Clump* clump);

    Frame* frame = nullptr;  // root frame
    // Newest first: AddAtomic puts an atomic at the front.
    std::vector<Atomic*> atomics;
    World* world = nullptr;
    // Frame animations gathered from the frames (the clump's
    // frame-animation flag is set when this is not empty).
    std::vector<std::shared_ptr<FrameAnimation>> frame_animations;
    PluginData plugin;

    Clump* SetFrame(Frame* f) {
        frame = f;
        return this;
    }
    Clump* AddAtomic(Atomic* a);
    // As AddAtomic on each in turn (the last ends up first), moving the
    // list once rather than once per atomic.
    Clump* AddAtomics(const std::vector<Atomic*>& list);
    Clump* RemoveAtomic(Atomic* a);
    // In list order; stops at the first null from the callback.
    Clump* ForAllAtomics(AtomicCallback callback, void* data);
    int CountAtomics() const { return static_cast<int>(atomics.size()); }

private:
    Clump() = default;
    ~Clump() = default;
};

}  // namespace kit
