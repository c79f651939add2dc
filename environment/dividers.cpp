// Dividers.
#include "environment/dividers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/string.h"
#include "core/texture.h"
#include "environment/env_device.h"
#include "environment/geometry.h"
#include "environment/environment.h"
#include "gfx/device.h"
#include "kit/spline.h"

namespace {

// A divider record becomes control points, the points a spline, and the spline a row of box
// segments that share one vertex array. The same triangles serve drawing, done in one call for the
// whole divider, and hit tests, done segment by segment. Segments belong to their divider and read
// its vertices through the owner pointer, so they cannot outlive it. All dividers are linked from
// dividerHead, which is how they are found and deleted at the end.
DividerClass* dividerHead = nullptr;

constexpr int kLengthSamples = 1000;
constexpr int kMipmapped = QV_Util::TextureMipFiles;

Vec3 ToVec3(const kit::V3d& v) { return {v.x, v.y, v.z}; }

}  // namespace

void PointPicker::Assign(const std::vector<world::DividerPoint>& from) {
    count = int(std::min<size_t>(from.size(), MaxPoints));
    std::copy_n(from.begin(), count, points);
}

// The caller owns the spline and must hand it to kit::Spline::Destroy, as Build does on each path
// once it has one.
kit::Spline* PointPicker::MakeSpline() const {
    std::vector<kit::V3d> positions;
    for (int i = 0; i < count; ++i)
        positions.emplace_back(points[i].position[0], points[i].position[1], points[i].position[2]);
    return kit::Spline::Create(positions);
}

DividerSegment::DividerSegment(DividerClass* owner_, int number_)
    : Collideable(CollideDivider), owner(owner_), number(number_) {}

bool DividerSegment::HitSegment(const Vec3& start, const Vec3& end) {
    if (!LineNearSphere(start, end, bounds.First())) return false;
    return CollectSegmentTriangleHits(start, end, owner->Positions().data(), indices, indexCount / 3, this);
}

bool DividerSegment::SegmentBlocked(const Vec3& start, const Vec3& end) {
    if (!LineNearSphere(start, end, bounds.First())) return false;
    // Reads the positions out of the full drawing vertices, hence the larger stride; HitSegment
    // uses the packed copy of the same positions.
    return SegmentHitsTriangles(start, end, owner->Vertices().data(), int(sizeof(DividerClass::Vertex)), indices,
                                indexCount / 3);
}

void DividerSegment::RecomputeBounds() {
    ComputeTriangleBounds(owner->Positions().data(), int(sizeof(Vec3)), indices, indexCount / 3);
}

DividerClass::DividerClass() : Renderable(-800, "Divider"), Updateable(-95, "Divider") {
    next_ = dividerHead;
    dividerHead = this;
}

DividerClass::~DividerClass() {
    for (DividerClass** p = &dividerHead; *p; p = &(*p)->next_)
        if (*p == this) {
            *p = next_;
            break;
        }
    Release();
    points_.Clear();
}

DividerClass* DividerClass::First() { return dividerHead; }

// Clearing the segments destroys them, which also takes them off the hit-test list. Everything is
// left empty, so a second call does nothing, and a Build that stops early leaves a divider that
// draws nothing.
void DividerClass::Release() {
    if (texture_) texture_->Release();
    texture_ = nullptr;
    segments_.clear();
    vertices_.clear();
    positions_.clear();
    indices_.clear();
}

// An invalid record returns before Build, so the divider's current geometry stays. True means the
// record was valid, even if Build made no segments from it.
bool DividerClass::Read(world::Source& file) {
    world::Divider record;
    if (!world::ReadDivider(file, record)) return false;
    PointPicker points;
    points.Assign(record.points);
    Build(points, record.height, record.thickness, record.texture);
    return true;
}

