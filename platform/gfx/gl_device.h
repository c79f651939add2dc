#pragma once
// The device over OpenGL 3.3 core: one shader reproduces the fixed-function
// states; drawing goes into an off-screen 1024 x 768 frame that Present
// scales into the window through the gamma ramp. Private to platform/gfx.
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

private:
    struct Program {
        GLuint id = 0;
        std::vector<GLint> loc;
    };
    bool BuildPrograms();
    void ApplyState(const VertexLayout& layout, Program& program);
    void Draw(Primitive type, const VertexLayout& layout, const void* vertices, int vertexCount,
              const uint16_t* indices, int indexCount);
    void BindFrame();
    void ReadPixels(GLuint framebuffer, GLenum buffer, int width, int height, std::vector<uint8_t>& rgba);

    bool ok_ = false;
    Program smooth_, flat_;
    GLuint blitProgram_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLuint frame_ = 0, frameColor_ = 0, frameDepth_ = 0;
    GLuint samplers_[StageCount] = {};
    GLuint gammaTexture_ = 0;
};

}  // namespace gfx
