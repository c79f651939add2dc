// The kit's drawing over the device: camera update, world lights, clumps,
// atomics with materials, textures, skinning and level of detail.
#include "gfx/kit_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

namespace {

// Turns the kit's scene into Device calls. RenderWorld loads the lights, RenderClump picks the
// atomics in view, and an atomic's callback chain comes back through StandardDraw into DrawAtomic,
// which draws one triangle list per material. The kit's hooks are static functions, so they find
// their renderer through g_current, which the constructor sets and the destructor clears.
// BeginUpdate must come before the drawing, since the camera it keeps drives both culling and
// level-of-detail depth, and EndUpdate lets it go. DeviceTexture uploads a texture when a draw
// first needs it and caches the copy in textures_.
KitRenderer* g_current = nullptr;

// k scales red, green and blue but leaves alpha alone, so a surface factor darkens a material
// without making it see-through: red 255 with k 0.5 gives 0.5, while alpha 255 stays 1.
ColorValue Scaled(const kit::Rgba& c, float k) {
    return {c.r / 255.0f * k, c.g / 255.0f * k, c.b / 255.0f * k, c.a / 255.0f};
}

// Takes p as R, G, B, A bytes and keeps the top bits of each, cutting the rest without rounding. R
// 255, G 128, B 0 in 565 gives 31 << 11 | 32 << 5 | 0 = 0xFC00. In 1555 the alpha bit is set from
// 128 up.
uint16_t Pack16(PixelFormat f, const uint8_t* p) {
    auto q = [](uint8_t v, int bits) { return uint16_t(v >> (8 - bits)); };
    switch (f) {
        case PixelFormat::R5G6B5: return uint16_t(q(p[0], 5) << 11 | q(p[1], 6) << 5 | q(p[2], 5));
        case PixelFormat::A1R5G5B5:
            return uint16_t(q(p[3], 1) << 15 | q(p[0], 5) << 10 | q(p[1], 5) << 5 | q(p[2], 5));
        default:
            return uint16_t(q(p[3], 4) << 12 | q(p[0], 4) << 8 | q(p[1], 4) << 4 | q(p[2], 4));
    }
}

// One pass over the alpha bytes. Alphas of 255 and 0 need just one bit and give 1555; a single 200
// among them sets partial and gives 4444; all 255 keeps the extra colour bits of 565.
PixelFormat ChooseFormat(const kit::Image& image) {
    bool partial = false, any = false;
    for (size_t i = 3; i < image.pixels.size(); i += 4) {
        uint8_t a = image.pixels[i];
        if (a != 255) any = true;
        if (a != 0 && a != 255) partial = true;
    }
    return partial ? PixelFormat::A4R4G4B4 : any ? PixelFormat::A1R5G5B5 : PixelFormat::R5G6B5;
}

// Halves an RGBA picture by averaging 2 x 2 blocks (edges repeat).
std::vector<uint8_t> HalveImage(const std::vector<uint8_t>& src, int w, int h, int nw, int nh) {
    std::vector<uint8_t> out(size_t(nw) * nh * 4);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // The clamp matters when a side is already 1: a 1 x 2 column of 10 and 20
                        // reads each texel twice, 10 + 10 + 20 + 20 = 60, and gives 15.
                        int sx = std::min(w - 1, x * 2 + dx), sy = std::min(h - 1, y * 2 + dy);
                        sum += src[(size_t(sy) * w + sx) * 4 + c];
                    }
                // Adding 2 rounds to nearest, so a long mipmap chain does not drift darker: a sum
                // of 3 gives 1 where plain division would give 0.
                out[(size_t(y) * nw + x) * 4 + c] = uint8_t((sum + 2) / 4);
            }
    return out;
}

// rgba must hold the level's full width x height x 4 bytes, as nothing here checks it. A level
// that cannot be locked is left unfilled.
void FillLevel(Texture& t, int level, const std::vector<uint8_t>& rgba) {
    LockedRect r = t.Lock(level);
    if (!r.bits) return;
    for (int y = 0; y < r.height; ++y) {
        // Rows are stepped by the pitch in bytes, which may be more than width * 2, while the
        // source rows are packed tight.
        auto* row = reinterpret_cast<uint8_t*>(r.bits) + size_t(y) * r.pitch;
        for (int x = 0; x < r.width; ++x) {
            uint16_t v = Pack16(t.Format(), &rgba[(size_t(y) * r.width + x) * 4]);
            std::memcpy(row + x * 2, &v, 2);
        }
    }
    t.Unlock(level);
}

