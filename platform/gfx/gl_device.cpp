// The device over OpenGL: textures, buffers, state to uniforms, draws,
// the off-screen frame, read-back and the scaled, gamma-corrected present.
#include "gfx/gl_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/gl_shaders.h"
#include "gfx/window.h"

namespace gfx {

namespace {

// Reports a failed compile or link with GL's log; true when it succeeded.
template <typename GetIv, typename GetLog>
bool Succeeded(GLuint object, GLenum status, GetIv getIv, GetLog getLog, const char* what) {
    // Starting at 0 makes a query that writes nothing count as a failure. The log starts as an
    // empty string for the same reason: it can be printed even when GL has no text to give, and a
    // longer log is cut to the buffer.
    GLint ok = 0;
    getIv(object, status, &ok);
    if (ok) return true;
    char log[2048] = "";
    getLog(object, GLsizei(sizeof log), nullptr, log);
    std::fprintf(stderr, "gfx: %s: %s\n", what, log);
    return false;
}

// Returns 0 on failure, after the log is printed and the shader object deleted; otherwise the
// caller owns the shader. GL copies the text during glShaderSource, so the source string may go
// away afterwards.
GLuint Compile(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    if (Succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader")) return s;
    glDeleteShader(s);
    return 0;
}

// Both shaders are compiled before either result is looked at, so one run reports the errors of
// both. Returns 0 when a compile or the link fails; otherwise the caller owns the program.
GLuint Link(const std::string& vs, const std::string& fs) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    GLuint p = 0;
    if (v && f) {
        p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        if (!Succeeded(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "link")) {
            glDeleteProgram(p);
            p = 0;
        } else {
            // A shader still attached outlives its deletion, source and
            // compiled form, as long as its program does.
            glDetachShader(p, v);
            glDetachShader(p, f);
        }
    }
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return p;
}

// Describes the texels as they lie in memory, not as the driver holds them. The _REV types put the
// first component, blue, in the lowest bits, so an A1R5G5B5 texel of 0xFC00 reads as alpha 1, red
// 31, green and blue 0: opaque red. A value outside the enumeration leaves both outputs as the
// caller set them.
void UploadFormat(PixelFormat f, GLenum& format, GLenum& type) {
    switch (f) {
        case PixelFormat::R5G6B5: format = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
        case PixelFormat::A1R5G5B5: format = GL_BGRA; type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
        case PixelFormat::A4R4G4B4: format = GL_BGRA; type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
        case PixelFormat::A8R8G8B8: format = GL_BGRA; type = GL_UNSIGNED_BYTE; break;
    }
}

// The driver holds a texture with alpha at its own size, 16 bits as 16
// bits. An opaque 16-bit texture (the land's, the detail) is held at 8 bits
// a channel: the software rasteriser samples that with a tenth fewer
// instructions in a battle frame, for about 4 MB, and its 5 and 6 bits
// widen to the same values the sampler made of them.
GLint HeldFormat(PixelFormat f) {
    switch (f) {
        case PixelFormat::R5G6B5: return GL_RGBA8;
        case PixelFormat::A1R5G5B5: return GL_RGB5_A1;
        case PixelFormat::A4R4G4B4: return GL_RGBA4;
        default: return GL_RGBA8;
    }
}

// One GL texture object holding every level. Each GL call that changes, reads or frees its texels
// is preceded by FlushDraws, because a held batch refers to the texture by pointer and must be
// drawn with the texels it had when the draw was issued.
class GlTexture : public Texture {
public:
    // GL's own default for the highest level is 1000, which would make a texture with a short
    // chain incomplete under a mip filter; three levels need a maximum of 2. Uploading every level
    // here gives each its storage before anyone locks it.
    GlTexture(GlDevice* owner, int w, int h, PixelFormat f, int levels, uint32_t flags)
        : Texture(owner, w, h, f, levels, flags), device_(owner) {
        glGenTextures(1, &id_);
        glBindTexture(GL_TEXTURE_2D, id_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, Levels() - 1);
        for (int i = 0; i < Levels(); ++i) Upload(i);
    }
    // Without its device the GL context is gone with it.
    ~GlTexture() override {
        // Without its device neither the flush nor the delete may run, as device_ may point at
        // nothing by then. With a device, the flush comes first: ApplyState asks the textures in
        // the batch's state for their Id(), which must happen while this object is still whole.
        if (!Attached()) return;
        device_->FlushDraws();
        glDeleteTextures(1, &id_);
    }
    GLuint Id() const { return id_; }

protected:
    void Upload(int level) override {
        if (!Attached()) return;
        device_->FlushDraws();
        GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
        UploadFormat(Format(), format, type);
        glBindTexture(GL_TEXTURE_2D, id_);
        // Rows follow each other without padding. GL's default alignment of 4 would step 4 bytes
        // for each row of a one-texel-wide 16-bit level, whose rows are only 2 bytes long.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, level, HeldFormat(Format()), Width(level), Height(level), 0, format, type,
                     Texels(level).data());
        // The driver keeps its own copy.
        DropTexels(level);
    }
    // Held in their own format, the texels read back as they were written.
    void ReadBack(int level, uint8_t* bits) override {
        // The bits must have room for the whole level in the texture's own format. An opaque
        // 16-bit texel comes back too, although it is held at 8 bits a channel: a 6-bit 33 widens
        // to 134, and 134 * 63 / 255 rounds to 33 again.
        device_->FlushDraws();
        GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
        UploadFormat(Format(), format, type);
        glBindTexture(GL_TEXTURE_2D, id_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, format, type, bits);
    }

private:
    GlDevice* device_;
    GLuint id_ = 0;
};

// Has no GL object of its own. The vertices stay in the base's memory, and each draw copies the
// range it uses, either into vbo_ in Submit or into the batch in Hold, so the buffer may be locked
// and rewritten as soon as a draw call returns.
class GlVertexBuffer : public VertexBuffer {
public:
    using VertexBuffer::VertexBuffer;
};

// BlendOne and any value outside the enumeration both end in the default, GL_ONE.
GLenum BlendFactor(uint32_t b) {
    switch (b) {
        case BlendZero: return GL_ZERO;
        case BlendSrcColor: return GL_SRC_COLOR;
        case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendSrcAlpha: return GL_SRC_ALPHA;
        case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendDestAlpha: return GL_DST_ALPHA;
        case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendDestColor: return GL_DST_COLOR;
        case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

// Channels become 0..1: 0x80FF0000 gives red 1, green and blue 0, alpha 128/255, about 0.502.
// Alpha needs no mask because the shift leaves only its 8 bits.
ColorValue Unpack(Color c) {
    return {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f,
            float(c >> 24) / 255.0f};
}

void Uniform4(GLint loc, const ColorValue& c) { glUniform4f(loc, c.r, c.g, c.b, c.a); }

// A point through a row-vector matrix (w = 1) or a direction (w = 0).
Vector3 Through(const Matrix& m, const Vector3& v, float w) {
    // The fourth component is neither computed nor divided by, so the matrix must be affine. With
    // a translation of (5, 0, 0) the point (1, 2, 3) goes to (6, 2, 3), while as a direction it
    // stays (1, 2, 3).
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2]};
}

// Normals go through the inverse transpose of the rotation part of the
// world-view matrix (as Direct3D does), so that they stay at right angles to
// surfaces under non-uniform scale. For row vectors that is the plain
// inverse read as a column-vector matrix: out is row-major, for upload with
// transpose. A singular matrix keeps its own rotation part.
void NormalMatrix(const Matrix& m, float out[9]) {
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    // The cofactors laid out as the adjugate, so dividing by the determinant gives the inverse.
    // For a scale of (2, 1, 1) they are 1, 2, 2 on the diagonal and the determinant is 2, which
    // gives 0.5, 1, 1: normals shrink along the axis the surface is stretched on.
    const float co[9] = {e * i - f * h, c * h - b * i, b * f - c * e,
                         f * g - d * i, a * i - c * g, c * d - a * f,
                         d * h - e * g, b * g - a * h, a * e - b * d};
    float det = a * co[0] + b * co[3] + c * co[6];
    if (std::fabs(det) < 1e-12f) {
        // Transposed, because out is applied to column vectors: its first row a, d, g gives the x
        // that the row vector times the matrix would.
        const float rows[9] = {a, d, g, b, e, h, c, f, i};
        std::memcpy(out, rows, sizeof rows);
        return;
    }
    for (int k = 0; k < 9; ++k) out[k] = co[k] / det;
}

// Whether two states draw alike but for the world transform.
bool SameButWorld(const DeviceState& a, const DeviceState& b) {
    // Textures are compared by pointer. That is enough to tell their contents too, since an upload
    // or the death of a texture flushes the batch before anything changes.
    if (a.render != b.render || a.stage != b.stage || a.texture != b.texture || !(a.viewport == b.viewport) ||
        a.lightOn != b.lightOn)
        return false;
    for (size_t i = 0; i < a.transform.size(); ++i)
        if (i != size_t(Transform::World) && !(a.transform[i] == b.transform[i])) return false;
    // Compared byte by byte, so 0 and -0 count as different. Such a false difference only costs
    // one more draw; it cannot join two draws that look different. Lights that are off are passed
    // over below, since ApplyState does not read them.
    if (std::memcmp(&a.material, &b.material, sizeof a.material) != 0) return false;
    for (int i = 0; i < MaxLights; ++i)
        if (a.lightOn[i] && std::memcmp(&a.light[i], &b.light[i], sizeof a.light[i]) != 0) return false;
    return true;
}

bool SameLayout(const VertexLayout& a, const VertexLayout& b) {
    return a.stride == b.stride && a.normal == b.normal && a.diffuse == b.diffuse && a.specular == b.specular &&
           a.texCount == b.texCount && a.tex == b.tex && a.preTransformed == b.preTransformed;
}

// The largest draw a batch takes: the copy costs more than a draw beyond.
constexpr int kBatchDrawVertices = 1024;
// Batch indices are 16 bits wide. With at most 65535 vertices the highest index is 65534, so the
// casts in Hold lose nothing.
constexpr int kBatchVertices = 65535;

}  // namespace

