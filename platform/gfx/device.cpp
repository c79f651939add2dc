// The device's state, state blocks, textures in memory and sphere
// visibility: everything that needs no GPU.
#include "gfx/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

// Keeps a device's drawing state as plain values and answers questions about it on the CPU. The
// Device setters write into state_ and, while a state block is being recorded, also note what was
// touched; EndStateBlock pairs those notes with the values and rolls the state back, and
// ApplyStateBlock replays them through the same setters. Textures enter themselves in their
// device's list and are purged from every state the device holds when they die. SavedStates reads
// a value before its first change and puts it back on destruction. Free functions decode formats,
// judge from state and vertices whether blending, fog or a whole draw has an effect, and build
// matrices for row vectors.
bool Matrix::operator==(const Matrix& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }

// Vectors are rows here, so a * b applies a first and b second. The sum goes into a separate
// result, which lets a caller assign the product back to one of its operands.
Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Walks the vertex parts in their fixed memory order and gives each the stride reached so far as
// its offset. A pre-transformed vertex with diffuse and one texture pair puts diffuse at 16 and
// the pair at 20, for a stride of 28. On false, out is left untouched.
bool DescribeVertexFormat(uint32_t fvf, VertexLayout& out) {
    VertexLayout l;
    uint32_t pos = fvf & (FvfXyz | FvfXyzRhw);
    if (pos == FvfXyz) {
        l.stride = 12;
    } else if (pos == FvfXyzRhw) {
        l.stride = 16;
        l.preTransformed = true;
    } else {
        return false;
    }
    // A bit that is not understood could stand for data of unknown size, which would make every
    // later offset wrong, so the whole format is refused.
    if (fvf & ~uint32_t(FvfXyz | FvfXyzRhw | FvfNormal | FvfDiffuse | FvfSpecular | FvfTexMask))
        return false;
    if (fvf & FvfNormal) {
        // A normal only serves lighting, and pre-transformed vertices are not lit.
        if (l.preTransformed) return false;
        l.normal = l.stride;
        l.stride += 12;
    }
    if (fvf & FvfDiffuse) {
        l.diffuse = l.stride;
        l.stride += 4;
    }
    if (fvf & FvfSpecular) {
        l.specular = l.stride;
        l.stride += 4;
    }
    // The number of texture coordinate sets is stored in the format from bit 8 up; each set is two
    // floats, hence the 8 bytes a set below.
    l.texCount = int((fvf & FvfTexMask) >> 8);
    if (l.texCount > 3) return false;
    if (l.texCount > 0) {
        l.tex = l.stride;
        l.stride += 8 * l.texCount;
    }
    out = l;
    return true;
}

