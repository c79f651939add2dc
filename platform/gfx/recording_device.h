#pragma once
// A device that draws nothing and records every state change and draw, in
// order, for tests of code that draws. State, state blocks and textures
// behave as on the GL device.
#include <optional>
#include <string>
#include <vector>

#include "gfx/device.h"

namespace gfx {

// A draw as the device saw it: its vertices and indices copied, and the
// whole device state at that moment.
struct RecordedDraw {
    Primitive type;
    uint32_t fvf;
    int vertexCount;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    DeviceState state;
    std::optional<Device::Cut> cut;  // as set, even on a plain-drawing device
};

class RecordingDevice : public Device {
public:
    explicit RecordingDevice(int width = 1024, int height = 768);

    // One line a call, e.g. "SetRenderState ZEnable 0",
    // "SetStageState 0 ColorOp 4", "SetTexture 0 texture1",
    // "DrawIndexedPrimitive TriangleList fvf=0x144 vertices=4 indices=6".
    const std::vector<std::string>& Calls() const { return calls_; }
    const std::vector<RecordedDraw>& Draws() const { return draws_; }
    void ClearLog();

    void SetRenderState(RenderState state, uint32_t value) override;
    void SetStageState(int stage, StageState state, uint32_t value) override;
    void SetTexture(int stage, Texture* texture) override;
    void SetMaterial(const Material& material) override;
    void SetTransform(Transform which, const Matrix& matrix) override;
    bool SetLight(int index, const Light& light) override;
    bool LightEnable(int index, bool on) override;
    void SetViewport(const Viewport& viewport) override;
    void BeginStateBlock() override;
    StateBlockHandle EndStateBlock() override;
    bool CaptureStateBlock(StateBlockHandle block) override;
    bool ApplyStateBlock(StateBlockHandle block) override;
    void DeleteStateBlock(StateBlockHandle block) override;
    std::unique_ptr<Texture> CreateTexture(int width, int height, PixelFormat format, int levels,
                                           uint32_t flags) override;
    std::unique_ptr<VertexBuffer> CreateVertexBuffer(uint32_t fvf, int count) override;
    void EvictManagedTextures() override { Log("EvictManagedTextures"); }
    void BeginScene() override;
    void EndScene() override;
    void Clear(uint32_t flags, Color color, float z) override;
    void DrawPrimitive(Primitive type, uint32_t fvf, const void* vertices, int vertexCount) override;
    void DrawIndexedPrimitive(Primitive type, uint32_t fvf, const void* vertices, int vertexCount,
                              const uint16_t* indices, int indexCount) override;
    void DrawPrimitiveVB(Primitive type, VertexBuffer& buffer, int start, int count) override;
    void DrawIndexedPrimitiveVB(Primitive type, VertexBuffer& buffer, int start, int vertexCount,
                                const uint16_t* indices, int indexCount) override;
    bool SetGammaRamp(const GammaRamp& ramp) override;
    void ForgetTexture(Texture* texture) override;

    // The name a texture has in the log ("texture1", ...; "none" for null).
    std::string TextureName(const Texture* texture) const;

private:
    void Log(std::string line) { calls_.push_back(std::move(line)); }
    void Record(const char* name, Primitive type, uint32_t fvf, const void* vertices,
                int vertexCount, const uint16_t* indices, int indexCount);

    std::vector<std::string> calls_;
    std::vector<RecordedDraw> draws_;
    std::vector<std::pair<const Texture*, int>> names_;
    int nextName_ = 1;
};

const char* RenderStateName(RenderState state);
const char* StageStateName(StageState state);

}  // namespace gfx
