#pragma once
// The contents of a model (".dff") or animation (".anm") file as plain
// records, one per chunk, in file order. The readers check every count, size
// and index into these records before anything is built from them, and the
// writers emit them field by field; the kit objects are built from records
// (model_build.h) and captured into them for writing.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/plugin.h"

namespace modelfiles {

// Plug-in ids of the extension sub-chunks: the kit's own, and the game's
// atomic name.
using kit::kPluginRenderRights;
using kit::kPluginFrameAnimation;
using kit::kPluginLevelOfDetail;
using kit::kPluginSkin;
using kit::kPluginCollision;
using kit::kPluginHierarchy;
using kit::kPluginUserData;
using kit::kPluginMeshSet;
using kit::kPluginNativeData;
constexpr uint32_t kPluginAtomicName = 0x1ff;

// Geometry format flags.
enum GeometryFlag : uint32_t {
    kGeoTriStrip = 0x01,
    kGeoTextured = 0x04,
    kGeoPrelit = 0x08,
    kGeoNormals = 0x10,
    kGeoTextured2 = 0x80,
    kGeoNative = 0x01000000,
};

constexpr uint16_t kNoMaterial = 0xFFFF;
constexpr int kMaxTexCoordSets = 8;
constexpr size_t kMaxTextureName = 128;     // payload bytes, NUL included
constexpr size_t kMaxAnimationName = 64;    // buffer bytes, NUL included
constexpr int kLodSlots = 10;

struct TextureRecord {
    uint32_t filter = 0;    // 3 to 6 are mipmapped
    uint32_t addressU = 0;
    uint32_t addressV = 0;  // never 0 once read: 0 in the file means U
    bool noAutoMipmaps = false;
    std::string name;
    std::string mask;
};

struct MaterialRecord {
    uint8_t color[4] = {255, 255, 255, 255};
    float surface[3] = {1.0f, 1.0f, 1.0f};
    std::optional<TextureRecord> texture;
};

struct TriangleRecord {
    uint16_t vertex[3] = {0, 0, 0};
    uint16_t material = kNoMaterial;
};

struct MorphTargetRecord {
    float sphere[4] = {0, 0, 0, 0};  // centre x, y, z, radius
    std::vector<float> positions;    // 3 V or empty
    std::vector<float> normals;      // 3 V or empty
};

struct MeshRecord {
    uint32_t material = 0;  // index into the geometry's material slots
    std::vector<uint16_t> indices;
};

struct MeshSetRecord {
    uint32_t flags = 0;  // 0x1: the index lists are strips
    std::vector<MeshRecord> meshes;
};

struct SkinBoneRecord {
    uint32_t word = 0;
    float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};  // right, up, at, position
    uint32_t rowWords[4] = {0, 0, 0, 0};  // the word behind each row
};

struct SkinRecord {
    uint32_t boneCount = 0;
    std::vector<uint8_t> boneIndices;  // 4 per vertex
    std::vector<float> weights;        // 4 per vertex
    std::vector<SkinBoneRecord> bones;
};

struct CollisionSplitRecord {
    uint32_t typeWord = 0;   // axis byte offset << 16 | left type << 8 | right type
    uint32_t indexWord = 0;  // left index << 16 | right index
    float leftMax = 0;
    float rightMin = 0;
};

struct CollisionRecord {
    std::vector<CollisionSplitRecord> splits;  // leaf count - 1
    std::vector<uint32_t> leaves;              // triangle count << 16 | first map entry
    std::vector<uint16_t> map;                 // triangle indices
};

// The data of a plug-in this folder does not read itself, kept for the
// stream reader another plug-in registered with the kit for its id.
struct PluginBlobRecord {
    uint32_t id = 0;
    std::vector<uint8_t> bytes;
};

enum UserDataFormat : int32_t { kUserDataInts = 1, kUserDataReals = 2, kUserDataStrings = 3 };

struct UserDataArrayRecord {
    std::optional<std::string> name;
    int32_t format = kUserDataInts;
    std::vector<int32_t> ints;
    std::vector<float> reals;
    std::vector<std::optional<std::string>> strings;
    size_t Count() const {
        return format == kUserDataInts ? ints.size() : format == kUserDataReals ? reals.size() : strings.size();
    }
};

