#pragma once
// The device over OpenGL 3.3 core: shaders reproduce the fixed-function
// states, each draw running a program built for its combination of them;
// drawing goes into an off-screen 1024 x 768 frame that Present scales into
// the window through the gamma ramp. Private to platform/gfx.
#include <optional>
#include <unordered_map>
#include <vector>

#include "gfx/device.h"
#include "gfx/gl.h"

namespace gfx {

class GlDevice : public Device {
public:
    // Needs a current GL 3.3 core context. Ok() is false when the shaders
    // or the frame could not be made.
    GlDevice(int width, int height);
    ~GlDevice() override;
    bool Ok() const { return ok_; }

    std::unique_ptr<Texture> CreateTexture(int width, int height, PixelFormat format, int levels,
                                           uint32_t flags) override;
    std::unique_ptr<VertexBuffer> CreateVertexBuffer(uint32_t fvf, int count) override;
    void Clear(uint32_t flags, Color color, float z) override;
    void DrawPrimitive(Primitive type, uint32_t fvf, const void* vertices, int vertexCount) override;
    void DrawIndexedPrimitive(Primitive type, uint32_t fvf, const void* vertices, int vertexCount,
                              const uint16_t* indices, int indexCount) override;
    void DrawPrimitiveVB(Primitive type, VertexBuffer& buffer, int start, int count) override;
    void DrawIndexedPrimitiveVB(Primitive type, VertexBuffer& buffer, int start, int vertexCount,
                                const uint16_t* indices, int indexCount) override;

    // The frame, top row first, 4 bytes (R, G, B, A) a pixel.
    void ReadFrame(std::vector<uint8_t>& rgba);
    // The default framebuffer's back buffer, top row first, R G B A.
    void ReadScreen(int width, int height, std::vector<uint8_t>& rgba);
    // Draws the frame into the default framebuffer of size (w, h), scaled to
    // fit with its aspect kept, through the gamma ramp.
    void BlitToScreen(int screenWidth, int screenHeight);
    // Chooses where the first frame is drawn, for a window of that size
    // (each present chooses for the next frame).
    void StartFrameFor(int screenWidth, int screenHeight);

    DrawCounts Counts() const override;
    void CountShadedPixels(bool on) override;
    // Sends the draws held back for a batch to GL.
    void FlushDraws();

private:
    struct Program {
        GLuint id = 0;
        std::vector<GLint> loc;
        bool tried = false;
    };
    bool BuildPrograms();
    // The general program for smooth or flat shading, built at its first
    // use; null when it would not build.
    Program* General(bool flat);
    // The program whose knobs are the given key's constants, built at its
    // first use; null when it would not build.
    Program* Specialised(uint64_t key);
    bool Build(Program& p, const std::string& defines);
    void ApplyState(const VertexLayout& layout, Program& program);
    void TakeShadedPixels();
    void Draw(Primitive type, const VertexLayout& layout, const void* vertices, int vertexCount,
              const uint16_t* indices, int indexCount);
    // Hands the vertices and indices to GL and draws them with the state
    // applied.
    void Submit(Primitive type, const VertexLayout& layout, const VertexLayout& drawn, const void* vertices,
                int vertexCount, const uint16_t* indices, int indexCount);
    // Adds a triangle draw to the batch held back, first sending the batch
    // when the draw cannot join it; false when the draw cannot be held.
    bool Hold(const VertexLayout& layout, const VertexLayout& drawn, Program& program, const void* vertices,
              int vertexCount, const uint16_t* indices, int indexCount);
    // Binds the frame with the viewport; draws are also cut (cut_).
    void BindFrame(bool cut);
    // Does the depth clear held back, if any.
    void ClearDepthNow();
    // Whether the window's back buffer has no alpha to receive the frame's.
    bool ScreenShowsNoAlpha();
    // Whether the window's back buffer can take the frame's drawing itself:
    // no alpha to show and a depth buffer like the frame's.
    bool ScreenTakesFrame();
    // Whether a frame would be shown on a screen of that size as drawn.
    bool ShownAsDrawn(int screenWidth, int screenHeight);
    void ReadPixels(GLuint framebuffer, GLenum buffer, int width, int height, std::vector<uint8_t>& rgba);

    bool ok_ = false;
    Program smooth_, flat_;
    std::unordered_map<uint64_t, Program> programs_;
    int64_t draws_ = 0, skipped_ = 0, shaded_ = 0;
    GLuint shadedQuery_ = 0;
    bool counting_ = false;
    GLuint blitProgram_ = 0, copyProgram_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLuint frame_ = 0, frameColor_ = 0, frameDepth_ = 0;
    GLuint samplers_[StageCount] = {};
    GLuint copySampler_ = 0;  // nearest, for the present's copy
    GLuint gammaTexture_ = 0;
    int screenAlphaBits_ = -1;  // unknown till the first present
    int screenDepthBits_ = -1;
    int frameDepthBits_ = 24;
    // Where the frame is drawn: the off-screen frame, or the window's back
    // buffer when the present would only copy it there unchanged (chosen at
    // each present for the next frame).
    GLuint drawTarget_ = 0;
    bool direct_ = false;
    // A depth clear of a target rectangle, held back till a draw tests depth.
    struct DepthClear {
        int x, y, width, height;
        float z;
        bool Contains(const DepthClear& o) const;
    };
    std::optional<DepthClear> depthClear_;
    // Small triangle draws that differ only in their world transform (a
    // marker's quad, a tree's card) wait here with their vertices moved into
    // world space and go to GL as one draw: the software rasteriser's cost a
    // draw is far above that of a few quads. Drawn before anything that
    // could change their picture or read it (another draw, a clear, a
    // texture's texels, the present, a read of the frame).
    struct Batch {
        DeviceState state;  // its world transform the identity
        std::optional<Cut> cut;
        VertexLayout layout, drawn;
        Program* program = nullptr;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        int vertexCount = 0;
    };
    Batch batch_;
};

}  // namespace gfx