// Needs a current GL context with the window's framebuffer bound, as the depth query below reads
// that one. ok_ is set only on the last line, and Draw, StartFrameFor and CountShadedPixels test
// it before doing any work.
GlDevice::GlDevice(int width, int height) : Device(width, height) {
    if (!BuildPrograms()) return;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glGenSamplers(StageCount, samplers_);
    // For a present that copies pixel for pixel. A bound sampler overrides the texture's own
    // parameters, so frameColor_ can keep the linear filter that a scaled present needs.
    glGenSamplers(1, &copySampler_);
    glSamplerParameteri(copySampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(copySampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(copySampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(copySampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenTextures(1, &frameColor_);
    glBindTexture(GL_TEXTURE_2D, frameColor_);
    // Laid out B, G, R, A, as the window's pixels are, for the present's blit.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The depth of the window's own buffer where it has 32 bits, so that a
    // frame drawn there tests depth as one drawn here.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The errors left from earlier were drained just above, so glGetError afterwards speaks for
    // this query alone. A failed query, or any size other than 32, leaves the frame at 24 bits;
    // ScreenTakesFrame compares the window's depth with the number chosen here.
    GLint screenDepth = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &screenDepth);
    frameDepthBits_ = glGetError() == GL_NO_ERROR && screenDepth == 32 ? 32 : 24;
    glGenRenderbuffers(1, &frameDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, frameDepthBits_ == 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24, width,
                          height);
    glGenFramebuffers(1, &frame_);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
    drawTarget_ = frame_;

    glGenTextures(1, &gammaTexture_);
    glBindTexture(GL_TEXTURE_2D, gammaTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Flat shading takes a triangle's colour from its first vertex, as Direct3D does; GL's default
    // is the last one.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Stays on for the life of the device, as glClear heeds the scissor but not the viewport, and
    // Clear relies on that to stay inside the viewport's rectangle. BlitToScreen switches it off
    // for its own work and must switch it on again.
    glEnable(GL_SCISSOR_TEST);
    Clear(ClearTarget | ClearZBuffer, MakeColor(0, 0, 0), 1.0f);
    ok_ = true;
}

// The GL context must still be current. Names still 0, from a constructor that stopped early, are
// ignored by these deletes. A batch still held is dropped without being drawn.
GlDevice::~GlDevice() {
    glDeleteProgram(smooth_.id);
    glDeleteProgram(flat_.id);
    for (auto& [key, p] : programs_) glDeleteProgram(p.id);
    if (shadedQuery_) glDeleteQueries(1, &shadedQuery_);
    glDeleteProgram(blitProgram_);
    glDeleteProgram(copyProgram_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteSamplers(StageCount, samplers_);
    glDeleteSamplers(1, &copySampler_);
    glDeleteFramebuffers(1, &frame_);
    glDeleteTextures(1, &frameColor_);
    glDeleteRenderbuffers(1, &frameDepth_);
    glDeleteTextures(1, &gammaTexture_);
}

bool GlDevice::Build(Program& p, const std::string& defines) {
    // The #version line has to come first in GLSL, so the defines go between it and the source.
    // Both stages get the same defines and so agree on what passes between them.
    const std::string head = "#version 330 core\n" + defines;
    p.id = Link(head + VertexShaderSource, head + FragmentShaderSource);
    if (!p.id) return false;
    p.loc.resize(UniformCount);
    // A uniform the driver removed as unused gets location -1, which the glUniform calls ignore.
    // ApplyState can therefore set every uniform without asking which of them a program has.
    for (int i = 0; i < UniformCount; ++i) p.loc[i] = glGetUniformLocation(p.id, UniformNames[i]);
    glUseProgram(p.id);
    // The texture units belong to the program's own state and are set once here. They match the
    // units ApplyState binds: stage 0 on unit 0, stage 1 on unit 1.
    glUniform1i(p.loc[UTex0], 0);
    glUniform1i(p.loc[UTex1], 1);
    return true;
}

bool GlDevice::BuildPrograms() {
    // The general programs serve plain drawing and states whose own program
    // would not build, so they are built at their first use; one built and
    // dropped here shows that the text compiles on this driver.
    Program probe;
    if (!Build(probe, "#define SHADE smooth\n")) return false;
    glDeleteProgram(probe.id);
    std::string head = "#version 330 core\n";
    blitProgram_ = Link(head + BlitVertexSource, head + BlitFragmentSource);
    if (!blitProgram_) return false;
    glUseProgram(blitProgram_);
    glUniform1i(glGetUniformLocation(blitProgram_, "uFrame"), 0);
    glUniform1i(glGetUniformLocation(blitProgram_, "uGamma"), 1);
    copyProgram_ = Link(head + BlitVertexSource, head + CopyFragmentSource);
    if (!copyProgram_) return false;
    glUseProgram(copyProgram_);
    glUniform1i(glGetUniformLocation(copyProgram_, "uFrame"), 0);
    return true;
}

// Null when the build failed, in which case Draw submits nothing. The result points at a member,
// so it stays valid as long as the device.
GlDevice::Program* GlDevice::General(bool flat) {
    Program& p = flat ? flat_ : smooth_;
    // A failed build stays as id 0, so it is tried once.
    if (!p.tried) {
        p.tried = true;
        Build(p, flat ? "#define SHADE flat\n" : "#define SHADE smooth\n");
    }
    return p.id ? &p : nullptr;
}

GlDevice::Program* GlDevice::Specialised(uint64_t key) {
    // A held batch keeps the returned pointer while later draws add more keys, so the container
    // must not move its elements when it grows. On null, Draw falls back to the general program.
    auto [it, made] = programs_.try_emplace(key);
    // A failed build stays as id 0, so it is tried once.
    if (made) Build(it->second, ProgramDefines(key));
    return it->second.id ? &it->second : nullptr;
}

DrawCounts GlDevice::Counts() const {
    DrawCounts c;
    // A batch held back counts as the draw it will be.
    c.draws = draws_ + (batch_.vertexCount > 0 ? 1 : 0);
    c.skipped = skipped_;
    // The query exists once counting has been switched on with the extension present. shaded_
    // grows only when a query is ended, at a present or when counting is switched off, so
    // fragments of the query still running are not in this number.
    c.shadedPixels = shadedQuery_ ? shaded_ : -1;
    return c;
}

void GlDevice::CountShadedPixels(bool on) {
    if (on == counting_ || !ok_) return;
    // Draws issued before the switch must not fall into the new query, so they go out first. Where
    // the extension is missing the function returns before counting_ is set, and counting stays
    // off.
    FlushDraws();
    if (on) {
        if (!epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")) return;
        if (!shadedQuery_) glGenQueries(1, &shadedQuery_);
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, shadedQuery_);
    } else {
        TakeShadedPixels();
    }
    counting_ = on;
}

// Ends the query running and adds what it counted (waiting for the GPU).
void GlDevice::TakeShadedPixels() {
    // Draws still held belong to the query about to end. No query runs after this function: the
    // caller either begins a new one, as BlitToScreen does, or stops counting.
    FlushDraws();
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    GLuint64 n = 0;
    glGetQueryObjectui64v(shadedQuery_, GL_QUERY_RESULT, &n);
    shaded_ += int64_t(n);
}

std::unique_ptr<Texture> GlDevice::CreateTexture(int width, int height, PixelFormat format,
                                                 int levels, uint32_t flags) {
    // Turns 0 into the length of the whole chain and a bad request into -1, so past the next line
    // levels is a real count.
    levels = TextureLevels(width, height, levels);
    if (levels < 0) return nullptr;
    return std::make_unique<GlTexture>(this, width, height, format, levels, flags);
}

std::unique_ptr<VertexBuffer> GlDevice::CreateVertexBuffer(uint32_t fvf, int count) {
    auto vb = std::make_unique<GlVertexBuffer>(fvf, count);
    if (!vb->Valid() || count < 1) return nullptr;
    return vb;
}

void GlDevice::BindFrame(bool cut) {
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget_);
    const Viewport& v = state_.viewport;
    // The viewport counts y from the top, GL from the bottom. On a target 768 high, a viewport at
    // y 100 with height 200 starts at 768 - 100 - 200 = 468.
    int y = TargetHeight() - v.y - v.height;
    glViewport(v.x, y, std::max(v.width, 1), std::max(v.height, 1));
    int left = v.x, top = v.y, right = v.x + v.width, bottom = v.y + v.height;
    if (cut && DrawsCut()) {
        left = std::max(left, cut_->x);
        top = std::max(top, cut_->y);
        right = std::min(right, cut_->x + cut_->width);
        bottom = std::min(bottom, cut_->y + cut_->height);
    }
    // The overlap of viewport and cut may be empty: a viewport ending at x 100 and a cut starting
    // at 200 give a width of -100. GL refuses a negative size and would keep the former scissor,
    // so it becomes 0 and nothing is drawn.
    glScissor(left, TargetHeight() - bottom, std::max(right - left, 0), std::max(bottom - top, 0));
    glDepthRange(v.minZ, v.maxZ);
}

void GlDevice::Clear(uint32_t flags, Color color, float z) {
    // Tests frame_ rather than ok_ because the constructor clears before it sets ok_. The flush
    // keeps the order of calls: draws held so far belong under this clear.
    if (!frame_) return;
    FlushDraws();
    GLbitfield bits = 0;
    if (flags & ClearTarget) {
        ColorValue c = Unpack(color);
        glClearColor(c.r, c.g, c.b, c.a);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearZBuffer) {
        // Left for the first draw that tests depth: a frame of menus never
        // does, and clearing it costs the software rasteriser a full pass.
        const Viewport& v = state_.viewport;
        const DepthClear next{v.x, v.y, v.width, v.height, z};
        // A waiting clear may be forgotten only if the new one covers all of it. With the whole
        // 1024 x 768 waiting and a new clear of 512 x 384, the whole one must run first; the other
        // way round, the small one is simply replaced. No draw has tested depth in between, since
        // that would have run the waiting clear.
        if (depthClear_ && !next.Contains(*depthClear_)) ClearDepthNow();
        depthClear_ = next;
        if (plain_) ClearDepthNow();
    }
    if (!bits) return;
    BindFrame(false);
    glClear(bits);
}

// Touching edges count as inside, so a rectangle contains itself and a repeated clear replaces the
// one before.
bool GlDevice::DepthClear::Contains(const DepthClear& o) const {
    return x <= o.x && y <= o.y && x + width >= o.x + o.width && y + height >= o.y + o.height;
}

void GlDevice::ClearDepthNow() {
    // Changes the framebuffer binding, the scissor and the depth mask, which is why ApplyState
    // calls it before setting its own. The mask must be on, as glClear leaves depth alone without
    // it.
    if (!depthClear_) return;
    const DepthClear d = *depthClear_;
    depthClear_.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget_);
    glScissor(d.x, TargetHeight() - d.y - d.height, d.width, d.height);
    glClearDepth(d.z);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Sends all of state_ to GL and to the program's uniforms at every draw. As nothing is remembered
// between draws, uploads, clears and the present may leave GL's bindings and switches as they
// like. The layout must be the one the program was chosen for.
void GlDevice::ApplyState(const VertexLayout& layout, Program& p) {
    auto rs = [&](RenderState r) { return state_.render[size_t(r)]; };
    // Without the depth test GL neither reads nor writes depth.
    if (rs(RenderState::ZEnable)) ClearDepthNow();
    BindFrame(true);
    glUseProgram(p.id);
    const auto& loc = p.loc;

    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(rs(RenderState::SrcBlend)), BlendFactor(rs(RenderState::DestBlend)));
    } else {
        glDisable(GL_BLEND);
    }
    if (rs(RenderState::ZEnable)) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    // Winding as seen on the screen, which is also GL's window winding.
    switch (rs(RenderState::CullMode)) {
        // The state names the winding to remove, GL the one to keep: to cull clockwise faces,
        // counter-clockwise ones are declared the front and the backs are dropped.
        case CullCW: glEnable(GL_CULL_FACE); glFrontFace(GL_CCW); glCullFace(GL_BACK); break;
        case CullCCW: glEnable(GL_CULL_FACE); glFrontFace(GL_CW); glCullFace(GL_BACK); break;
        default: glDisable(GL_CULL_FACE); break;
    }
    uint32_t fill = rs(RenderState::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, fill == FillPoint ? GL_POINT : fill == FillWireframe ? GL_LINE : GL_FILL);

    const Viewport& v = state_.viewport;
    glUniform1i(loc[UPreTransformed], layout.preTransformed);
    glUniform4f(loc[UViewport], float(v.x), float(v.y), float(std::max(v.width, 1)),
                float(std::max(v.height, 1)));
    const Matrix& view = state_.transform[size_t(Transform::View)];
    // With row vectors the transform applied first stands on the left: world, then view.
    Matrix worldView = state_.transform[size_t(Transform::World)] * view;
    // Row-vector matrices read column-major are the column-vector ones.
    glUniformMatrix4fv(loc[UWorldView], 1, GL_FALSE, &worldView.m[0][0]);
    float normal[9];
    NormalMatrix(worldView, normal);
    // Transposed on upload, unlike the matrices around it, because NormalMatrix writes a matrix
    // for column vectors in row-major order.
    glUniformMatrix3fv(loc[UNormalMatrix], 1, GL_TRUE, normal);
    glUniformMatrix4fv(loc[UProj], 1, GL_FALSE, &state_.transform[size_t(Transform::Projection)].m[0][0]);
    glUniform1i(loc[UHasNormal], layout.normal >= 0);
    glUniform1i(loc[UHasDiffuse], layout.diffuse >= 0);
    // Pre-transformed vertices are never lit, whatever the render state says.
    bool lighting = rs(RenderState::Lighting) && !layout.preTransformed;
    glUniform1i(loc[ULighting], lighting);
    if (lighting) {
        Uniform4(loc[UMatDiffuse], state_.material.diffuse);
        Uniform4(loc[UMatAmbient], state_.material.ambient);
        Uniform4(loc[UMatEmissive], state_.material.emissive);
        Uniform4(loc[UAmbient], Unpack(rs(RenderState::Ambient)));
        int n = 0;
        GLint type[MaxLights];
        float diffuse[MaxLights][4], ambient[MaxLights][4], pos[MaxLights][3], dir[MaxLights][3];
        float atten[MaxLights][4], spot[MaxLights][3];
        for (int i = 0; i < MaxLights; ++i) {
            // Lights that are on are packed to the front: with lights 2 and 5 on they fill slots 0
            // and 1 and n ends at 2. Slots from n upwards are never written, so only n entries are
            // uploaded.
            if (!state_.lightOn[i]) continue;
            const Light& l = state_.light[i];
            type[n] = GLint(l.type);
            const ColorValue& d = l.diffuse;
            const ColorValue& a = l.ambient;
            float dv[4] = {d.r, d.g, d.b, d.a}, av[4] = {a.r, a.g, a.b, a.a};
            std::memcpy(diffuse[n], dv, sizeof dv);
            std::memcpy(ambient[n], av, sizeof av);
            // Lights are given in world space, so only the view matrix applies, not the world
            // transform of the object being drawn. The direction keeps its length, unless the view
            // matrix scales.
            Vector3 p = Through(view, l.position, 1), q = Through(view, l.direction, 0);
            pos[n][0] = p.x; pos[n][1] = p.y; pos[n][2] = p.z;
            dir[n][0] = q.x; dir[n][1] = q.y; dir[n][2] = q.z;
            atten[n][0] = l.attenuation0; atten[n][1] = l.attenuation1;
            // A range of 0, the default of Light, is replaced by a distance so large that it sets
            // no practical limit.
            atten[n][2] = l.attenuation2; atten[n][3] = l.range > 0 ? l.range : 1e30f;
            // theta and phi span the whole cone, while the comparison is with the angle from its
            // axis, hence the halves: a theta of 60 degrees gives cos 30, about 0.866. Cosines
            // spare the shader an inverse cosine.
            spot[n][0] = std::cos(l.theta / 2); spot[n][1] = std::cos(l.phi / 2);
            spot[n][2] = l.falloff;
            ++n;
        }
        glUniform1i(loc[ULightCount], n);
        if (n) {
            glUniform1iv(loc[ULightType], n, type);
            glUniform4fv(loc[ULightDiffuse], n, &diffuse[0][0]);
            glUniform4fv(loc[ULightAmbient], n, &ambient[0][0]);
            glUniform3fv(loc[ULightPos], n, &pos[0][0]);
            glUniform3fv(loc[ULightDir], n, &dir[0][0]);
            glUniform4fv(loc[ULightAtten], n, &atten[0][0]);
            glUniform3fv(loc[ULightSpot], n, &spot[0][0]);
        }
    }

    GLint texIndex[StageCount], hasTex[StageCount], colorOp[StageCount], colorArg1[StageCount],
        colorArg2[StageCount], alphaOp[StageCount], alphaArg1[StageCount], alphaArg2[StageCount];
    for (int i = 0; i < StageCount; ++i) {
        const auto& st = state_.stage[i];
        auto ss = [&](StageState s) { return st[size_t(s)]; };
        // A vertex has at most three pairs of coordinates, so larger numbers are held to the last,
        // index 2.
        texIndex[i] = GLint(std::min<uint32_t>(ss(StageState::TexCoordIndex), 2));
        colorOp[i] = GLint(ss(StageState::ColorOp));
        colorArg1[i] = GLint(ss(StageState::ColorArg1));
        colorArg2[i] = GLint(ss(StageState::ColorArg2));
        alphaOp[i] = GLint(ss(StageState::AlphaOp));
        alphaArg1[i] = GLint(ss(StageState::AlphaArg1));
        alphaArg2[i] = GLint(ss(StageState::AlphaArg2));
        // The cast is unchecked: a texture set on a stage of this device must have come from its
        // own CreateTexture.
        auto* tex = static_cast<GlTexture*>(state_.texture[i]);
        hasTex[i] = tex != nullptr;
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, tex ? tex->Id() : 0);
        GLuint s = samplers_[i];
        // Filters and addressing go into the stage's sampler, not the texture, so one texture can
        // stand on both stages with different settings.
        glBindSampler(i, s);
        bool linear = ss(StageState::MinFilter) == FilterLinear;
        GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
        uint32_t mip = ss(StageState::MipFilter);
        // A texture with a single level keeps the plain filter, whatever the mip filter asks for.
        // Otherwise MinFilter decides how texels within a level are mixed and MipFilter how levels
        // are.
        if (tex && tex->Levels() > 1 && mip == FilterPoint)
            minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (tex && tex->Levels() > 1 && mip == FilterLinear)
            minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER,
                            ss(StageState::MagFilter) == FilterLinear ? GL_LINEAR : GL_NEAREST);
        auto wrap = [](uint32_t a) {
            return GLint(a == AddressClamp ? GL_CLAMP_TO_EDGE : a == AddressMirror ? GL_MIRRORED_REPEAT : GL_REPEAT);
        };
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(ss(StageState::AddressU)));
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap(ss(StageState::AddressV)));
    }
    glUniform1iv(loc[UTexIndex], StageCount, texIndex);
    glUniform1iv(loc[UHasTex], StageCount, hasTex);
    glUniform1iv(loc[UColorOp], StageCount, colorOp);
    glUniform1iv(loc[UColorArg1], StageCount, colorArg1);
    glUniform1iv(loc[UColorArg2], StageCount, colorArg2);
    glUniform1iv(loc[UAlphaOp], StageCount, alphaOp);
    glUniform1iv(loc[UAlphaArg1], StageCount, alphaArg1);
    glUniform1iv(loc[UAlphaArg2], StageCount, alphaArg2);

    // Only linear fog is drawn; the exponential modes come out as no fog.
    bool fog = rs(RenderState::FogEnable) && rs(RenderState::FogTableMode) == FogLinear;
    glUniform1i(loc[UFog], fog);
    // Start and end are stored as the bits of a float, so 1.0 is held as 0x3F800000 and has to be
    // turned back, not converted as a number.
    glUniform2f(loc[UFogRange], BitsFloat(rs(RenderState::FogStart)), BitsFloat(rs(RenderState::FogEnd)));
    ColorValue fc = Unpack(rs(RenderState::FogColor));
    glUniform3f(loc[UFogColor], fc.r, fc.g, fc.b);
    glUniform1i(loc[UAlphaTest], rs(RenderState::AlphaTestEnable) != 0);
    glUniform1i(loc[UAlphaFunc], GLint(rs(RenderState::AlphaFunc)));
    glUniform1i(loc[UAlphaRef], GLint(rs(RenderState::AlphaRef) & 255));
}

