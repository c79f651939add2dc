// The recording device: the base device's state plus a log of every call.
#include "gfx/recording_device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace gfx {

// Writes Device calls to a text log and passes state changes on to the base Device, so the current
// state stays right. Draws all end in Record, which checks the arguments and keeps the vertices,
// indices and state_ in draws_; nothing is rasterised. BeginScene, EndScene and Clear are only
// logged. Textures appear in the log by a running number from names_, given in CreateTexture and
// removed in ForgetTexture, so logs do not depend on addresses.
const char* RenderStateName(RenderState state) {
    static const char* const names[] = {
        "SrcBlend", "DestBlend", "AlphaBlendEnable", "ZEnable", "ZWriteEnable", "CullMode",
        "FillMode", "AlphaTestEnable", "AlphaFunc", "AlphaRef", "Lighting", "Ambient",
        "FogEnable", "FogTableMode", "FogColor", "FogStart", "FogEnd", "ShadeMode"};
    return state < RenderState::Count ? names[size_t(state)] : "?";
}

const char* StageStateName(StageState state) {
    // Indexed by the enum's value, so the order must follow StageState and a new state needs its
    // name at the same place.
    static const char* const names[] = {
        "ColorOp", "ColorArg1", "ColorArg2", "AlphaOp", "AlphaArg1", "AlphaArg2",
        "MinFilter", "MagFilter", "MipFilter", "AddressU", "AddressV", "TexCoordIndex", "Address"};
    return state < StageState::Count ? names[size_t(state)] : "?";
}

namespace {

const char* PrimitiveName(Primitive p) {
    return p == Primitive::LineList ? "LineList" : "TriangleList";
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // A longer line is cut to 255 characters, since vsnprintf never writes past the buffer and
    // ends it with a zero.
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// In the order of Transform, which indexes it.
const char* const TransformNames[] = {"World", "View", "Projection"};

}  // namespace

RecordingDevice::RecordingDevice(int width, int height) : Device(width, height) {}

// names_ and the counter stay, so a texture keeps its number after the log is cleared.
void RecordingDevice::ClearLog() {
    calls_.clear();
    draws_.clear();
}

// Gives "none" for null and "unknown" for a texture this device did not create or has already
// forgotten. The pointer is only compared, not followed.
std::string RecordingDevice::TextureName(const Texture* texture) const {
    if (!texture) return "none";
    for (auto& [t, n] : names_)
        if (t == texture) return "texture" + std::to_string(n);
    return "unknown";
}

void RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    // Logged even when the value is the one already set, so the log shows redundant calls too.
    Log(Format("SetRenderState %s %u", RenderStateName(state), value));
    Device::SetRenderState(state, value);
}

void RecordingDevice::SetStageState(int stage, StageState state, uint32_t value) {
    Log(Format("SetStageState %d %s %u", stage, StageStateName(state), value));
    Device::SetStageState(stage, state, value);
}

void RecordingDevice::SetTexture(int stage, Texture* texture) {
    Log(Format("SetTexture %d %s", stage, TextureName(texture).c_str()));
    Device::SetTexture(stage, texture);
}

void RecordingDevice::SetMaterial(const Material& m) {
    // Only the diffuse colour goes into the line; the whole material reaches the base.
    Log(Format("SetMaterial diffuse=%g,%g,%g,%g", m.diffuse.r, m.diffuse.g, m.diffuse.b,
               m.diffuse.a));
    Device::SetMaterial(m);
}

void RecordingDevice::SetTransform(Transform which, const Matrix& matrix) {
    Log(Format("SetTransform %s", which < Transform::Count ? TransformNames[size_t(which)] : "?"));
    Device::SetTransform(which, matrix);
}

bool RecordingDevice::SetLight(int index, const Light& light) {
    Log(Format("SetLight %d type=%u", index, unsigned(light.type)));
    return Device::SetLight(index, light);
}

bool RecordingDevice::LightEnable(int index, bool on) {
    Log(Format("LightEnable %d %d", index, on ? 1 : 0));
    return Device::LightEnable(index, on);
}

void RecordingDevice::SetViewport(const Viewport& v) {
    Log(Format("SetViewport %d %d %d %d", v.x, v.y, v.width, v.height));
    Device::SetViewport(v);
}

void RecordingDevice::BeginStateBlock() {
    Log("BeginStateBlock");
    Device::BeginStateBlock();
}

StateBlockHandle RecordingDevice::EndStateBlock() {
    // The base runs first here, unlike in the other state block calls, because the handle to log
    // does not exist until it returns.
    StateBlockHandle h = Device::EndStateBlock();
    Log(Format("EndStateBlock %u", h));
    return h;
}

bool RecordingDevice::CaptureStateBlock(StateBlockHandle block) {
    Log(Format("CaptureStateBlock %u", block));
    return Device::CaptureStateBlock(block);
}

bool RecordingDevice::ApplyStateBlock(StateBlockHandle block) {
    Log(Format("ApplyStateBlock %u", block));
    return Device::ApplyStateBlock(block);
}

void RecordingDevice::DeleteStateBlock(StateBlockHandle block) {
    Log(Format("DeleteStateBlock %u", block));
    Device::DeleteStateBlock(block);
}