// Splits one kit filter into the device's two settings. kFilterLinearMipNearest gives linear
// within a level and point between levels; a filter without a mip part gives FilterNone.
void FiltersFromKit(uint8_t f, uint32_t& minMag, uint32_t& mip) {
    minMag = f == kit::kFilterLinear || f == kit::kFilterLinearMipNearest || f == kit::kFilterLinearMipLinear
                 ? FilterLinear
                 : FilterPoint;
    mip = f == kit::kFilterMipNearest || f == kit::kFilterLinearMipNearest ? FilterPoint
          : f == kit::kFilterMipLinear || f == kit::kFilterLinearMipLinear  ? FilterLinear
                                                                              : FilterNone;
}

// A null texture gets linear filtering and wrapping, so an untextured mesh does not inherit the
// settings of the mesh before it. Border addressing is mapped to clamp. The caller must save stage
// 0 first, as DrawAtomic does.
void StageFromKit(Device& d, const kit::Texture* t) {
    uint32_t minMag, mip;
    FiltersFromKit(t ? t->filter : uint8_t(kit::kFilterLinear), minMag, mip);
    auto address = [](uint8_t a) -> uint32_t {
        return a == kit::kAddressMirror ? AddressMirror
               : a == kit::kAddressClamp || a == kit::kAddressBorder ? AddressClamp
                                                                      : AddressWrap;
    };
    d.SetStageState(0, StageState::MinFilter, minMag);
    d.SetStageState(0, StageState::MagFilter, minMag);
    d.SetStageState(0, StageState::MipFilter, mip);
    d.SetStageState(0, StageState::AddressU, address(t ? t->address_u : uint8_t(kit::kAddressWrap)));
    d.SetStageState(0, StageState::AddressV, address(t ? t->address_v : uint8_t(kit::kAddressWrap)));
}

// Triangle lists of a geometry, one per material, from its meshes when it
// has them (strips unrolled) or from its triangles.
struct MeshList {
    const kit::Material* material;
    std::vector<uint16_t> indices;
};