// Common end of all four draw calls. It checks the arguments, lightens the state for this draw,
// then either adds the draw to the batch through Hold or flushes, applies the state and submits.
// Null indices mean a draw without indices; one index out of range drops the whole draw.
void GlDevice::Draw(Primitive type, const VertexLayout& layout, const void* vertices,
                    int vertexCount, const uint16_t* indices, int indexCount) {
    if (!ok_ || !vertices || vertexCount <= 0 || (indices && indexCount <= 0)) return;
    if (state_.viewport.width <= 0 || state_.viewport.height <= 0) return;
    // Indices past the vertices would read outside the buffer.
    for (int i = 0; indices && i < indexCount; ++i)
        if (indices[i] >= vertexCount) return;
    Program* p = nullptr;
    // States that cannot change this draw's picture are switched off for it
    // and put back after.
    uint32_t& blend = state_.render[size_t(RenderState::AlphaBlendEnable)];
    uint32_t& fog = state_.render[size_t(RenderState::FogEnable)];
    const uint32_t blendWas = blend, fogWas = fog;
    // May differ from layout only in leaving out the colour. The vertices themselves are
    // unchanged, so stride and offsets still come from layout.
    VertexLayout drawn = layout;
    if (!plain_) {
        if (ChangesNoPixel(state_, layout, vertices, vertexCount)) {
            ++skipped_;
            return;
        }
        if (blend && !BlendMatters(state_, layout, vertices, vertexCount)) blend = 0;
        if (fog && !FogMatters(state_, layout, vertices, vertexCount)) fog = 0;
        // White vertex colours are the 1 a program without them starts from,
        // which spares the rasteriser their interpolation.
        if (WhiteVertices(state_, layout, vertices, vertexCount)) drawn.diffuse = -1;
        p = Specialised(ProgramKey(state_, drawn));
    }
    // Lines are never held, as FlushDraws submits its batch as triangles. Plain drawing leaves p
    // null here and so holds nothing either.
    const bool held = p && type == Primitive::TriangleList && Lean(LeanBatch) &&
                      Hold(layout, drawn, *p, vertices, vertexCount, indices, indexCount);
    if (!held) {
        // The held draws came first and must reach the target first. This has to precede
        // ApplyState as well, since flushing applies the batch's own state over whatever GL has.
        FlushDraws();
        if (!p) p = General(state_.render[size_t(RenderState::ShadeMode)] == ShadeFlat);
        if (p) ApplyState(drawn, *p);
    }
    // Can be put back before Submit because that reads no device state: GL and the uniforms
    // already have the values, and a batch has its own copy.
    blend = blendWas;
    fog = fogWas;
    if (held || !p) return;
    Submit(type, layout, drawn, vertices, vertexCount, indices, indexCount);
}

