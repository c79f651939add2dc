#pragma once
// The drawing device: the fixed-function state machine the game draws
// through (render states, two texture stages, material, transforms, lights,
// fog, alpha test, state blocks, vertex buffers, draws).
//
// Design note. `Device` keeps every piece of state itself, so Get* answers
// without a GPU and state blocks work the same on every back end. The GL
// device reads the state at each draw and turns it into uniforms of one
// shader; the recording device logs each call instead of drawing. Values
// follow the Direct3D 7 conventions the callers are written in: row-vector
// matrices (v' = v * M, translation in the last row), a left-handed view,
// projection depth 0..1, clockwise front faces on the screen, ARGB colours
// packed in 32 bits, pre-transformed vertices in screen pixels (y down).
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {

// Packed 0xAARRGGBB.
using Color = uint32_t;
constexpr Color MakeColor(int r, int g, int b, int a = 255) {
    return (uint32_t(a & 255) << 24) | (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) |
           uint32_t(b & 255);
}

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

// Row-major, row vectors: v' = v * m; translation in m[3][0..2].
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix Identity() { return Matrix(); }
    bool operator==(const Matrix& o) const;
};
Matrix operator*(const Matrix& a, const Matrix& b);

// Render states. Values are those of the matching enumerations below; fog
// start and end are float bits (FloatBits), AMBIENT and FOGCOLOR are Colors.
enum class RenderState {
    SrcBlend, DestBlend, AlphaBlendEnable, ZEnable, ZWriteEnable, CullMode, FillMode,
    AlphaTestEnable, AlphaFunc, AlphaRef, Lighting, Ambient, FogEnable, FogTableMode,
    FogColor, FogStart, FogEnd, ShadeMode, Count
};
enum Blend : uint32_t {
    BlendZero = 1, BlendOne, BlendSrcColor, BlendInvSrcColor, BlendSrcAlpha, BlendInvSrcAlpha,
    BlendDestAlpha, BlendInvDestAlpha, BlendDestColor, BlendInvDestColor
};
enum Cull : uint32_t { CullNone = 1, CullCW, CullCCW };
enum Fill : uint32_t { FillPoint = 1, FillWireframe, FillSolid };
enum Compare : uint32_t {
    CmpNever = 1, CmpLess, CmpEqual, CmpLessEqual, CmpGreater, CmpNotEqual, CmpGreaterEqual,
    CmpAlways
};
enum FogMode : uint32_t { FogNone = 0, FogExp, FogExp2, FogLinear };
enum Shade : uint32_t { ShadeFlat = 1, ShadeGouraud };

uint32_t FloatBits(float f);
float BitsFloat(uint32_t bits);

// Texture stage states of stages 0 and 1. Address sets AddressU and
// AddressV together and reads back AddressU.
enum class StageState {
    ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, MinFilter, MagFilter,
    MipFilter, AddressU, AddressV, TexCoordIndex, Address, Count
};
enum TextureOp : uint32_t {
    OpDisable = 1, OpSelectArg1, OpSelectArg2, OpModulate, OpModulate2x, OpModulate4x, OpAdd,
    OpAddSigned
};
enum TextureArg : uint32_t { ArgDiffuse = 0, ArgCurrent = 1, ArgTexture = 2 };
enum TextureFilter : uint32_t { FilterNone = 1, FilterPoint, FilterLinear };
enum TextureAddress : uint32_t { AddressWrap = 1, AddressMirror, AddressClamp };
constexpr int StageCount = 2;

enum class Transform { World, View, Projection, Count };

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

enum class LightType : uint32_t { Point = 1, Spot, Directional };
struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    Vector3 position, direction{0, 0, 1};
    float range = 0, falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;  // inner and outer cone angles, radians
};
constexpr int MaxLights = 16;

// Pixels of the render target; drawing outside it is cut (a scissor).
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
    bool operator==(const Viewport& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height &&
               minZ == o.minZ && maxZ == o.maxZ;
    }
};

