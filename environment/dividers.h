#pragma once
// Dividers: the low walls, hedges and fences of a world. Each follows a
// smooth curve through its control points as a chain of box-shaped
// segments standing on the ground; the segments take part in hit tests
// (kind 2). Dividers live from the world load to the world unload.
#include <cstdint>
#include <memory>
#include <vector>

#include "environment/collideable.h"
#include "environment/render_list.h"
#include "environment/update_list.h"
#include "environment/world_layout.h"

namespace kit { class Spline; }
namespace QV_Util { class Texture; }

class PointPicker {
public:
    static constexpr int MaxPoints = world::kMaxDividerPoints;

    // Keeps at most MaxPoints of the points.
    void Assign(const std::vector<world::DividerPoint>& points);
    void Clear() { count = 0; }
    // An open spline through the positions; null for fewer than two.
    kit::Spline* MakeSpline() const;

    int count = 0;
    world::DividerPoint points[MaxPoints] = {};
};

class DividerClass;

class DividerSegment : public Collideable {
public:
    static constexpr int MaxIndices = 30;

    DividerSegment(DividerClass* owner, int number);

    bool HitSegment(const Vec3& start, const Vec3& end) override;
    bool SegmentBlocked(const Vec3& start, const Vec3& end) override;
    void RecomputeBounds() override;

    DividerClass* owner;
    int number;
    uint16_t indices[MaxIndices] = {};
    int indexCount = 0;
};

class DividerClass : public Renderable, public Updateable {
public:
    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    static constexpr int NameSize = 256;
    // 8 vertices a segment: more would wrap the 16-bit indices.
    static constexpr int MaxSegments = 8191;

    DividerClass();
    ~DividerClass() override;

    // Reads chunk 8's payload and builds; false when the chunk is not valid.
    bool Read(world::Source& file);
    void Build(const PointPicker& points, float height, float thickness, const char* textureName);

    void Render() override;
    int Query() override { return 0; }
    void Update(float) override {}

    int SegmentCount() const { return int(segments_.size()); }
    DividerSegment& Segment(int i) { return *segments_[size_t(i)]; }
    const std::vector<Vertex>& Vertices() const { return vertices_; }
    const std::vector<Vec3>& Positions() const { return positions_; }
    const std::vector<uint16_t>& Indices() const { return indices_; }
    const char* TextureName() const { return textureName_; }
    DividerClass* Next() const { return next_; }
    static DividerClass* First();

private:
    void Release();
    void BuildIndexList();

    PointPicker points_;
    float height_ = 0, thickness_ = 0;
    char textureName_[NameSize] = {};
    QV_Util::Texture* texture_ = nullptr;  // one reference held
    DividerClass* next_ = nullptr;
    std::vector<std::unique_ptr<DividerSegment>> segments_;
    std::vector<Vertex> vertices_;
    std::vector<Vec3> positions_;  // the vertices' positions, for hit tests
    std::vector<uint16_t> indices_;
};

// Reads one divider chunk's payload and makes the divider; false when the
// chunk is not valid.
bool CreateDivider(world::Source& file);
// Deletes every divider.
void DestroyAllDividers();