// Expects ApplyState to have run for this draw. layout tells how the bytes lie, drawn which colour
// is read from them. The data is copied into GL buffers, so the caller's memory is free again on
// return.
void GlDevice::Submit(Primitive type, const VertexLayout& layout, const VertexLayout& drawn, const void* vertices,
                      int vertexCount, const uint16_t* indices, int indexCount) {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount) * layout.stride, vertices, GL_STREAM_DRAW);
    auto at = [](int offset) { return reinterpret_cast<const void*>(intptr_t(offset)); };
    GLsizei stride = layout.stride;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, layout.preTransformed ? 4 : 3, GL_FLOAT, GL_FALSE, stride, at(0));
    if (!layout.preTransformed) glVertexAttrib4f(0, 0, 0, 0, 1);
    auto optional = [&](GLuint index, int offset, GLint size, GLenum kind, GLboolean norm) {
        if (offset >= 0) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, kind, norm, stride, at(offset));
        } else {
            // With its array off, an attribute has this constant for every vertex, instead of data
            // left over from an earlier draw's layout.
            glDisableVertexAttribArray(index);
            glVertexAttrib4f(index, 0, 0, 0, 1);
        }
    };
    optional(1, layout.normal, 3, GL_FLOAT, GL_FALSE);
    // Colours are 0xAARRGGBB words: bytes B, G, R, A in memory.
    optional(2, drawn.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
    // Coordinate pairs take attributes 4 to 6, 8 bytes apart. With two pairs starting at byte 24
    // the offsets are 24 and 32, and the third attribute gets -1, absent.
    for (int t = 0; t < 3; ++t)
        optional(GLuint(4 + t), t < layout.texCount ? layout.tex + 8 * t : -1, 2, GL_FLOAT, GL_FALSE);

    GLenum mode = type == Primitive::LineList ? GL_LINES : GL_TRIANGLES;
    if (indices) {
        // The index buffer's binding is stored in the vertex array object, so vao_ has to be bound
        // before this.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount) * 2, indices, GL_STREAM_DRAW);
        glDrawElements(mode, indexCount, GL_UNSIGNED_SHORT, nullptr);
    } else {
        glDrawArrays(mode, 0, vertexCount);
    }
    // Counts GL draws, so a whole batch adds one however many calls it gathered.
    ++draws_;
}