struct GeometryRecord {
    uint32_t flags = 0;  // the file's flags without the set count in bits 16-23
    uint32_t texCoordSets = 0;
    int32_t triangleCount = 0;
    int32_t vertexCount = 0;
    float surface[3] = {1.0f, 1.0f, 1.0f};
    std::vector<uint8_t> prelit;                 // 4 V when kGeoPrelit
    std::vector<std::vector<float>> texCoords;   // S arrays of 2 V
    std::vector<TriangleRecord> triangles;       // T, or none when V = 0 or native
    std::vector<MorphTargetRecord> morphTargets; // at least one
    std::vector<MaterialRecord> materials;       // distinct materials, first-use order
    std::vector<uint32_t> materialSlots;         // the list's slots, each a material index
    std::optional<MeshSetRecord> meshSet;
    std::optional<CollisionRecord> collision;
    std::optional<SkinRecord> skin;
    std::vector<UserDataArrayRecord> userData;
    std::vector<PluginBlobRecord> otherPlugins;
    bool HasVertexData() const { return !(flags & kGeoNative) && vertexCount > 0; }
};

// An optional record held on the heap: an empty one costs one pointer, so
// a record with room for several stays small when a file carries none.
template <typename T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& other) : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(T value) {
        held_ = std::make_unique<T>(std::move(value));
        return *this;
    }
    bool has_value() const { return held_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *held_; }
    const T& operator*() const { return *held_; }
    T* operator->() { return held_.get(); }
    const T* operator->() const { return held_.get(); }
    void reset() { held_.reset(); }

private:
    std::unique_ptr<T> held_;
};

struct LevelOfDetailRecord {
    uint32_t installed = 0;
    uint32_t savedHandler = 0;
    uint32_t selection = 0;
    float farRange = -1.0f;
    float scale = -1.0f;
    int32_t ownSlot = -1;  // takes the atomic's geometry
    std::array<uint32_t, kLodSlots> markers = {};
    // The slot geometries carried in the chunk (every marked slot but the own
    // one); a marked slot whose geometry could not be read stays empty.
    std::array<Boxed<GeometryRecord>, kLodSlots> geometries;
};

struct AtomicRecord {
    int32_t frame = 0;
    int32_t geometry = 0;  // index into the clump's geometries
    uint8_t flags = 0x05;  // 0x04 drawn, 0x01 hit-tested
    bool hasRenderRights = false;
    int32_t rightsPlugin = 0;
    int32_t rightsExtra = 0;
    std::optional<LevelOfDetailRecord> levelOfDetail;
    std::optional<std::string> name;
    std::optional<SkinRecord> legacySkin;  // read only; attached to the geometry when it has none
    std::vector<PluginBlobRecord> otherPlugins;
};

struct HierarchyNodeRecord {
    int32_t id = 0;
    int32_t index = 0;
    int32_t flags = 0;
};

struct HierarchyRecord {
    int32_t flags = 0;
    int32_t keyframeSize = 36;
    std::vector<HierarchyNodeRecord> nodes;
};

struct FrameKeyAnimationRecord {
    std::string name;      // at most 63 bytes
    int32_t keyType = 1;   // 1: keys of 3 reals, 2: of 4 reals
    std::vector<float> keys;
    struct Segment {
        int32_t first = 0;
        int32_t second = 0;
        float value = 0;
    };
    std::vector<Segment> segments;
    size_t KeyCount() const { return keys.size() / (keyType == 1 ? 3 : 4); }
};

struct FrameAnimationSetRecord {
    int32_t secondWord = 0;
    bool hasAnimations = false;  // false: the payload ends after 8 bytes
    int32_t firstWord = 0;
    std::vector<FrameKeyAnimationRecord> keys12;  // file order
    std::vector<FrameKeyAnimationRecord> keys16;
};

struct FrameRecord {
    float right[3] = {1, 0, 0};
    float up[3] = {0, 1, 0};
    float at[3] = {0, 0, 1};
    float position[3] = {0, 0, 0};
    int32_t parent = -1;
    uint32_t matrixFlags = 0x3;
    std::optional<int32_t> nodeId;  // hierarchy plug-in data present
    std::optional<HierarchyRecord> hierarchy;
    std::optional<FrameAnimationSetRecord> animations;
    std::vector<UserDataArrayRecord> userData;
    std::vector<PluginBlobRecord> otherPlugins;
};

struct ClumpRecord {
    std::vector<FrameRecord> frames;        // parents before children
    std::vector<GeometryRecord> geometries; // the geometry list, then inline geometries
    std::vector<AtomicRecord> atomics;      // file order
    std::optional<int32_t> frameAnimationFlag;
    std::vector<PluginBlobRecord> otherPlugins;
};

struct KeyframeRecord {
    float time = 0;
    float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
    float translation[3] = {0, 0, 0};
    int32_t previous = -1;  // index of the node's previous keyframe, -1 none
};

constexpr uint32_t kKeyframeSize = 36;
constexpr int32_t kAnimationVersion = 0x100;
constexpr int32_t kStandardScheme = 1;

struct AnimationRecord {
    int32_t scheme = kStandardScheme;
    int32_t flags = 0;
    float duration = 0;
    std::vector<KeyframeRecord> keyframes;
};

}  // namespace modelfiles