void DividerClass::Build(const PointPicker& points, float a, float b, const char* textureName) {
    Release();
    if (&points != &points_) points_ = points;
    height_ = a, thickness_ = b;
    std::strncpy(textureName_, textureName ? textureName : "", NameSize - 1);
    // strncpy writes no terminator when the name fills the space, so names are cut at 255
    // characters and closed here.
    textureName_[NameSize - 1] = '\0';

    kit::Spline* spline = points_.MakeSpline();
    if (!spline) return;
    double length = 0;
    kit::V3d last = spline->Point(0);
    for (int i = 1; i <= kLengthSamples; ++i) {
        kit::V3d p = spline->Point(float(i) / kLengthSamples);
        length += glm::length(p - last);
        last = p;
    }
    // A wall without width or with more segments than 16-bit indices reach
    // gets none at all.
    const float step = 2 * a + b;
    // Adding 0.5 rounds to the nearest whole count. Height 1 and thickness 0.5 give a step of 2.5;
    // a length of 24 gives 10.1, so 10 segments of 2.4 each.
    const double wanted = step > 0 ? length / step + 0.5 : 0;
    // Written as a negated test so that not-a-number is turned away too.
    if (!(wanted >= 1) || wanted >= MaxSegments + 1.0) {
        kit::Spline::Destroy(spline);
        return;
    }
    const int n = int(wanted);

    if (QV_Util::Texture* t = QV_Util::Texture::Load(textureName_, kMipmapped, QV_Util::String())) {
        // This is the reference that Release gives back.
        t->AddRef();
        texture_ = t;
    }

    // Segment ends: each the first parameter a step length from the last.
    std::vector<float> ends(size_t(n) + 1), us(size_t(n) + 1);
    ends[0] = 0.0001f, us[0] = 0;
    const float s = float(length / n);
    // The search step shrinks as segments are added: 10 segments give 1/11000 of the curve,
    // roughly a thousand steps per segment.
    const float dt = 1.0f / (float(n + 1) * 1000.0f);
    for (int k = 1; k <= n; ++k) {
        const kit::V3d from = spline->Point(ends[size_t(k - 1)]);
        float t = ends[size_t(k - 1)];
        for (;;) {
            t += dt;
            if (t >= 1) {
                ends[size_t(k)] = 1;
                // The curve ran out before a full step, so u is the share that was covered: 1.8 of
                // 2.4 gives 0.75, which cuts the texture short instead of squeezing it.
                us[size_t(k)] = glm::length(spline->Point(1) - from) / s;
                break;
            }
            // Measured straight from the segment's start, not along the curve.
            if (glm::length(spline->Point(t) - from) >= s) {
                ends[size_t(k)] = t;
                us[size_t(k)] = 1;
                break;
            }
        }
    }
    ends[size_t(n)] = 0.9999f;

    // Each segment has its own four vertices at either end, so u can restart at 0 where two
    // segments meet.
    vertices_.resize(size_t(n) * 8);
    for (int k = 0; k < n; ++k)
        for (int e = 0; e < 2; ++e) {
            const float t = ends[size_t(k + e)];
            const float u = e == 0 ? 0 : us[size_t(k + 1)];
            Vec3 p = ToVec3(spline->Point(t));
            const Vec3 tangent = ToVec3(spline->Tangent(t));
            float ground;
            // Where no ground height is found, the spline's own height stays. The far side is
            // offset from p and so takes the same height.
            if (GetGroundHeight(p.x, p.z, &ground)) p.y = ground;
            // The tangent is turned a quarter circle in the ground plane and given length b: a
            // tangent along +x gives a side along +z.
            const Vec3 side = Normalize({-tangent.z, 0, tangent.x}) * b;
            const Vec3 up = {0, a, 0};
            const Vec3 top = p + up, otherTop = p + side + up, other = p + side;
            Vertex* v = &vertices_[size_t(k * 8 + e * 4)];
            v[0] = {p.x, p.y, p.z, -side.x, -side.y, -side.z, u, 0};
            // Down the texture, 0 to 0.45 covers one face, 0.45 to 0.55 the top and 0.55 to 1 the
            // other face.
            v[1] = {top.x, top.y, top.z, 0, a, 0, u, 0.45f};
            v[2] = {otherTop.x, otherTop.y, otherTop.z, 0, a, 0, u, 0.55f};
            v[3] = {other.x, other.y, other.z, side.x, side.y, side.z, u, 1.0f};
        }
    positions_.reserve(vertices_.size());
    for (const Vertex& v : vertices_) positions_.push_back({v.x, v.y, v.z});
    kit::Spline::Destroy(spline);

    for (int k = 0; k < n; ++k) {
        auto segment = std::make_unique<DividerSegment>(this, k);
        const uint16_t v = uint16_t(k * 8);
        // Corners 0 to 3 are the segment's start and 4 to 7 its end. The pairs of triangles make
        // one face, the top and the other face; there is no underside.
        const int body[18] = {1, 4, 0, 4, 1, 5, 2, 5, 1, 5, 2, 6, 3, 6, 2, 6, 3, 7};
        for (int i : body) segment->indices[segment->indexCount++] = uint16_t(v + i);
        segments_.push_back(std::move(segment));
    }
    BuildIndexList();
    // Bounds need both the positions and the indices in place. Until this runs the spheres have
    // radius 0 and the line tests reject the segments.
    for (auto& segment : segments_) segment->RecomputeBounds();
}

// Appends to each segment's own indices, so it must run just once for each set of segments. The
// caps add 6 to the 18 body indices, within the 30 available, and take part in hit tests as well.
// The indices count from the start of the divider's vertices, so they can be joined into one draw
// list unchanged.
void DividerClass::BuildIndexList() {
    const int n = SegmentCount();
    for (int k = 0; k < n; ++k) {
        DividerSegment& segment = *segments_[size_t(k)];
        const int v = k * 8;
        const int startCap[6] = {3, 1, 0, 1, 3, 2};
        const int endCap[6] = {6, 4, 5, 4, 6, 7};
        const int* cap = k == 0 ? startCap : k == n - 1 ? endCap : nullptr;
        if (cap)
            for (int i = 0; i < 6; ++i) segment.indices[segment.indexCount++] = uint16_t(v + cap[i]);
        indices_.insert(indices_.end(), segment.indices, segment.indices + segment.indexCount);
    }
}

void DividerClass::Render() {
    if (indices_.empty()) return;
    gfx::Device* device = EnvironmentDevice();
    if (!device) return;
    device->SetTexture(0, texture_ ? texture_->GetSurface() : nullptr);
    SetWhiteMaterial();
    SetIdentityWorldTransform();
    gfx::SavedStates saved(*device);
    saved.Set(0, gfx::StageState::MipFilter, gfx::FilterLinear);
    device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfLitTextured, vertices_.data(),
                                 int(vertices_.size()), indices_.data(), int(indices_.size()));
}

bool CreateDivider(world::Source& file) {
    // The constructor has already put the divider on the list; if Read fails, the unique_ptr
    // deletes it and the destructor takes it off again.
    auto divider = std::make_unique<DividerClass>();
    if (!divider->Read(file)) return false;
    divider.release();  // the divider list owns it
    return true;
}

// The loop ends because each destructor unlinks its divider, which makes First return the next
// one.
void DestroyAllDividers() {
    while (DividerClass* d = DividerClass::First()) delete d;
}