// Adds a draw to the batch with its world transform already worked into the vertices, so that
// draws differing only in that transform become one. True means a later FlushDraws will draw it;
// false means nothing was changed and the caller must draw it itself.
bool GlDevice::Hold(const VertexLayout& layout, const VertexLayout& drawn, Program& program, const void* vertices,
                    int vertexCount, const uint16_t* indices, int indexCount) {
    if (vertexCount > kBatchDrawVertices) return false;
    const Matrix& world = state_.transform[size_t(Transform::World)];
    // Only an affine world transform with an inverse moves the normals
    // as the shaders would.
    float normal[9];
    if (!layout.preTransformed) {
        // Through leaves out the fourth component, so the last column has to be exactly 0, 0, 0,
        // 1.
        if (world.m[0][3] != 0 || world.m[1][3] != 0 || world.m[2][3] != 0 || world.m[3][3] != 1) return false;
        const float det = world.m[0][0] * (world.m[1][1] * world.m[2][2] - world.m[1][2] * world.m[2][1]) -
                          world.m[0][1] * (world.m[1][0] * world.m[2][2] - world.m[1][2] * world.m[2][0]) +
                          world.m[0][2] * (world.m[1][0] * world.m[2][1] - world.m[1][1] * world.m[2][0]);
        // Written as a negation so that a determinant that is not a number is refused too. The
        // limit is the one in NormalMatrix, whose answer for singular matrices is left to the
        // ordinary path.
        if (!(std::fabs(det) >= 1e-12f)) return false;
        NormalMatrix(world, normal);
    }
    Batch& b = batch_;
    DeviceState& s = state_;
    // world refers into state_ and reads as identity after the next line, so the real matrix is
    // copied first; the vertices below are moved with this copy. Putting identity in the state
    // lets the batch's snapshot fit vertices that are already in world space.
    const Matrix kept = world;
    s.transform[size_t(Transform::World)] = Matrix();
    // An empty batch has a stale state and takes no one in. The sum keeps indices within 16 bits:
    // 65000 held vertices and 600 more make 65600, so the batch is flushed and a new one begun.
    const bool joins = b.vertexCount > 0 && b.program == &program && b.vertexCount + vertexCount <= kBatchVertices &&
                       SameLayout(b.layout, layout) && SameLayout(b.drawn, drawn) && b.cut.has_value() == cut_.has_value() &&
                       (!cut_ || std::memcmp(&*b.cut, &*cut_, sizeof *cut_) == 0) && SameButWorld(b.state, s);
    if (!joins) {
        FlushDraws();
        // Taken while Draw still has needless blending and fog switched off, so the batch is later
        // drawn with the lightened state its program was chosen for.
        b.state = s;
        b.cut = cut_;
        b.layout = layout;
        b.drawn = drawn;
        b.program = &program;
    }
    // Has to happen on both paths, or the caller's world transform would be lost.
    s.transform[size_t(Transform::World)] = kept;
    const size_t stride = size_t(layout.stride), base = size_t(b.vertexCount);
    b.vertices.resize((base + size_t(vertexCount)) * stride);
    uint8_t* out = b.vertices.data() + base * stride;
    std::memcpy(out, vertices, size_t(vertexCount) * stride);
    if (!layout.preTransformed) {
        for (int v = 0; v < vertexCount; ++v, out += stride) {
            float p[3];
            // Copied through a local array because the vertices are plain bytes with mixed fields,
            // not an array of floats.
            std::memcpy(p, out, sizeof p);
            const Vector3 moved = Through(kept, {p[0], p[1], p[2]}, 1);
            std::memcpy(out, &moved, sizeof p);
            if (layout.normal < 0) continue;
            float n[3];
            std::memcpy(n, out + layout.normal, sizeof n);
            // Turned by the world part only. The shader's matrix then comes from the view alone,
            // and the two steps together equal the inverse transpose of world times view.
            const float turned[3] = {normal[0] * n[0] + normal[1] * n[1] + normal[2] * n[2],
                                     normal[3] * n[0] + normal[4] * n[1] + normal[5] * n[2],
                                     normal[6] * n[0] + normal[7] * n[1] + normal[8] * n[2]};
            std::memcpy(out + layout.normal, turned, sizeof turned);
        }
    }
    if (indices) {
        // Shifted by the vertices already in the batch: with 100 held, index 3 becomes 103. Draws
        // without indices get consecutive ones below, so that both kinds can share a batch.
        for (int i = 0; i < indexCount; ++i) b.indices.push_back(uint16_t(base + indices[i]));
    } else {
        for (int i = 0; i < vertexCount; ++i) b.indices.push_back(uint16_t(base + size_t(i)));
    }
    b.vertexCount += vertexCount;
    return true;
}