// Vertex formats: flags describing the layout of one vertex, in this order:
// position (3 floats, or 4 with RHW), normal (3), diffuse (Color),
// specular (Color), then 1..3 pairs of texture coordinates.
enum VertexFormat : uint32_t {
    FvfXyz = 0x002, FvfXyzRhw = 0x004, FvfNormal = 0x010, FvfDiffuse = 0x040,
    FvfSpecular = 0x080, FvfTex1 = 0x100, FvfTex2 = 0x200, FvfTex3 = 0x300, FvfTexMask = 0xF00
};
constexpr uint32_t FvfColoured = FvfXyz | FvfDiffuse;
constexpr uint32_t FvfColouredTextured = FvfXyz | FvfDiffuse | FvfTex1;
constexpr uint32_t FvfLitTextured = FvfXyz | FvfNormal | FvfTex1;
constexpr uint32_t FvfLitTextured3 = FvfXyz | FvfNormal | FvfTex3;
constexpr uint32_t FvfScreen = FvfXyzRhw | FvfDiffuse | FvfTex1;

// Byte layout of one vertex of a format; false for formats we do not draw.
struct VertexLayout {
    int stride = 0;
    int normal = -1, diffuse = -1, specular = -1;  // byte offsets, -1 absent
    int texCount = 0, tex = -1;                      // offset of the first pair
    bool preTransformed = false;
};
bool DescribeVertexFormat(uint32_t fvf, VertexLayout& out);

enum class Primitive { TriangleList, LineList };

// Ready-made vertices of the common formats.
struct ColouredVertex { float x, y, z; Color diffuse; };
struct ColouredTexturedVertex { float x, y, z; Color diffuse; float u, v; };
struct LitTexturedVertex { float x, y, z, nx, ny, nz, u, v; };
struct ScreenVertex { float x, y, z, rhw; Color diffuse; float u, v; };

// 16-bit texel formats (plus 32-bit ARGB for our own textures).
enum class PixelFormat { R5G6B5, A1R5G5B5, A4R4G4B4, A8R8G8B8 };
struct PixelFormatInfo {
    PixelFormat format;
    int bits;
    uint32_t redMask, greenMask, blueMask, alphaMask;
};
const PixelFormatInfo& DescribePixelFormat(PixelFormat format);

// Creation flags of textures.
enum TextureFlags : uint32_t {
    TexturePlain = 1,  // a plain surface, never set on a stage
};

struct LockedRect {
    void* bits = nullptr;
    int pitch = 0;  // bytes per row
    int width = 0, height = 0;
};

class Device;

// A texture with its mip chain; texels live in memory and reach the GPU at
// Unlock. A device that holds them itself may drop the memory once a level
// has reached it: the next Lock reads them back and the level keeps its
// memory from then on. Destroying it removes it from the stages and state
// blocks.
class Texture {
public:
    Texture(Device* owner, int width, int height, PixelFormat format, int levels, uint32_t flags);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width(int level = 0) const;
    int Height(int level = 0) const;
    int Levels() const { return int(levels_.size()); }
    PixelFormat Format() const { return format_; }
    uint32_t Flags() const { return flags_; }

    // Null bits for a level that does not exist or one already locked.
    LockedRect Lock(int level = 0);
    void Unlock(int level = 0);
    // Empty for a level whose memory the device dropped.
    const std::vector<uint8_t>& Texels(int level = 0) const { return levels_[level].texels; }
    // Texel (x, y) of a level as 0xAARRGGBB (alpha 255 without alpha bits);
    // 0 for a dropped level.
    Color ReadTexel(int level, int x, int y) const;

    // The device goes first: the texture draws nowhere, and a level whose
    // memory was dropped locks as zeros.
    void Detach() { owner_ = nullptr; }
    bool Attached() const { return owner_ != nullptr; }

protected:
    virtual void Upload(int /*level*/) {}
    // The level's texels as the device holds them, into bits.
    virtual void ReadBack(int /*level*/, uint8_t* /*bits*/) {}
    // Frees the level's memory after its upload, unless it was locked again
    // after a drop (a level written more than once keeps it) or never filled.
    void DropTexels(int level);

private:
    enum class Held : uint8_t { memory, zeros, device };
    struct Level {
        int width, height;
        std::vector<uint8_t> texels;
        bool locked = false;
        Held held = Held::memory;
        bool keep = false;
    };
    Device* owner_;
    PixelFormat format_;
    uint32_t flags_;
    std::vector<Level> levels_;
};