std::vector<MeshList> ListMeshes(const kit::Geometry& g) {
    std::vector<MeshList> out;
    if (g.meshes) {
        bool strip = g.meshes->flags & kit::kMeshSetTriStrip;
        for (const kit::Mesh& m : g.meshes->meshes) {
            MeshList l{g.materials.Get(m.material_index), {}};
            if (!strip) {
                l.indices = m.indices;
                // Drops a trailing incomplete triangle: 8 indices become 6.
                l.indices.resize(l.indices.size() / 3 * 3);
            } else {
                for (size_t i = 2; i < m.indices.size(); ++i) {
                    uint16_t a = m.indices[i - 2], b = m.indices[i - 1], c = m.indices[i];
                    // Triangles with a repeated index have no area; strips use them to join
                    // separate runs. They are skipped, but i still counts them, so the odd and
                    // even turns after them stay right.
                    if (a == b || b == c || a == c) continue;
                    // Every second triangle of a strip runs the other way round. Strip 0, 1, 2, 3
                    // gives (0, 1, 2) and then (2, 1, 3), so both keep the same winding.
                    if (i % 2) std::swap(a, b);
                    l.indices.insert(l.indices.end(), {a, b, c});
                }
            }
            out.push_back(std::move(l));
        }
        return out;
    }
    // One list per material keeps draw calls few. Triangles with materials 2, 0, 2 give the order
    // 2, 0 and two lists, the first holding both triangles of material 2.
    std::vector<uint16_t> order;  // materials in order of first use
    for (const kit::Triangle& t : g.triangles)
        if (std::find(order.begin(), order.end(), t.material) == order.end()) order.push_back(t.material);
    for (uint16_t m : order) {
        // kNoMaterial becomes index -1 for the lookup. DrawAtomic takes a null material as opaque
        // white.
        MeshList l{g.materials.Get(m == kit::kNoMaterial ? -1 : m), {}};
        for (const kit::Triangle& t : g.triangles)
            if (t.material == m) l.indices.insert(l.indices.end(), {t.v[0], t.v[1], t.v[2]});
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace

namespace {

struct KitStateMap {
    KitState kit;
    RenderState device;
};
// States whose values pass through unchanged. The table is searched before the switches below, so
// a state whose value needs translating must stay out of it.
const KitStateMap DirectStates[] = {
    {KitState::ZTestEnable, RenderState::ZEnable},     {KitState::ZWriteEnable, RenderState::ZWriteEnable},
    {KitState::SrcBlend, RenderState::SrcBlend},       {KitState::DestBlend, RenderState::DestBlend},
    {KitState::VertexAlphaEnable, RenderState::AlphaBlendEnable},
    {KitState::FogEnable, RenderState::FogEnable},     {KitState::FogColor, RenderState::FogColor},
    {KitState::ShadeMode, RenderState::ShadeMode},
};

}  // namespace

// Values are checked before anything is set, so a refused call leaves the device as it was.
bool SetKitRenderState(Device& d, KitState state, uint32_t value) {
    for (const KitStateMap& m : DirectStates)
        if (m.kit == state) {
            if (state == KitState::ShadeMode && value != ShadeFlat && value != ShadeGouraud) return false;
            d.SetRenderState(m.device, value);
            return true;
        }
    switch (state) {
        case KitState::FogType:
            if (value != 1) return false;
            d.SetRenderState(RenderState::FogTableMode, FogLinear);
            return true;
        case KitState::CullMode:
            if (value < 1 || value > 3) return false;
            // The kit names the faces to drop, the device their winding: with clockwise as front,
            // 2 (back faces) becomes CullCCW and 3 becomes CullCW.
            d.SetRenderState(RenderState::CullMode, value == 1 ? CullNone : value == 2 ? CullCCW : CullCW);
            return true;
        case KitState::TextureFilter: {
            if (value > kit::kFilterLinearMipLinear) return false;
            uint32_t minMag, mip;
            FiltersFromKit(uint8_t(value), minMag, mip);
            d.SetStageState(0, StageState::MinFilter, minMag);
            d.SetStageState(0, StageState::MagFilter, minMag);
            d.SetStageState(0, StageState::MipFilter, mip);
            return true;
        }
        default: return false;
    }
}

// The inverse of SetKitRenderState, read from the device itself, so it also shows changes made
// directly on the device. An unknown state gives 0.
uint32_t GetKitRenderState(const Device& d, KitState state) {
    for (const KitStateMap& m : DirectStates)
        if (m.kit == state) return d.GetRenderState(m.device);
    switch (state) {
        case KitState::FogType: return d.GetRenderState(RenderState::FogTableMode) == FogLinear ? 1 : 0;
        case KitState::CullMode: {
            uint32_t c = d.GetRenderState(RenderState::CullMode);
            return c == CullNone ? 1 : c == CullCCW ? 2 : 3;
        }
        case KitState::TextureFilter: {
            // MinFilter alone is read because the setter gives MinFilter and MagFilter the same
            // value.
            bool linear = d.GetStageState(0, StageState::MinFilter) == FilterLinear;
            uint32_t mip = d.GetStageState(0, StageState::MipFilter);
            if (mip == FilterPoint) return linear ? kit::kFilterLinearMipNearest : kit::kFilterMipNearest;
            if (mip == FilterLinear) return linear ? kit::kFilterLinearMipLinear : kit::kFilterMipLinear;
            return linear ? kit::kFilterLinear : kit::kFilterNearest;
        }
        default: return 0;
    }
}

// Takes over the kit's global hooks. The device is held by reference and must outlive the
// renderer.
KitRenderer::KitRenderer(Device& device) : device_(device) {
    g_current = this;
    kit::SetDefaultAtomicRenderer(StandardDraw);
    kit::SetLodDepthSource(DepthOfPoint);
    kit::SetTextureReleaseHook(TextureReleased);
}

KitRenderer::~KitRenderer() {
    // The hooks are removed only if they still lead here; a renderer built later has taken them
    // over and keeps them.
    if (g_current == this) {
        kit::SetDefaultAtomicRenderer(nullptr);
        kit::SetLodDepthSource(nullptr);
        kit::SetTextureReleaseHook(nullptr);
        g_current = nullptr;
    }
    // The kit textures may live on, so their pointers are cleared before textures_ destroys the
    // device copies they point to.
    for (Uploaded& u : textures_) u.texture->device_texture = nullptr;
}

KitRenderer* KitRenderer::Current() { return g_current; }

// Lays the kit's axes out as rows for row vectors: the position lands in the fourth row, and the
// last column is 0, 0, 0, 1.
Matrix KitRenderer::FromKit(const kit::Matrix& k) {
    Matrix m;
    const kit::V3d* rows[4] = {&k.right, &k.up, &k.at, &k.pos};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r]->x;
        m.m[r][1] = rows[r]->y;
        m.m[r][2] = rows[r]->z;
        m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

void KitRenderer::CameraMatrices(const kit::Camera& camera, Matrix& view, Matrix& projection) {
    // glm's column-major storage read row by row is the row-vector form.
    auto rowForm = [](const glm::mat4& g) {
        Matrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] = g[r][c];
        return m;
    };
    // The kit's view looks along -z; ours along +z, depth 0..1.
    Matrix flip = ScalingMatrix(1, 1, -1);
    Matrix depth;
    // Maps clip depth from -1..1 to 0..1 as z' = 0.5 z + 0.5 w, so after the divide -1 becomes 0,
    // 0 becomes 0.5 and 1 stays 1.
    depth.m[2][2] = 0.5f;
    depth.m[3][2] = 0.5f;
    view = rowForm(camera.ViewMatrix()) * flip;
    // The leading flip undoes the one at the end of view, so view times projection still equals
    // the kit's own product apart from the depth range.
    projection = flip * rowForm(camera.ProjectionMatrix()) * depth;
}

bool KitRenderer::CameraClear(const kit::Camera& camera, Color color, uint32_t flags) {
    SavedStates saved(device_);
    // The clear is confined to the camera's rectangle through the viewport, which saved puts back
    // on return. No open update is needed. Depth 1 is the far end of the range.
    saved.SetViewport({0, 0, camera.raster_width, camera.raster_height, 0, 1});
    device_.Clear(flags, color, 1.0f);
    return true;
}

bool KitRenderer::BeginUpdate(kit::Camera& camera) {
    if (camera_) return false;
    // The camera is borrowed, not copied, and must live until EndUpdate. An update already open
    // keeps its camera, as the second call returns before touching the device.
    camera_ = &camera;
    Matrix view, projection;
    CameraMatrices(camera, view, projection);
    device_.SetTransform(Transform::View, view);
    device_.SetTransform(Transform::Projection, projection);
    device_.SetViewport({0, 0, camera.raster_width, camera.raster_height, 0, 1});
    device_.SetRenderStateF(RenderState::FogStart, camera.fog_distance);
    // Fog is complete at the far clip, so things are fully in the fog colour where they get cut
    // off.
    device_.SetRenderStateF(RenderState::FogEnd, camera.far_clip);
    device_.BeginScene();
    return true;
}

void KitRenderer::EndUpdate() {
    // Without an open update this does nothing, so EndScene stays paired with BeginScene.
    if (!camera_) return;
    device_.EndScene();
    camera_ = nullptr;
}

// Sets the switch, mode and colour only; the distances come from the camera in BeginUpdate.
void KitRenderer::SetFog(bool on, Color color) {
    device_.SetRenderState(RenderState::FogEnable, on);
    device_.SetRenderState(RenderState::FogTableMode, FogLinear);
    device_.SetRenderState(RenderState::FogColor, color);
}

// Ambient lights are summed into one render state and take no slot. The others fill device slots
// 0, 1, 2 and on in world order, so when there are too many the later ones are left out.
void KitRenderer::ApplyLights(const kit::World& world) {
    float ambient[3] = {0, 0, 0};
    int n = 0;
    for (const kit::Light* l : world.lights) {
        if (!l->enabled) continue;
        if (l->type == kit::LightType::Ambient) {
            ambient[0] += l->color.r;
            ambient[1] += l->color.g;
            ambient[2] += l->color.b;
            continue;
        }
        // Goes on instead of stopping, because an ambient light further down the list must still
        // be added.
        if (n >= MaxLights) continue;
        Light d;
        d.diffuse = {l->color.r, l->color.g, l->color.b, l->color.a};
        kit::V3d p = l->Position(), dir = l->Direction();
        d.position = {p.x, p.y, p.z};
        d.direction = {dir.x, dir.y, dir.z};
        d.attenuation0 = 1;
        d.range = l->radius;
        if (l->type == kit::LightType::Directional) {
            d.type = LightType::Directional;
        } else if (l->type == kit::LightType::Point) {
            d.type = LightType::Point;
        } else {
            d.type = LightType::Spot;
            // The kit's cone angle runs from axis to edge, the device's phi across the whole cone:
            // 0.5 gives 1.0. A soft spot starts fading at the axis (theta 0); a hard one is even
            // right to the edge (theta = phi).
            d.phi = 2 * l->cone_angle;
            d.theta = l->type == kit::LightType::SoftSpot ? 0 : d.phi;
            d.falloff = 1;
        }
        device_.SetLight(n, d);
        device_.LightEnable(n, true);
        ++n;
    }
    // Switches off slots left on by an earlier call: after a world with five lights, one with two
    // turns off slots 2, 3 and 4.
    for (int i = n; i < MaxLights; ++i)
        if (device_.IsLightEnabled(i)) device_.LightEnable(i, false);
    // Summed ambient can pass 1, so it is clamped first: 0.75 + 0.5 = 1.25 gives 255, where the
    // raw product would overflow a byte.
    auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    device_.SetRenderState(RenderState::Ambient,
                           MakeColor(byte(ambient[0]), byte(ambient[1]), byte(ambient[2])));
}

void KitRenderer::RenderWorld(kit::World& world) {
    ApplyLights(world);
    // A copy: a render callback may add or remove clumps.
    std::vector<kit::Clump*> clumps = world.clumps;
    // A clump added during the loop waits for the next call; one removed from the world is still
    // drawn in this one.
    for (kit::Clump* c : clumps) RenderClump(*c);
}

void KitRenderer::RenderClump(kit::Clump& clump) {
    // Copied for the same reason as the clumps: callbacks run inside the loop and may change the
    // list.
    std::vector<kit::Atomic*> atomics = clump.atomics;
    for (kit::Atomic* a : atomics) {
        if (!(a->flags & kit::kAtomicRender) || !a->geometry) continue;
        // Culling needs the camera of an open update; without one, atomics are drawn untested.
        if (camera_ && camera_->TestSphere(a->GetWorldBoundingSphere()) == kit::FrustumTest::Outside)
            continue;
        a->Render();
    }
}

kit::Atomic* KitRenderer::StandardDraw(kit::Atomic* atomic) {
    if (g_current && atomic) g_current->DrawAtomic(*atomic);
    return atomic;
}

float KitRenderer::DepthOfPoint(kit::V3d point) {
    // Outside an update there is no camera to measure from and the depth is 0.
    return g_current && g_current->camera_ ? g_current->camera_->Depth(point) : 0.0f;
}

void KitRenderer::TextureReleased(kit::Texture* texture) {
    if (g_current) g_current->ForgetKitTexture(texture);
}

void KitRenderer::ForgetKitTexture(kit::Texture* texture) {
    // Erasing the entry destroys the device copy. It also keeps a new kit texture at the same
    // address from matching a stale entry.
    std::erase_if(textures_, [&](const Uploaded& u) { return u.texture == texture; });
    texture->device_texture = nullptr;
}

// Returns null when there is no usable picture, and DrawAtomic then draws untextured. The result
// belongs to textures_ and holds until the kit releases the texture or a changed revision replaces
// it.
Texture* KitRenderer::DeviceTexture(kit::Texture* texture) {
    if (!texture || !texture->image || texture->image->width < 1 || texture->image->height < 1)
        return nullptr;
    auto it = std::find_if(textures_.begin(), textures_.end(),
                           [&](const Uploaded& u) { return u.texture == texture; });
    if (it != textures_.end() && it->revision == texture->revision) return it->copy.get();
    // An earlier upload may have dropped the pixels, so they are brought back before a new one
    // reads them.
    texture->RestorePixels();
    const kit::Image& image = *texture->image;
    // Catches a failed restore. HalveImage and FillLevel index without checks and rely on this: 64
    // x 32 needs exactly 8192 bytes.
    if (image.pixels.size() != size_t(image.width) * image.height * 4) return nullptr;
    PixelFormat format = ChooseFormat(image);
    auto copy = device_.CreateTexture(image.width, image.height, format,
                                      texture->mipmapped ? 0 : 1, 0);
    if (!copy) return nullptr;
    std::vector<uint8_t> level = image.pixels;
    // Each level is made from the one before it, and the sizes are asked of the device texture so
    // that both sides agree.
    for (int l = 0; l < copy->Levels(); ++l) {
        if (l > 0)
            level = HalveImage(level, copy->Width(l - 1), copy->Height(l - 1), copy->Width(l),
                               copy->Height(l));
        FillLevel(*copy, l, level);
    }
    Texture* result = copy.get();
    // The device holds the texels now; the files give them again if needed.
    texture->DropPixels();
    if (it != textures_.end()) {
        // Replacing the copy frees the old device texture, so a pointer from an earlier call must
        // not be kept across a revision change.
        it->copy = std::move(copy);
        it->revision = texture->revision;
    } else {
        textures_.push_back({texture, texture->revision, std::move(copy)});
    }
    texture->device_texture = result;
    return result;
}

void KitRenderer::DrawAtomic(kit::Atomic& atomic) {
    kit::Geometry* g = atomic.geometry;
    if (!g || g->morph_targets.empty()) return;
    const kit::MorphTarget& target = g->morph_targets[0];
    int n = g->num_vertices;
    // 65536 is the most vertices 16-bit indices can reach (0 to 65535). A morph target with fewer
    // positions than vertices is not drawn.
    if (n <= 0 || n > 65536 || int(target.positions.size()) < n) return;
    bool hasNormals = int(target.normals.size()) >= n;
    // Skinning rewrites the positions and normals in place, so it works on copies and the geometry
    // keeps its own.
    positions_.assign(target.positions.begin(), target.positions.begin() + n);
    normals_.assign(hasNormals ? target.normals.begin() : target.normals.end(),
                    hasNormals ? target.normals.begin() + n : target.normals.end());

    Matrix world = atomic.frame ? FromKit(atomic.frame->GetLTM()) : Matrix();
    // The kit's skinning, so that the screen shows what the game's logic reads.
    if (kit::SkinAtomic(atomic, positions_, hasNormals ? &normals_ : nullptr) &&
        !(atomic.hierarchy->flags & kit::kHierarchyLocalSpace))
        world = Matrix();

    // The world says whether prelit colours and lighting are used at all.
    const kit::World* w = atomic.clump ? atomic.clump->world : nullptr;
    // An atomic outside a world counts as having both prelit colours and lighting on.
    uint32_t worldFlags = w ? w->flags : kit::kWorldPrelit | kit::kWorldLight;
    bool lit = (g->flags & kit::kGeometryLight) && (worldFlags & kit::kWorldLight) && hasNormals;
    bool prelit = (worldFlags & kit::kWorldPrelit) && int(g->prelit.size()) >= n;
    bool textured = g->num_tex_sets > 0 && int(g->tex_coords[0].size()) >= n;
    bool modulate = g->flags & kit::kGeometryModulateMaterialColor;
    Device& d = device_;

    // The states this drawing changes, given back at the end.
    SavedStates saved(d);
    // Keep must come before the direct d.Set calls below, which change these states mesh by mesh.
    saved.Keep({RenderState::AlphaBlendEnable, RenderState::SrcBlend, RenderState::DestBlend});
    saved.Keep(0, {StageState::ColorOp, StageState::ColorArg1, StageState::ColorArg2, StageState::AlphaOp,
                   StageState::AlphaArg1, StageState::AlphaArg2, StageState::MinFilter, StageState::MagFilter,
                   StageState::MipFilter, StageState::AddressU, StageState::AddressV});
    saved.KeepTexture(0);

    saved.Set(Transform::World, world);
    saved.Set(RenderState::Lighting, lit);
    saved.Set(RenderState::CullMode, CullNone);
    d.SetStageState(0, StageState::ColorOp, OpModulate);
    d.SetStageState(0, StageState::ColorArg1, ArgTexture);
    d.SetStageState(0, StageState::ColorArg2, ArgDiffuse);
    d.SetStageState(0, StageState::AlphaOp, OpModulate);
    d.SetStageState(0, StageState::AlphaArg1, ArgTexture);
    d.SetStageState(0, StageState::AlphaArg2, ArgDiffuse);

    if (lit) {
        // Lit vertices carry no colour, so one array serves all the meshes; the colour comes from
        // the device material.
        vertices_.resize(size_t(n) * sizeof(LitTexturedVertex));
        auto* out = reinterpret_cast<LitTexturedVertex*>(vertices_.data());
        for (int v = 0; v < n; ++v) {
            kit::TexCoord t = textured ? g->tex_coords[0][v] : kit::TexCoord{};
            out[v] = {positions_[v].x, positions_[v].y, positions_[v].z, normals_[v].x,
                      normals_[v].y,   normals_[v].z,   t.u,            t.v};
        }
    }
    for (const MeshList& mesh : ListMeshes(*g)) {
        // One index beyond the vertices drops the whole mesh, as the device would read past the
        // array.
        if (mesh.indices.empty() || std::any_of(mesh.indices.begin(), mesh.indices.end(),
                                                [&](uint16_t i) { return i >= n; }))
            continue;
        const kit::Material* mat = mesh.material;
        kit::Rgba colour = mat ? mat->color : kit::Rgba{255, 255, 255, 255};
        Texture* tex = mat ? DeviceTexture(mat->texture) : nullptr;
        d.SetTexture(0, tex);
        StageFromKit(d, mat ? mat->texture : nullptr);
        // A non-null tex means that mat, its texture and the image exist, so the chain is not
        // checked again.
        bool blend = colour.a < 255 || (tex && mat->texture->image->has_alpha);
        // Set both ways for each mesh, because the one before may have left blending on.
        d.SetRenderState(RenderState::AlphaBlendEnable, blend);
        if (blend) {
            d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
            d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        }
        if (lit) {
            kit::SurfaceProperties s = mat ? mat->surface : kit::SurfaceProperties{};
            Material m;
            m.diffuse = Scaled(colour, s.diffuse);
            m.ambient = Scaled(colour, s.ambient);
            d.SetMaterial(m);
            d.DrawIndexedPrimitive(Primitive::TriangleList, FvfLitTextured, vertices_.data(), n,
                                   mesh.indices.data(), int(mesh.indices.size()));
            continue;
        }
        // Rebuilt for each mesh, since the material colour is written into the vertices.
        vertices_.resize(size_t(n) * sizeof(ColouredTexturedVertex));
        auto* out = reinterpret_cast<ColouredTexturedVertex*>(vertices_.data());
        for (int v = 0; v < n; ++v) {
            kit::Rgba c = colour;
            if (prelit) {
                const kit::Rgba& p = g->prelit[v];
                // Multiplies as fractions of 255: prelit 128 with material 128 gives 64, and a
                // material of 255 leaves the prelit value as it is.
                c = modulate ? kit::Rgba{uint8_t(p.r * colour.r / 255), uint8_t(p.g * colour.g / 255),
                                         uint8_t(p.b * colour.b / 255), uint8_t(p.a * colour.a / 255)}
                             : p;
            }
            kit::TexCoord t = textured ? g->tex_coords[0][v] : kit::TexCoord{};
            out[v] = {positions_[v].x, positions_[v].y, positions_[v].z,
                      MakeColor(c.r, c.g, c.b, c.a), t.u, t.v};
        }
        d.DrawIndexedPrimitive(Primitive::TriangleList, FvfColouredTextured, vertices_.data(), n,
                               mesh.indices.data(), int(mesh.indices.size()));
    }
}

}  // namespace gfx