// Must run before anything that changes or reads what held draws depend on: target, textures,
// clears, queries, read-back. Setters need no flush, since the batch has its own copy of the
// state.
void GlDevice::FlushDraws() {
    Batch& b = batch_;
    if (b.vertexCount == 0) return;
    // ApplyState reads state_ and cut_, so the batch's are lent to it and swapped back straight
    // after, which leaves the caller's values untouched.
    std::swap(state_, b.state);
    std::swap(cut_, b.cut);
    ApplyState(b.drawn, *b.program);
    std::swap(state_, b.state);
    std::swap(cut_, b.cut);
    b.vertexCount = 0;
    Submit(Primitive::TriangleList, b.layout, b.drawn, b.vertices.data(), int(b.vertices.size() / size_t(b.layout.stride)),
           b.indices.data(), int(b.indices.size()));
    // Clearing keeps the vectors' memory, so the next batch fills it again without allocating.
    b.vertices.clear();
    b.indices.clear();
}

void GlDevice::DrawPrimitive(Primitive type, uint32_t fvf, const void* vertices, int vertexCount) {
    VertexLayout layout;
    if (DescribeVertexFormat(fvf, layout)) Draw(type, layout, vertices, vertexCount, nullptr, 0);
}

void GlDevice::DrawIndexedPrimitive(Primitive type, uint32_t fvf, const void* vertices,
                                    int vertexCount, const uint16_t* indices, int indexCount) {
    VertexLayout layout;
    // Null indices are refused here, because Draw would take them as a request to draw without
    // indices. A format that cannot be described draws nothing.
    if (indices && DescribeVertexFormat(fvf, layout))
        Draw(type, layout, vertices, vertexCount, indices, indexCount);
}