// A vertex buffer of one format; Lock hands out its memory.
class VertexBuffer {
public:
    VertexBuffer(uint32_t fvf, int count);
    virtual ~VertexBuffer() = default;
    uint32_t Format() const { return fvf_; }
    int Count() const { return count_; }
    int Stride() const { return layout_.stride; }
    // With discard the old contents are undefined after the lock.
    void* Lock(bool discard = false);
    void Unlock();
    const uint8_t* Data() const { return data_.data(); }
    bool Valid() const { return layout_.stride > 0; }

protected:
    virtual void Upload() {}

private:
    uint32_t fvf_;
    int count_;
    VertexLayout layout_;
    std::vector<uint8_t> data_;
};

// A sphere for the visibility test.
struct Sphere {
    Vector3 center;
    float radius = 0;
};
// Bits of the clip planes a sphere lies wholly outside of; 0 = visible.
enum ClipPlaneBits : uint32_t {
    ClipLeft = 1, ClipRight = 2, ClipTop = 4, ClipBottom = 8, ClipFront = 16, ClipBack = 32
};

struct GammaRamp {
    std::array<uint16_t, 256> red{}, green{}, blue{};
    static GammaRamp Identity();
    bool operator==(const GammaRamp& o) const {
        return red == o.red && green == o.green && blue == o.blue;
    }
};

enum ClearFlags : uint32_t { ClearTarget = 1, ClearZBuffer = 2 };

// What a device's draws have cost so far: draws it ran, draws it left out
// because they change no pixel, and the fragments shaded while counting
// was on (-1 where the device cannot count them).
struct DrawCounts {
    int64_t draws = 0, skipped = 0, shadedPixels = -1;
};

using StateBlockHandle = uint32_t;  // 0 is no block

// Everything a state block can hold.
struct DeviceState {
    std::array<uint32_t, size_t(RenderState::Count)> render{};
    std::array<std::array<uint32_t, size_t(StageState::Count)>, StageCount> stage{};
    std::array<Texture*, StageCount> texture{};
    Material material;
    std::array<Matrix, size_t(Transform::Count)> transform{};
    std::array<Light, MaxLights> light{};
    std::array<bool, MaxLights> lightOn{};
    Viewport viewport;
    static DeviceState Defaults(int targetWidth, int targetHeight);
};

// True when a draw can change no pixel of the target: blended as
// source alpha over the target (or added to it), writing no depth, its
// every vertex at alpha 0 and the stages keeping that alpha to the blend.
bool ChangesNoPixel(const DeviceState& state, const VertexLayout& layout, const void* vertices,
                    int vertexCount);

// True when blending could change the draw's picture: not so when it
// blends as source alpha over the target and every fragment's alpha is
// surely 1 (opaque vertices and textures without alpha through the stages).
bool BlendMatters(const DeviceState& state, const VertexLayout& layout, const void* vertices,
                  int vertexCount);

// True when the draw is unlit and its every vertex colour opaque white:
// the colour the stages start from is then 1, as the shaders take it for
// vertices without colours.
bool WhiteVertices(const DeviceState& state, const VertexLayout& layout, const void* vertices,
                   int vertexCount);

// True when linear fog could change the draw's picture: not so for
// pre-transformed vertices that all lie nearer than where the fog begins.
bool FogMatters(const DeviceState& state, const VertexLayout& layout, const void* vertices,
                int vertexCount);

class Device {
public:
    Device(int targetWidth, int targetHeight);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int TargetWidth() const { return width_; }
    int TargetHeight() const { return height_; }

    // State. Setters are virtual so a device can watch them; the base keeps
    // the values (and a state block being recorded notes them).
    virtual void SetRenderState(RenderState state, uint32_t value);
    uint32_t GetRenderState(RenderState state) const;
    void SetRenderStateF(RenderState state, float value) { SetRenderState(state, FloatBits(value)); }
    virtual void SetStageState(int stage, StageState state, uint32_t value);
    uint32_t GetStageState(int stage, StageState state) const;
    virtual void SetTexture(int stage, Texture* texture);
    Texture* GetTexture(int stage) const;
    virtual void SetMaterial(const Material& material);
    const Material& GetMaterial() const { return state_.material; }
    virtual void SetTransform(Transform which, const Matrix& matrix);
    const Matrix& GetTransform(Transform which) const;
    // Index 0..MaxLights-1; others are refused (false).
    virtual bool SetLight(int index, const Light& light);
    bool GetLight(int index, Light& light) const;
    virtual bool LightEnable(int index, bool on);
    bool IsLightEnabled(int index) const;
    virtual void SetViewport(const Viewport& viewport);
    const Viewport& GetViewport() const { return state_.viewport; }
    const DeviceState& State() const { return state_; }
    // Puts back every state of a snapshot taken with State() in this frame.
    void RestoreState(const DeviceState& state) { state_ = state; }