const PixelFormatInfo& DescribePixelFormat(PixelFormat format) {
    // The enum value is the index into this table, so the rows must stay in the order of
    // PixelFormat, and a new format needs its row in the matching place.
    static const PixelFormatInfo infos[] = {
        {PixelFormat::R5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0},
        {PixelFormat::A1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {PixelFormat::A4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {PixelFormat::A8R8G8B8, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    };
    return infos[int(format)];
}

GammaRamp GammaRamp::Identity() {
    GammaRamp g;
    // Multiplying by 257 repeats the byte in both halves of the 16-bit entry, so 0x80 gives 0x8080
    // and 255 reaches the full 65535, which a shift by 8 would miss.
    for (int i = 0; i < 256; ++i) g.red[i] = g.green[i] = g.blue[i] = uint16_t(i * 257);
    return g;
}

// Texture

namespace {

// Expands a channel of `bits` bits to 8 bits by repeating its high bits.
int Expand(uint32_t value, int bits) {
    // A channel the format lacks counts as full.
    if (bits == 0) return 255;
    // The value moves to the top of the byte and its bits are copied down until all 8 are filled.
    // Five bits of 16 give 128, then 128 | 4 = 132; 31 gives 248 | 7 = 255, so full stays full.
    int v = int(value) << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits) v |= v >> bits;
    return v & 255;
}

int MaskShift(uint32_t mask) {
    int s = 0;
    // The test for a non-zero mask ends the loop for an absent channel, which would otherwise
    // shift zeros forever.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int MaskBits(uint32_t mask) {
    int n = 0;
    // Each round clears the lowest set bit, so the count of rounds is the count of bits: 0x07E0
    // gives 6.
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

}  // namespace

// Builds the mip chain by halving each side, never below 1, and stops after the 1 x 1 level even
// if more levels were asked for. A 16 x 4 texture yields 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
Texture::Texture(Device* owner, int width, int height, PixelFormat format, int levels, uint32_t flags)
    : owner_(owner), format_(format), flags_(flags) {
    int bytes = DescribePixelFormat(format).bits / 8;
    int w = width, h = height;
    for (int i = 0; i < levels; ++i) {
        levels_.push_back(Level{w, h, std::vector<uint8_t>(size_t(w) * h * bytes), false});
        if (w == 1 && h == 1) break;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    if (owner_) owner_->textures_.push_back(this);
}

Texture::~Texture() {
    // Without this the device would keep dangling pointers in its list, its current state and its
    // state blocks.
    if (owner_) owner_->ForgetTexture(this);
}

int Texture::Width(int level) const { return level < Levels() ? levels_[level].width : 0; }
int Texture::Height(int level) const { return level < Levels() ? levels_[level].height : 0; }

// Gives a tightly packed view of the level's texels. An unknown or already locked level gets an
// empty LockedRect, so a level has one lock at a time and each lock needs its Unlock.
LockedRect Texture::Lock(int level) {
    if (level < 0 || level >= Levels() || levels_[level].locked) return {};
    Level& l = levels_[level];
    // The texels were dropped from memory earlier and must be rebuilt before a caller may touch
    // them. Zeros are a complete answer for Held::zeros; a level held by the device is read back
    // over them while the device is still attached.
    if (l.held != Held::memory) {
        l.texels.assign(size_t(l.width) * l.height * (DescribePixelFormat(format_).bits / 8), 0);
        if (l.held == Held::device && Attached()) ReadBack(level, l.texels.data());
        // A level that had to be read back once is kept in memory from now on, since DropTexels
        // leaves levels with this flag alone. That avoids repeated read-backs for a texture locked
        // often.
        l.keep = l.held == Held::device;
        l.held = Held::memory;
    }
    l.locked = true;
    return {l.texels.data(), l.width * DescribePixelFormat(format_).bits / 8, l.width, l.height};
}

void Texture::Unlock(int level) {
    if (level < 0 || level >= Levels() || !levels_[level].locked) return;
    // The flag falls before Upload because DropTexels refuses a locked level.
    levels_[level].locked = false;
    Upload(level);
}

// Frees the memory copy of a level and notes where its contents can be found again. It must run
// only once the device has the texels, because a later Lock relies on reading them back.
void Texture::DropTexels(int level) {
    Level& l = levels_[size_t(level)];
    if (l.keep || l.locked) return;
    // An all-zero level is remembered as such, so that Lock can recreate it without asking the
    // device.
    const bool zeros = std::all_of(l.texels.begin(), l.texels.end(), [](uint8_t b) { return b == 0; });
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<uint8_t>().swap(l.texels);
    l.held = zeros ? Held::zeros : Held::device;
}

Color Texture::ReadTexel(int level, int x, int y) const {
    const Level& l = levels_[level];
    const PixelFormatInfo& f = DescribePixelFormat(format_);
    uint32_t v = 0;
    size_t at = (size_t(y) * l.width + x) * (f.bits / 8);
    // Texels that were dropped leave an empty vector, and reads from it answer 0 instead of
    // running past the end.
    if (at + f.bits / 8 > l.texels.size()) return 0;
    std::memcpy(&v, &l.texels[at], f.bits / 8);
    auto channel = [&](uint32_t mask) {
        // For a green mask of 0x07E0 the shift is 5 and the width 6, so the field is brought down
        // to 0..63 and then widened to 0..255.
        return Expand((v & mask) >> MaskShift(mask), MaskBits(mask));
    };
    return MakeColor(channel(f.redMask), channel(f.greenMask), channel(f.blueMask),
                     f.alphaMask ? channel(f.alphaMask) : 255);
}

// VertexBuffer

VertexBuffer::VertexBuffer(uint32_t fvf, int count) : fvf_(fvf), count_(std::max(0, count)) {
    if (!DescribeVertexFormat(fvf, layout_)) layout_ = VertexLayout{};
    data_.resize(size_t(count_) * layout_.stride);
}

// The whole buffer is handed out whether or not the caller discards, and an empty buffer gives
// null. Changes reach the device through the Upload in Unlock.
void* VertexBuffer::Lock(bool /*discard*/) { return data_.empty() ? nullptr : data_.data(); }
void VertexBuffer::Unlock() { Upload(); }

// Device state

namespace {

// Whether a stage's argument is known to hold alpha 0 when the vertices do.
bool ZeroArg(uint32_t arg, bool current) {
    // A texture's alpha is not inspected, so nothing can be promised about it. The other sources
    // are taken as 0 because the caller checks the vertices' alpha itself.
    if (arg == ArgTexture) return false;
    return arg == ArgCurrent ? current : true;
}

// Whether a stage's alpha result is 0 with vertex alpha 0 and the current
// alpha as given; ops as the shaders combine them.
bool ZeroAlphaAfter(const std::array<uint32_t, size_t(StageState::Count)>& st, bool current) {
    const uint32_t op = st[size_t(StageState::AlphaOp)];
    if (op == OpDisable) return current;
    const bool a = ZeroArg(st[size_t(StageState::AlphaArg1)], current);
    const bool b = ZeroArg(st[size_t(StageState::AlphaArg2)], current);
    switch (op) {
        case OpSelectArg2: return b;
        // A product is 0 as soon as one factor is, while a sum needs both terms at 0; the signed
        // add then gives -0.5, which clamps to 0.
        case OpModulate: case OpModulate2x: case OpModulate4x: return a || b;
        case OpAdd: case OpAddSigned: return a && b;
        default: return a;
    }
}

// Whether a stage's argument is known to hold alpha 1, given that of the
// vertices, of the stage's texture and of the current value.
bool OneArg(uint32_t arg, bool diffuse, bool texture, bool current) {
    if (arg == ArgTexture) return texture;
    return arg == ArgCurrent ? current : diffuse;
}

// Whether a stage's alpha result is surely 1; ops as the shaders combine
// them, all values within 0..1.
bool OneAlphaAfter(const std::array<uint32_t, size_t(StageState::Count)>& st, bool diffuse, bool texture,
                   bool current) {
    const uint32_t op = st[size_t(StageState::AlphaOp)];
    if (op == OpDisable) return current;
    const bool a = OneArg(st[size_t(StageState::AlphaArg1)], diffuse, texture, current);
    const bool b = OneArg(st[size_t(StageState::AlphaArg2)], diffuse, texture, current);
    switch (op) {
        case OpSelectArg2: return b;
        // With values in 0..1, products and the signed add need both arguments at 1: 1 + 1 - 0.5
        // clamps to 1. A plain add is already full with one of them at 1.
        case OpModulate: case OpModulate2x: case OpModulate4x: case OpAddSigned: return a && b;
        case OpAdd: return a || b;
        default: return a;
    }
}

// Every vertex's colour has alpha 255.
// True when every vertex colour has all the bits of the mask set.
bool VertexColoursHold(const VertexLayout& layout, const void* vertices, int vertexCount, Color mask) {
    // Without vertices or a colour in them nothing can be proved, so the answer is false. Zero
    // vertices pass, as there is none to break the rule.
    if (!vertices || layout.diffuse < 0) return false;
    const uint8_t* at = static_cast<const uint8_t*>(vertices) + layout.diffuse;
    for (int i = 0; i < vertexCount; ++i, at += layout.stride) {
        Color c;
        // Copied with memcpy because the vertices arrive as raw bytes with no promise of alignment
        // for a Color.
        std::memcpy(&c, at, sizeof c);
        if ((c & mask) != mask) return false;
    }
    return true;
}

bool OpaqueVertices(const VertexLayout& layout, const void* vertices, int vertexCount) {
    return VertexColoursHold(layout, vertices, vertexCount, 0xFF000000u);
}

}  // namespace

// False means that blending can be switched off without changing the picture. Doubtful cases
// answer true, so an error in judgement costs speed and not pixels.
bool BlendMatters(const DeviceState& state, const VertexLayout& layout, const void* vertices,
                  int vertexCount) {
    auto rs = [&](RenderState r) { return state.render[size_t(r)]; };
    if (!rs(RenderState::AlphaBlendEnable)) return false;
    // Only this pair of factors is examined: with alpha 1 it gives source * 1 + target * 0, the
    // plain source.
    if (rs(RenderState::SrcBlend) != BlendSrcAlpha || rs(RenderState::DestBlend) != BlendInvSrcAlpha) return true;
    // The vertex shader's alpha: the vertices', or the material's when lit
    // without vertex colours, or 1.
    bool diffuse = true;
    if (layout.diffuse >= 0) diffuse = OpaqueVertices(layout, vertices, vertexCount);
    else if (rs(RenderState::Lighting) && !layout.preTransformed) diffuse = state.material.diffuse.a >= 1.0f;
    bool current = diffuse;
    for (int i = 0; i < StageCount; ++i) {
        // The first stage with a disabled colour operation ends the chain, so later stages must
        // not influence the alpha.
        if (state.stage[i][size_t(StageState::ColorOp)] == OpDisable) break;
        const Texture* t = state.texture[i];
        // An unbound stage or a format without alpha bits samples as alpha 1; a format with alpha
        // bits is assumed to hold something less.
        const bool texture = !t || DescribePixelFormat(t->Format()).alphaMask == 0;
        current = OneAlphaAfter(state.stage[i], diffuse, texture, current);
    }
    return !current;
}

bool WhiteVertices(const DeviceState& state, const VertexLayout& layout, const void* vertices,
                   int vertexCount) {
    // Lighting computes a colour of its own for vertices that are not pre-transformed, so their
    // stored white would prove nothing.
    const bool lit = state.render[size_t(RenderState::Lighting)] && !layout.preTransformed;
    return !lit && VertexColoursHold(layout, vertices, vertexCount, 0xFFFFFFFFu);
}

// True unless every vertex is shown to lie clear of the fog. Only pre-transformed vertices can be
// tested, as the depth of others depends on the transforms, which are not evaluated here.
bool FogMatters(const DeviceState& state, const VertexLayout& layout, const void* vertices,
                int vertexCount) {
    auto rs = [&](RenderState r) { return state.render[size_t(r)]; };
    if (!rs(RenderState::FogEnable) || rs(RenderState::FogTableMode) != FogLinear) return false;
    if (!layout.preTransformed || !vertices) return true;
    // The shaders' fog depth of a pre-transformed vertex is 1 / w (1 for w
    // 0); the fog factor is 1 below the start (below the end when they
    // meet), with a margin for the interpolation's rounding.
    const float start = BitsFloat(rs(RenderState::FogStart)), end = BitsFloat(rs(RenderState::FogEnd));
    // With the range reversed the start no longer marks the clear side, so fog is assumed to
    // matter.
    if (end < start) return true;
    const float clear = start;
    // With a start of 0.5 the margin is 0.001 and the limit 0.499: w = 4 gives depth 0.25 and
    // passes, w = 2 gives 0.5 and counts as fogged.
    const float limit = clear - 1e-3f * std::max(1.0f, std::fabs(clear));
    // Skips x, y and z to reach w, the fourth float of a pre-transformed position.
    const uint8_t* at = static_cast<const uint8_t*>(vertices) + 3 * sizeof(float);
    for (int i = 0; i < vertexCount; ++i, at += layout.stride) {
        float w;
        std::memcpy(&w, at, sizeof w);
        const float depth = w != 0.0f ? 1.0f / w : 1.0f;
        // Written as a negated "less than" so that a NaN depth also counts as fogged.
        if (!(depth < limit)) return true;
    }
    return false;
}

// True when a draw can be skipped. With source alpha 0 the source adds nothing, and both accepted
// target factors, 1 - 0 and 1, leave the target as it is.
bool ChangesNoPixel(const DeviceState& state, const VertexLayout& layout, const void* vertices,
                    int vertexCount) {
    auto rs = [&](RenderState r) { return state.render[size_t(r)]; };
    if (!rs(RenderState::AlphaBlendEnable) || rs(RenderState::SrcBlend) != BlendSrcAlpha) return false;
    const uint32_t dest = rs(RenderState::DestBlend);
    if (dest != BlendInvSrcAlpha && dest != BlendOne) return false;
    // An invisible draw that writes depth would still hide later ones, so it has to run.
    if (rs(RenderState::ZEnable) && rs(RenderState::ZWriteEnable)) return false;
    // Lit or not, a draw's alpha is its vertices' where they carry colours.
    if (layout.diffuse < 0 || !vertices) return false;
    // Starts from the assumption that the vertex alpha is 0 and follows it through the stages.
    // This short test comes first; the vertices are scanned against the assumption only if it
    // holds out.
    bool zero = true;
    for (int i = 0; i < StageCount && zero; ++i) {
        if (state.stage[i][size_t(StageState::ColorOp)] == OpDisable) break;
        zero = ZeroAlphaAfter(state.stage[i], zero);
    }
    if (!zero) return false;
    const uint8_t* at = static_cast<const uint8_t*>(vertices) + layout.diffuse;
    for (int i = 0; i < vertexCount; ++i, at += layout.stride) {
        Color c;
        std::memcpy(&c, at, sizeof c);
        // One vertex with any alpha is enough to colour pixels between it and its neighbours.
        if (c >> 24) return false;
    }
    return true;
}

DeviceState DeviceState::Defaults(int targetWidth, int targetHeight) {
    DeviceState s;
    auto rs = [&](RenderState r, uint32_t v) { s.render[size_t(r)] = v; };
    rs(RenderState::SrcBlend, BlendOne);
    rs(RenderState::DestBlend, BlendZero);
    rs(RenderState::ZEnable, 1);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::CullMode, CullCCW);
    rs(RenderState::FillMode, FillSolid);
    rs(RenderState::AlphaFunc, CmpAlways);
    rs(RenderState::Lighting, 1);
    // Fog distances are floats kept as bits; storing a plain 1 here would be read back as a tiny
    // number close to 0.
    rs(RenderState::FogEnd, FloatBits(1.0f));
    rs(RenderState::ShadeMode, ShadeGouraud);
    for (int i = 0; i < StageCount; ++i) {
        auto& st = s.stage[i];
        // Only stage 0 is active at first; it multiplies the texture with the current colour and
        // takes its alpha from the texture.
        st[size_t(StageState::ColorOp)] = i == 0 ? OpModulate : OpDisable;
        st[size_t(StageState::ColorArg1)] = ArgTexture;
        st[size_t(StageState::ColorArg2)] = ArgCurrent;
        st[size_t(StageState::AlphaOp)] = i == 0 ? OpSelectArg1 : OpDisable;
        st[size_t(StageState::AlphaArg1)] = ArgTexture;
        st[size_t(StageState::AlphaArg2)] = ArgCurrent;
        st[size_t(StageState::MinFilter)] = FilterPoint;
        st[size_t(StageState::MagFilter)] = FilterPoint;
        st[size_t(StageState::MipFilter)] = FilterNone;
        st[size_t(StageState::AddressU)] = AddressWrap;
        st[size_t(StageState::AddressV)] = AddressWrap;
        st[size_t(StageState::Address)] = AddressWrap;
        st[size_t(StageState::TexCoordIndex)] = uint32_t(i);
    }
    s.viewport = Viewport{0, 0, targetWidth, targetHeight, 0, 1};
    return s;
}

Device::Device(int targetWidth, int targetHeight)
    : state_(DeviceState::Defaults(targetWidth, targetHeight)),
      width_(targetWidth),
      height_(targetHeight) {}

Device::~Device() {
    // Textures may outlive the device, so each one still listed is cut loose before the list goes.
    for (Texture* t : textures_) t->Detach();
}

// Intersects the present cut, or the whole target if there is none, with the given one, so a cut
// can only shrink here. On a 640 wide target, x 600 with width 100 leaves 600..640. False means
// that no area is left, though the cut has been changed all the same.
bool Device::NarrowDrawCut(const Cut& to) {
    const Cut now = cut_.value_or(Cut{0, 0, width_, height_});
    const int left = std::max(now.x, to.x), top = std::max(now.y, to.y);
    const int right = std::min(now.x + now.width, to.x + to.width);
    const int bottom = std::min(now.y + now.height, to.y + to.height);
    CutDraws(left, top, right - left, bottom - top);
    return right > left && bottom > top;
}

void Device::NoteRender(RenderState s) {
    // A state is listed once however often it is set. The values are taken from state_ at the end
    // of the recording, so the last one set wins.
    if (recording_ && std::find(recording_->render.begin(), recording_->render.end(), s) ==
                          recording_->render.end())
        recording_->render.push_back(s);
}

void Device::NoteStage(int stage, StageState s) {
    auto key = std::make_pair(stage, s);
    if (recording_ && std::find(recording_->stage.begin(), recording_->stage.end(), key) ==
                          recording_->stage.end())
        recording_->stage.push_back(key);
}

void Device::SetRenderState(RenderState state, uint32_t value) {
    if (state >= RenderState::Count) return;
    state_.render[size_t(state)] = value;
    NoteRender(state);
}

uint32_t Device::GetRenderState(RenderState state) const {
    return state < RenderState::Count ? state_.render[size_t(state)] : 0;
}

void Device::SetStageState(int stage, StageState state, uint32_t value) {
    if (stage < 0 || stage >= StageCount || state >= StageState::Count) return;
    // Address is shorthand for both axes. Splitting it here means that a recorded block lists
    // AddressU and AddressV and not the shorthand; GetStageState answers for it with AddressU.
    if (state == StageState::Address) {
        SetStageState(stage, StageState::AddressU, value);
        SetStageState(stage, StageState::AddressV, value);
        return;
    }
    state_.stage[stage][size_t(state)] = value;
    NoteStage(stage, state);
}

uint32_t Device::GetStageState(int stage, StageState state) const {
    if (stage < 0 || stage >= StageCount || state >= StageState::Count) return 0;
    if (state == StageState::Address) state = StageState::AddressU;
    return state_.stage[stage][size_t(state)];
}

void Device::SetTexture(int stage, Texture* texture) {
    if (stage < 0 || stage >= StageCount) return;
    // A texture flagged TexturePlain is bound as no texture, and GetTexture then returns null for
    // the stage.
    if (texture && (texture->Flags() & TexturePlain)) texture = nullptr;
    state_.texture[stage] = texture;
    if (recording_) recording_->texture[stage] = true;
}

Texture* Device::GetTexture(int stage) const {
    return stage >= 0 && stage < StageCount ? state_.texture[stage] : nullptr;
}

void Device::SetMaterial(const Material& material) {
    state_.material = material;
    if (recording_) recording_->material = true;
}

void Device::SetTransform(Transform which, const Matrix& matrix) {
    if (which >= Transform::Count) return;
    state_.transform[size_t(which)] = matrix;
    if (recording_) recording_->transform[size_t(which)] = true;
}

const Matrix& Device::GetTransform(Transform which) const {
    // A reference has to be returned, so a value out of range gives the projection where the
    // setter would ignore it.
    return state_.transform[size_t(std::min(which, Transform::Projection))];
}

bool Device::SetLight(int index, const Light& light) {
    if (index < 0 || index >= MaxLights) return false;
    state_.light[index] = light;
    if (recording_) recording_->light[index] = true;
    return true;
}

bool Device::GetLight(int index, Light& light) const {
    if (index < 0 || index >= MaxLights) return false;
    light = state_.light[index];
    return true;
}

bool Device::LightEnable(int index, bool on) {
    if (index < 0 || index >= MaxLights) return false;
    state_.lightOn[index] = on;
    if (recording_) recording_->lightOn[index] = true;
    return true;
}

bool Device::IsLightEnabled(int index) const {
    return index >= 0 && index < MaxLights && state_.lightOn[index];
}

void Device::SetViewport(const Viewport& viewport) {
    Viewport v = viewport;
    // Keep the rectangle on the target.
    v.x = std::clamp(v.x, 0, width_);
    // Positions are clamped before sizes because the room left for a size depends on the clamped
    // position: y 400 on a 480 high target leaves at most 80 rows.
    v.y = std::clamp(v.y, 0, height_);
    v.width = std::clamp(v.width, 0, width_ - v.x);
    v.height = std::clamp(v.height, 0, height_ - v.y);
    state_.viewport = v;
    if (recording_) recording_->viewport = true;
}

// State blocks

void Device::BeginStateBlock() {
    recording_ = std::make_unique<Block>();
    // The setters keep changing state_ during a recording, so the full state is copied here for
    // EndStateBlock to return to.
    beforeRecording_ = state_;
}

StateBlockHandle Device::EndStateBlock() {
    if (!recording_) return 0;
    // The values must be taken before the next line rolls the state back; recording thus leaves no
    // trace on the device itself.
    recording_->values = state_;
    state_ = beforeRecording_;
    StateBlockHandle h = nextBlock_++;
    // Moving the block out empties recording_, which is what stops the setters from noting further
    // changes.
    blocks_.emplace_back(h, std::move(recording_));
    return h;
}

Device::Block* Device::FindBlock(StateBlockHandle handle) {
    for (auto& [h, b] : blocks_)
        if (h == handle) return b.get();
    return nullptr;
}

bool Device::CaptureStateBlock(StateBlockHandle block) {
    Block* b = FindBlock(block);
    if (!b) return false;
    // The whole state is copied, but the list of what the block covers stays as recorded, so
    // applying it later touches only those entries.
    b->values = state_;
    return true;
}

bool Device::ApplyStateBlock(StateBlockHandle block) {
    Block* b = FindBlock(block);
    // Refused while recording, because the setters used below would add the applied entries to the
    // block being recorded.
    if (!b || recording_) return false;
    const DeviceState& v = b->values;
    for (RenderState r : b->render) SetRenderState(r, v.render[size_t(r)]);
    for (auto [stage, s] : b->stage) SetStageState(stage, s, v.stage[stage][size_t(s)]);
    for (int i = 0; i < StageCount; ++i)
        if (b->texture[i]) SetTexture(i, v.texture[i]);
    if (b->material) SetMaterial(v.material);
    for (size_t i = 0; i < size_t(Transform::Count); ++i)
        if (b->transform[i]) SetTransform(Transform(i), v.transform[i]);
    for (int i = 0; i < MaxLights; ++i) {
        if (b->light[i]) SetLight(i, v.light[i]);
        if (b->lightOn[i]) LightEnable(i, v.lightOn[i]);
    }
    if (b->viewport) SetViewport(v.viewport);
    return true;
}

void Device::DeleteStateBlock(StateBlockHandle block) {
    blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(),
                                 [&](const auto& e) { return e.first == block; }),
                  blocks_.end());
}

void Device::ForgetTexture(Texture* texture) {
    textures_.erase(std::remove(textures_.begin(), textures_.end(), texture), textures_.end());
    for (auto& t : state_.texture)
        if (t == texture) t = nullptr;
    // Stored blocks hold texture pointers too, and applying one later would bind a destroyed
    // texture.
    for (auto& [h, b] : blocks_)
        for (auto& t : b->values.texture)
            if (t == texture) t = nullptr;
    // EndStateBlock restores this copy, so it must forget the texture as well.
    for (auto& t : beforeRecording_.texture)
        if (t == texture) t = nullptr;
}

int Device::TextureLevels(int width, int height, int levels) {
    if (width < 1 || height < 1 || width > MaxTextureSize || height > MaxTextureSize || levels < 0)
        return -1;
    // Zero asks for the full chain; 32 is more than any allowed size needs, and -1 above marks a
    // size or count that cannot be made.
    return levels == 0 ? 32 : levels;  // the chain stops at 1 x 1 by itself
}

const std::vector<PixelFormat>& Device::TextureFormats() const {
    static const std::vector<PixelFormat> formats = {PixelFormat::R5G6B5, PixelFormat::A1R5G5B5,
                                                     PixelFormat::A4R4G4B4};
    return formats;
}

bool Device::SetGammaRamp(const GammaRamp& ramp) {
    gamma_ = ramp;
    return true;
}

// Sets bit p in a sphere's result when it lies wholly outside plane p, in the order left, right,
// top, bottom, near, far. A result of 0 means that no single plane rules the sphere out.
void Device::ComputeSphereVisibility(const Sphere* spheres, int count, uint32_t* results) {
    Matrix m = state_.transform[size_t(Transform::World)] * state_.transform[size_t(Transform::View)] *
               state_.transform[size_t(Transform::Projection)];
    // Clip-space bounds -w<=x<=w, -w<=y<=w, 0<=z<=w as planes in model space.
    auto col = [&](int c, int k) { return m.m[k][c]; };
    float planes[6][4];
    for (int k = 0; k < 4; ++k) {
        // For a row vector, clip x and w are its products with columns 0 and 3, so -w <= x becomes
        // (column 3 + column 0) . p >= 0. The planes therefore face inwards.
        planes[0][k] = col(3, k) + col(0, k);  // left
        planes[1][k] = col(3, k) - col(0, k);  // right
        planes[2][k] = col(3, k) - col(1, k);  // top
        planes[3][k] = col(3, k) + col(1, k);  // bottom
        planes[4][k] = col(2, k);              // front (near)
        planes[5][k] = col(3, k) - col(2, k);  // back (far)
    }
    for (int i = 0; i < count; ++i) {
        const Sphere& s = spheres[i];
        uint32_t bits = 0;
        for (int p = 0; p < 6; ++p) {
            const float* q = planes[p];
            // Dividing by the normal's length turns d into a distance comparable with the radius.
            float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            // A plane without a direction has no outside and cannot reject anything.
            if (len <= 0) continue;
            float d = (q[0] * s.center.x + q[1] * s.center.y + q[2] * s.center.z + q[3]) / len;
            if (d < -s.radius) bits |= 1u << p;
        }
        results[i] = bits;
    }
}

// Matrix helpers

bool SavedStates::Note(int slot) {
    const uint64_t bit = uint64_t(1) << slot;
    if (noted_ & bit) return false;
    noted_ |= bit;
    order_[size_t(count_++)] = uint8_t(slot);
    return true;
}

void SavedStates::Keep(RenderState state) {
    if (state < RenderState::Count && Note(int(state))) values_[size_t(state)] = device_.GetRenderState(state);
}

void SavedStates::Keep(std::initializer_list<RenderState> states) {
    for (RenderState s : states) Keep(s);
}

void SavedStates::Keep(int stage, StageState state) {
    if (stage < 0 || stage >= StageCount || state >= StageState::Count) return;
    // Stage states follow the render states, one full run of StageState for each stage; the
    // destructor takes the number apart again with a division and a remainder.
    const int slot = kRenderSlots + stage * int(StageState::Count) + int(state);
    if (Note(slot)) values_[size_t(slot)] = device_.GetStageState(stage, state);
}

void SavedStates::Keep(int stage, std::initializer_list<StageState> states) {
    for (StageState s : states) Keep(stage, s);
}

void SavedStates::KeepTexture(int stage) {
    // The pointer is only borrowed and ForgetTexture does not reach it, so a kept texture has to
    // live until the destructor has run.
    if (stage >= 0 && stage < StageCount && Note(kTextureSlot + stage)) textures_[size_t(stage)] = device_.GetTexture(stage);
}

void SavedStates::KeepMaterial() {
    if (Note(kMaterialSlot)) material_ = device_.GetMaterial();
}

void SavedStates::Keep(Transform which) {
    if (which < Transform::Count && Note(kTransformSlot + int(which)))
        transforms_[size_t(which)] = device_.GetTransform(which);
}

void SavedStates::KeepViewport() {
    if (Note(kViewportSlot)) viewport_ = device_.GetViewport();
}

void SavedStates::Set(RenderState state, uint32_t value) {
    // Keeping comes before setting; the other way round the new value would be stored as the old
    // one.
    Keep(state);
    device_.SetRenderState(state, value);
}

void SavedStates::Set(int stage, StageState state, uint32_t value) {
    Keep(stage, state);
    device_.SetStageState(stage, state, value);
}

void SavedStates::SetTexture(int stage, Texture* texture) {
    KeepTexture(stage);
    device_.SetTexture(stage, texture);
}

void SavedStates::SetMaterial(const Material& material) {
    KeepMaterial();
    device_.SetMaterial(material);
}

void SavedStates::Set(Transform which, const Matrix& matrix) {
    Keep(which);
    device_.SetTransform(which, matrix);
}

void SavedStates::SetViewport(const Viewport& viewport) {
    KeepViewport();
    device_.SetViewport(viewport);
}

SavedStates::~SavedStates() {
    // Undone backwards so that where kept states overlap, as Address and AddressU do, the one kept
    // first is written last and AddressU ends at its first kept value.
    for (int i = count_ - 1; i >= 0; --i) {
        const int slot = order_[size_t(i)];
        // The chain of tests relies on the slots being numbered in this order: render states,
        // stage states, textures, material, transforms, viewport. A new kind of state needs its
        // range and its branch in step.
        if (slot < kRenderSlots) {
            device_.SetRenderState(RenderState(slot), values_[size_t(slot)]);
        } else if (slot < kTextureSlot) {
            const int stage = (slot - kRenderSlots) / int(StageState::Count);
            const int state = (slot - kRenderSlots) % int(StageState::Count);
            device_.SetStageState(stage, StageState(state), values_[size_t(slot)]);
        } else if (slot < kMaterialSlot) {
            device_.SetTexture(slot - kTextureSlot, textures_[size_t(slot - kTextureSlot)]);
        } else if (slot == kMaterialSlot) {
            device_.SetMaterial(material_);
        } else if (slot < kViewportSlot) {
            device_.SetTransform(Transform(slot - kTransformSlot), transforms_[size_t(slot - kTransformSlot)]);
        } else {
            device_.SetViewport(viewport_);
        }
    }
}

Matrix TranslationMatrix(float x, float y, float z) {
    Matrix r;
    // The offset sits in the bottom row because vectors are rows; the other entries stay as a
    // fresh Matrix has them.
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix ScalingMatrix(float x, float y, float z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Matrix RotationYawPitchRoll(float yaw, float pitch, float roll) {
    // Roll about z, then pitch about x, then yaw about y.
    float cy = std::cos(yaw), sy = std::sin(yaw);
    float cp = std::cos(pitch), sp = std::sin(pitch);
    float cr = std::cos(roll), sr = std::sin(roll);
    Matrix z, x, y;
    z.m[0][0] = cr; z.m[0][1] = sr; z.m[1][0] = -sr; z.m[1][1] = cr;
    x.m[1][1] = cp; x.m[1][2] = sp; x.m[2][1] = -sp; x.m[2][2] = cp;
    y.m[0][0] = cy; y.m[0][2] = -sy; y.m[2][0] = sy; y.m[2][2] = cy;
    // The leftmost factor acts first. With yaw alone at 90 degrees, forward (0, 0, 1) picks row 2
    // of y and becomes (1, 0, 0).
    return z * x * y;
}

namespace {
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Normalize(const Vector3& v) {
    float l = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged, which avoids dividing by zero.
    return l > 0 ? Vector3{v.x / l, v.y / l, v.z / l} : v;
}
}  // namespace

// The viewer's axes form the columns and the bottom row moves the eye to the origin. From (0, 0,
// -5) looking at the origin, z is (0, 0, 1) and m[3][2] is 5, so the origin lies 5 ahead. If up is
// parallel to the view direction, x becomes zero and the matrix cannot be inverted.
Matrix LookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    Vector3 z = Normalize(Sub(at, eye));
    Vector3 x = Normalize(Cross(up, z));
    // z and x are perpendicular unit vectors, so their product needs no normalizing.
    Vector3 y = Cross(z, x);
    Matrix r;
    r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x;
    r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y;
    r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z;
    r.m[3][0] = -Dot(x, eye);
    r.m[3][1] = -Dot(y, eye);
    r.m[3][2] = -Dot(z, eye);
    return r;
}

// Returns false and leaves out untouched if there is no usable inverse. out must be a different
// matrix from m, because entries of m are still read after the first results are written.
bool InvertMatrix(const Matrix& m, Matrix& out) {
    // Cofactors through the 2 x 2 minors of the top and bottom row pairs.
    const float(*a)[4] = m.m;
    const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1], s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3], s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3], s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3], c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2], c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2], c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Catches an exact zero as well as overflow and NaN; a determinant merely close to zero goes
    // through and gives very large entries.
    if (det == 0 || !std::isfinite(det)) return false;
    const float k = 1.0f / det;
    float(*b)[4] = out.m;
    b[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
    b[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
    b[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
    b[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
    b[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
    b[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
    b[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
    b[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
    b[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
    b[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
    b[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
    b[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
    b[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
    b[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
    b[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
    b[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
    return true;
}

// Maps depth zNear to 0 and zFar to 1 after the division by w. With 1 and 101, m[2][2] is 1.01 and
// m[3][2] is -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1. The two distances must differ,
// and fovY is in radians.
Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    float ys = 1.0f / std::tan(fovY / 2);
    Matrix r;
    r.m[0][0] = ys / aspect;
    r.m[1][1] = ys;
    r.m[2][2] = zFar / (zFar - zNear);
    // Copies view depth into w, which is what makes the later division shrink distant things.
    r.m[2][3] = 1;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    // Cleared so that w is the view depth alone, with no constant added.
    r.m[3][3] = 0;
    return r;
}

}  // namespace gfx