void GlDevice::DrawPrimitiveVB(Primitive type, VertexBuffer& buffer, int start, int count) {
    VertexLayout layout;
    // A range that runs past the buffer drops the whole draw. A count of 0 passes here and is
    // stopped in Draw.
    if (start < 0 || count < 0 || start + count > buffer.Count()) return;
    if (DescribeVertexFormat(buffer.Format(), layout))
        Draw(type, layout, buffer.Data() + size_t(start) * layout.stride, count, nullptr, 0);
}

void GlDevice::DrawIndexedPrimitiveVB(Primitive type, VertexBuffer& buffer, int start,
                                      int vertexCount, const uint16_t* indices, int indexCount) {
    VertexLayout layout;
    if (!indices || start < 0 || vertexCount < 0 || start + vertexCount > buffer.Count()) return;
    // Indices count from start, not from the buffer's beginning: with start 100, index 0 is vertex
    // 100. Draw checks them against vertexCount, so they cannot leave the range given.
    if (DescribeVertexFormat(buffer.Format(), layout))
        Draw(type, layout, buffer.Data() + size_t(start) * layout.stride, vertexCount, indices,
             indexCount);
}

void GlDevice::ReadPixels(GLuint framebuffer, GLenum buffer, int w, int h, std::vector<uint8_t>& rgba) {
    // Held draws must be in the picture before it is read.
    FlushDraws();
    std::vector<uint8_t> raw(size_t(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    size_t row = size_t(w) * 4;
    // GL returns the bottom row first and callers get the top row first, so row 0 is taken from
    // row h - 1.
    for (int y = 0; y < h; ++y)
        std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget_);
}

void GlDevice::ReadFrame(std::vector<uint8_t>& rgba) {
    // A directly drawn frame exists only in the window's back buffer, and the off-screen one then
    // holds an older picture. The back buffer's contents are undefined after a swap, so the read
    // has to come before it.
    if (direct_) ReadPixels(0, GL_BACK, TargetWidth(), TargetHeight(), rgba);
    else ReadPixels(frame_, GL_COLOR_ATTACHMENT0, TargetWidth(), TargetHeight(), rgba);
}

void GlDevice::ReadScreen(int width, int height, std::vector<uint8_t>& rgba) {
    ReadPixels(0, GL_BACK, width, height, rgba);
}

bool GlDevice::ScreenShowsNoAlpha() {
    // Asked once, a negative number meaning not yet. If the query fails, 8 bits are assumed, which
    // sends the present through its own pass instead of the driver's blit.
    if (screenAlphaBits_ < 0) {
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                              &bits);
        screenAlphaBits_ = glGetError() == GL_NO_ERROR ? bits : 8;
        glBindFramebuffer(GL_FRAMEBUFFER, drawTarget_);
    }
    return screenAlphaBits_ == 0;
}