    // State blocks: Begin/End records the states set in between (without
    // changing the device, as the callers expect); Capture refreshes a
    // block's recorded states from the device; Apply sets them.
    virtual void BeginStateBlock();
    virtual StateBlockHandle EndStateBlock();
    virtual bool CaptureStateBlock(StateBlockHandle block);
    virtual bool ApplyStateBlock(StateBlockHandle block);
    virtual void DeleteStateBlock(StateBlockHandle block);

    // The 16-bit texture formats the device offers, in a fixed order.
    const std::vector<PixelFormat>& TextureFormats() const;
    // The largest texture side CreateTexture takes.
    static constexpr int MaxTextureSize = 4096;
    // Managed textures are the driver's business here; kept so callers can
    // ask (recorded by the recording device).
    virtual void EvictManagedTextures() {}
    // levels 0 = the whole chain down to 1 x 1. Null for a bad size.
    virtual std::unique_ptr<Texture> CreateTexture(int width, int height, PixelFormat format,
                                                   int levels = 1, uint32_t flags = 0) = 0;
    virtual std::unique_ptr<VertexBuffer> CreateVertexBuffer(uint32_t fvf, int count) = 0;

    virtual void BeginScene() {}
    virtual void EndScene() {}
    // Clears the viewport's rectangle.
    virtual void Clear(uint32_t flags, Color color, float z) = 0;
    // Counts are vertex and index counts, not primitive counts.
    virtual void DrawPrimitive(Primitive type, uint32_t fvf, const void* vertices, int vertexCount) = 0;
    virtual void DrawIndexedPrimitive(Primitive type, uint32_t fvf, const void* vertices,
                                      int vertexCount, const uint16_t* indices, int indexCount) = 0;
    virtual void DrawPrimitiveVB(Primitive type, VertexBuffer& buffer, int start, int count) = 0;
    virtual void DrawIndexedPrimitiveVB(Primitive type, VertexBuffer& buffer, int start,
                                        int vertexCount, const uint16_t* indices,
                                        int indexCount) = 0;

    // For each sphere (model space, through world, view and projection) the
    // clip planes it lies wholly outside of.
    virtual void ComputeSphereVisibility(const Sphere* spheres, int count, uint32_t* results);

    // False when the display cannot take a ramp.
    virtual bool SetGammaRamp(const GammaRamp& ramp);
    const GammaRamp& GetGammaRamp() const { return gamma_; }

    // Called by a dying texture.
    virtual void ForgetTexture(Texture* texture);

    // For benchmarks: what the draws cost, and fragment counting, which
    // waits for the GPU at each present.
    virtual DrawCounts Counts() const { return {}; }
    virtual void CountShadedPixels(bool /*on*/) {}
    // Plain drawing runs every draw through the one general program and
    // leaves none out, as the device used to: the "before" of a benchmark.
    // Callers that leave out what is hidden ask it too.
    void SetPlainDrawing(bool on) { plain_ = on; }
    bool PlainDrawing() const { return plain_; }
    // The lean drawing's later steps, each of which a benchmark may switch
    // off alone to show its share (all on by default; plain drawing takes
    // none of them).
    enum LeanStep : uint32_t {
        LeanBatch = 1,       // small draws alike but for the world transform go as one
        LeanDetailNear = 2,  // the land's detail texture only where its noise shows
        LeanSkirtCull = 4,   // the skirt's parts out of view left out
        LeanDirectShow = 8,  // the frame shown without a copy of its own
        LeanAll = 15
    };
    void SetLeanSteps(uint32_t steps) { leanSteps_ = steps; }
    bool Lean(LeanStep step) const { return !plain_ && (leanSteps_ & step) != 0; }