std::unique_ptr<Texture> RecordingDevice::CreateTexture(int width, int height, PixelFormat format,
                                                        int levels, uint32_t flags) {
    // Turns the requested count into the real one; a negative result means the size or count is
    // refused. Such a call returns null, leaves no line in the log and uses up no number.
    levels = TextureLevels(width, height, levels);
    if (levels < 0) return nullptr;
    auto t = std::make_unique<Texture>(this, width, height, format, levels, flags);
    // The name must be entered before the log line, which looks it up. The counter only goes up,
    // so a number is not given twice.
    names_.emplace_back(t.get(), nextName_++);
    Log(Format("CreateTexture %s %dx%d levels=%d", TextureName(t.get()).c_str(), width, height,
               t->Levels()));
    return t;
}

std::unique_ptr<VertexBuffer> RecordingDevice::CreateVertexBuffer(uint32_t fvf, int count) {
    auto vb = std::make_unique<VertexBuffer>(fvf, count);
    // As with textures, a refused buffer returns null and is not logged.
    if (!vb->Valid() || count < 1) return nullptr;
    Log(Format("CreateVertexBuffer fvf=0x%x count=%d", fvf, count));
    return vb;
}

void RecordingDevice::BeginScene() { Log("BeginScene"); }
void RecordingDevice::EndScene() { Log("EndScene"); }

void RecordingDevice::Clear(uint32_t flags, Color color, float z) {
    Log(Format("Clear %u %08x %g", flags, color, z));
}

// A draw with an unknown vertex format, no vertices or a negative count leaves a "refused" line
// and no entry in draws_, so the two lists need not match in number.
void RecordingDevice::Record(const char* name, Primitive type, uint32_t fvf, const void* vertices,
                             int vertexCount, const uint16_t* indices, int indexCount) {
    VertexLayout layout;
    if (!DescribeVertexFormat(fvf, layout) || !vertices || vertexCount < 0 || indexCount < 0) {
        Log(Format("%s refused", name));
        return;
    }
    if (indices)
        Log(Format("%s %s fvf=0x%x vertices=%d indices=%d", name, PrimitiveName(type), fvf,
                   vertexCount, indexCount));
    else
        Log(Format("%s %s fvf=0x%x vertices=%d", name, PrimitiveName(type), fvf, vertexCount));
    // state_ goes in with the draw, so a test can see which settings were in force for it even
    // though later calls change them.
    RecordedDraw d{type, fvf, vertexCount, {}, {}, state_, cut_};
    auto* bytes = static_cast<const uint8_t*>(vertices);
    // The bytes are copied because callers reuse their arrays: KitRenderer fills the same
    // vertices_ for the next mesh. The size is vertexCount times the stride of the format, so 3
    // vertices of 24 bytes take 72.
    d.vertices.assign(bytes, bytes + size_t(vertexCount) * layout.stride);
    if (indices) d.indices.assign(indices, indices + indexCount);
    draws_.push_back(std::move(d));
}

void RecordingDevice::DrawPrimitive(Primitive type, uint32_t fvf, const void* vertices,
                                    int vertexCount) {
    Record("DrawPrimitive", type, fvf, vertices, vertexCount, nullptr, 0);
}

void RecordingDevice::DrawIndexedPrimitive(Primitive type, uint32_t fvf, const void* vertices,
                                           int vertexCount, const uint16_t* indices,
                                           int indexCount) {
    Record("DrawIndexedPrimitive", type, fvf, vertices, vertexCount, indices, indexCount);
}

void RecordingDevice::DrawPrimitiveVB(Primitive type, VertexBuffer& buffer, int start, int count) {
    // The range is checked before the pointer is formed. In a buffer of 10, start 8 with count 2
    // is accepted and count 3 is refused.
    if (start < 0 || count < 0 || start + count > buffer.Count()) {
        Log("DrawPrimitiveVB refused");
        return;
    }
    // The data pointer is moved to the first vertex wanted, so the recorded vertices begin at
    // start and not at the buffer's beginning.
    Record("DrawPrimitiveVB", type, buffer.Format(), buffer.Data() + size_t(start) * buffer.Stride(),
           count, nullptr, 0);
}

void RecordingDevice::DrawIndexedPrimitiveVB(Primitive type, VertexBuffer& buffer, int start,
                                             int vertexCount, const uint16_t* indices,
                                             int indexCount) {
    // Null indices are refused here, as Record would take them for a draw without indices. A
    // negative indexCount is left for Record to refuse.
    if (!indices || start < 0 || vertexCount < 0 || start + vertexCount > buffer.Count()) {
        Log("DrawIndexedPrimitiveVB refused");
        return;
    }
    // The recorded vertices begin at start, so index 0 means the vertex at start, and the indices
    // are kept as given.
    Record("DrawIndexedPrimitiveVB", type, buffer.Format(),
           buffer.Data() + size_t(start) * buffer.Stride(), vertexCount, indices, indexCount);
}

bool RecordingDevice::SetGammaRamp(const GammaRamp& ramp) {
    // The two ends of the red ramp stand for the whole in the log; the base gets all of it.
    Log(Format("SetGammaRamp %u..%u", ramp.red[0], ramp.red[255]));
    return Device::SetGammaRamp(ramp);
}

void RecordingDevice::ForgetTexture(Texture* texture) {
    Device::ForgetTexture(texture);
    // A new texture may get the address of a freed one. With the old entry left in, TextureName
    // would find it first and report the wrong number.
    std::erase_if(names_, [&](const auto& e) { return e.first == texture; });
}

}  // namespace gfx