bool GlDevice::ScreenTakesFrame() {
    if (!ScreenShowsNoAlpha()) return false;
    if (screenDepthBits_ < 0) {
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
        // A failed query gives 0, which matches neither 24 nor 32, so the frame stays off-screen.
        screenDepthBits_ = glGetError() == GL_NO_ERROR ? bits : 0;
        glBindFramebuffer(GL_FRAMEBUFFER, drawTarget_);
    }
    // Another depth precision would test otherwise.
    return screenDepthBits_ == frameDepthBits_;
}

// True when the window can serve as the frame itself: same size, no gamma to apply, and a buffer
// of the same kind. The query of the window comes last, so it is skipped when a cheaper test
// already fails.
bool GlDevice::ShownAsDrawn(int screenWidth, int screenHeight) {
    // Drawn where it is shown, the frame would only be copied onto itself.
    return Lean(LeanDirectShow) && screenWidth == TargetWidth() && screenHeight == TargetHeight() &&
           GetGammaRamp() == GammaRamp::Identity() && ScreenTakesFrame();
}

// Picks the target before a frame's first draw. Held draws make it do nothing, as they would
// otherwise land on a target other than the one they were issued for; draws already submitted
// would stay behind on the old one.
void GlDevice::StartFrameFor(int screenWidth, int screenHeight) {
    if (!ok_ || batch_.vertexCount > 0) return;
    direct_ = ShownAsDrawn(screenWidth, screenHeight);
    drawTarget_ = direct_ ? 0 : frame_;
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget_);
}

void GlDevice::BlitToScreen(int screenWidth, int screenHeight) {
    FlushDraws();
    // The present's own pass is not one of the frame's draws.
    if (counting_) TakeShadedPixels();
    // Scale to fit, aspect kept, bars black.
    WindowRect fit = FitFrame(TargetWidth(), TargetHeight(), screenWidth, screenHeight);

    const GammaRamp& g = GetGammaRamp();
    // A frame shown at its own size without gamma needs no filtering or table. Plain drawing takes
    // the full pass even then.
    const bool copy = !plain_ && fit.width == TargetWidth() && fit.height == TargetHeight() &&
                      g == GammaRamp::Identity();
    const bool shownAsDrawn = ShownAsDrawn(screenWidth, screenHeight);
    if (direct_ && !shownAsDrawn) {
        // The frame was drawn on the screen and must be shown otherwise now:
        // it goes back to the off-screen frame first.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_);
        // A blit is cut by the scissor, which still holds the last draw's rectangle; left on, only
        // that part of the frame would be saved.
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, TargetWidth(), TargetHeight(), 0, 0, TargetWidth(), TargetHeight(),
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glEnable(GL_SCISSOR_TEST);
    }
    // The next frame is drawn where it will be shown when this one could be.
    const bool wasDirect = direct_;
    direct_ = shownAsDrawn;
    drawTarget_ = direct_ ? 0 : frame_;
    // The picture is already in the back buffer, so all that is left is to start counting for the
    // next frame.
    if (wasDirect && shownAsDrawn) {
        glBindFramebuffer(GL_FRAMEBUFFER, drawTarget_);
        if (counting_) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, shadedQuery_);
        return;
    }
    // Where the screen keeps no alpha, the copy is the driver's blit, which
    // costs the software rasteriser less than a pass of our own.
    const bool moved = copy && ScreenShowsNoAlpha();
    if (!copy) {
        uint16_t ramp[256 * 3];
        for (int i = 0; i < 256; ++i) {
            ramp[i * 3] = g.red[i];
            ramp[i * 3 + 1] = g.green[i];
            ramp[i * 3 + 2] = g.blue[i];
        }
        glActiveTexture(GL_TEXTURE1);
        // Without a sampler object the gamma texture's own nearest filter applies, so that a
        // lookup gives one entry and not a mix of two.
        glBindSampler(1, 0);
        glBindTexture(GL_TEXTURE_2D, gammaTexture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, ramp);
    }
    if (!moved) {
        glActiveTexture(GL_TEXTURE0);
        // The exact copy uses the nearest sampler; a scaled or gamma-corrected present uses the
        // frame texture's own linear filter.
        glBindSampler(0, copy ? copySampler_ : 0);
        glBindTexture(GL_TEXTURE_2D, frameColor_);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // The bars are made by clearing the whole window before the picture goes over it. With the
    // scissor still on, the clear would reach only its rectangle.
    if (fit.width < screenWidth || fit.height < screenHeight) {
        glViewport(0, 0, screenWidth, screenHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Measured from the bottom for GL: in a window 1000 high, a picture 768 high placed 100 from
    // the top starts at 1000 - 100 - 768 = 132.
    const int y = screenHeight - fit.y - fit.height;
    if (moved) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_);
        glBlitFramebuffer(0, 0, fit.width, fit.height, fit.x, y, fit.x + fit.width, y + fit.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        glViewport(fit.x, y, fit.width, fit.height);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glUseProgram(copy ? copyProgram_ : blitProgram_);
        glBindVertexArray(vao_);
        // The pass draws four vertices without vertex data, so arrays the last Submit left on are
        // switched off. Submit sets each of them anew for its own draw.
        for (GLuint i = 0; i < 7; ++i) glDisableVertexAttribArray(i);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget_);
    // Begun after the present's pass, so that the pass is not counted among the next frame's
    // fragments.
    if (counting_) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, shadedQuery_);
}

}  // namespace gfx