    // Cuts draws (not clears) to a rectangle of the target as well as to
    // the viewport, for callers sure that the rest of the target will be
    // covered opaquely before the present; a plain-drawing device cuts
    // nothing. Lifted by LiftDrawCut.
    void CutDraws(int x, int y, int width, int height) { cut_ = {x, y, std::max(width, 0), std::max(height, 0)}; }
    void LiftDrawCut() { cut_.reset(); }
    bool DrawsCut() const { return cut_.has_value() && !plain_; }
    struct Cut {
        int x, y, width, height;
    };
    // The cut as set (none when lifted), to put back after narrowing it.
    std::optional<Cut> CurrentCut() const { return cut_; }
    // Narrows the cut to its overlap with a rectangle (the whole target
    // when no cut is set); false when nothing of it is left.
    bool NarrowDrawCut(const Cut& to);
    void RestoreCut(const std::optional<Cut>& cut) { cut_ = cut; }

protected:
    // The level count to make for a texture request (0 asks for the whole
    // chain); -1 when the request is refused.
    static int TextureLevels(int width, int height, int levels);
    DeviceState state_;
    bool plain_ = false;
    uint32_t leanSteps_ = LeanAll;
    std::optional<Cut> cut_;

private:
    struct Block {
        DeviceState values;
        std::vector<RenderState> render;
        std::vector<std::pair<int, StageState>> stage;
        std::array<bool, StageCount> texture{};
        bool material = false;
        std::array<bool, size_t(Transform::Count)> transform{};
        std::array<bool, MaxLights> light{};
        std::array<bool, MaxLights> lightOn{};
        bool viewport = false;
    };
    void NoteRender(RenderState s);
    void NoteStage(int stage, StageState s);
    Block* FindBlock(StateBlockHandle handle);

    int width_, height_;
    GammaRamp gamma_ = GammaRamp::Identity();
    std::vector<std::pair<StateBlockHandle, std::unique_ptr<Block>>> blocks_;
    std::unique_ptr<Block> recording_;
    DeviceState beforeRecording_;
    StateBlockHandle nextBlock_ = 1;
    std::vector<Texture*> textures_;
    friend class Texture;
};

// States of a device put back as they were when the block ends, for a
// pass that changes some and must leave them as it found them. Set* notes a
// state's value before the block's first change of it and sets it; Keep*
// notes one that calls further down will change. At its end the block sets
// every noted state back, the last noted first, so an inner block ends
// leaving the states as the outer one has them. The device must outlive it.
class SavedStates {
public:
    explicit SavedStates(Device& device) : device_(device) {}
    ~SavedStates();
    SavedStates(const SavedStates&) = delete;
    SavedStates& operator=(const SavedStates&) = delete;

    void Set(RenderState state, uint32_t value);
    void Set(int stage, StageState state, uint32_t value);
    void SetTexture(int stage, Texture* texture);
    void SetMaterial(const Material& material);
    void Set(Transform which, const Matrix& matrix);
    void SetViewport(const Viewport& viewport);

    void Keep(RenderState state);
    void Keep(std::initializer_list<RenderState> states);
    void Keep(int stage, StageState state);
    void Keep(int stage, std::initializer_list<StageState> states);
    void KeepTexture(int stage);
    void KeepMaterial();
    void Keep(Transform which);
    void KeepViewport();

private:
    static constexpr int kRenderSlots = int(RenderState::Count);
    static constexpr int kStageSlots = StageCount * int(StageState::Count);
    static constexpr int kTextureSlot = kRenderSlots + kStageSlots;
    static constexpr int kMaterialSlot = kTextureSlot + StageCount;
    static constexpr int kTransformSlot = kMaterialSlot + 1;
    static constexpr int kViewportSlot = kTransformSlot + int(Transform::Count);
    static constexpr int kSlots = kViewportSlot + 1;
    static_assert(kSlots <= 64, "one bit a slot");
    // False when the slot is noted already.
    bool Note(int slot);

    Device& device_;
    uint64_t noted_ = 0;
    int count_ = 0;
    std::array<uint8_t, kSlots> order_;  // slots in the order noted
    std::array<uint32_t, kRenderSlots + kStageSlots> values_;
    std::array<Texture*, StageCount> textures_;
    Material material_;
    std::array<Matrix, size_t(Transform::Count)> transforms_;
    Viewport viewport_;
};

// Helpers of the D3DX kind that callers build matrices with.
Matrix TranslationMatrix(float x, float y, float z);
Matrix ScalingMatrix(float x, float y, float z);
Matrix RotationYawPitchRoll(float yaw, float pitch, float roll);
// False, and out untouched, for a matrix without an inverse.
bool InvertMatrix(const Matrix& m, Matrix& out);
// Left-handed look-at and perspective (depth 0..1), as the callers expect.
Matrix LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

}  // namespace gfx
