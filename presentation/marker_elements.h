#pragma once
// Marker elements: the textured strips every marker is made of, laid on the
// ground (world elements) or on the overlay map (overlay elements), and the
// controller that owns their 18 textures and rebuilds and draws them once a
// frame.
#include <cstdint>
#include <optional>

#include "core/counted_ref.h"
#include "core/object.h"
#include "core/texture.h"
#include "environment/geometry.h"
#include "environment/render_list.h"
#include "environment/update_list.h"
#include "gfx/device.h"
#include "presentation/marker_quad.h"

using TextureRef = QV_Util::Ref<QV_Util::Texture>;

// Marker points count as changed when any of their three words differs
// (so -0 differs from 0).
bool SamePointWords(const Vec3& a, const Vec3& b);
// Where markers, their elements and the drag box start: the environment's
// camera position.
Vec3 MarkerStartPoint();

constexpr int32_t kMarkerElementTypes = 18;

// The global list of markers or of elements: newest first, each item
// holding its own links (prev_, next_).
template <class T>
struct NewestFirstList {
    T* head = nullptr;
    void Link(T* item) {
        item->next_ = head;
        if (head) head->prev_ = item;
        head = item;
    }
    void Unlink(T* item) {
        if (item->prev_) item->prev_->next_ = item->next_;
        else if (head == item) head = item->next_;
        if (item->next_) item->next_->prev_ = item->prev_;
        item->prev_ = item->next_ = nullptr;
    }
};

class MarkerElement : public QV_Util::Object {
    QV_DECLARE_CLASS(MarkerElement)

public:
    ~MarkerElement() override;

    const Vec3& GetStart() const { return start_; }
    const Vec3& GetEnd() const { return end_; }
    // Dirty when any of the point's three words differs.
    void SetStart(const Vec3& point);
    void SetEnd(const Vec3& point);
    void Hide() { hidden_ = 1; }
    void Show() { hidden_ = 0; }
    bool IsHidden() const { return hidden_ != 0; }
    bool IsDirty() const { return dirty_ != 0; }
    void ClearDirty() { dirty_ = 0; }
    bool IsAlphaBlended() const { return alphaBlended_ != 0; }
    void SetAlphaBlended(bool on) { alphaBlended_ = on ? 1 : 0; }
    QV_Util::Texture* GetTexture() const { return texture_.Get(); }
    int32_t GetType() const { return type_; }
    int32_t GetVertexCount() const { return vertexCount_; }
    int32_t GetIndexCount() const { return indexCount_; }
    const uint16_t* GetIndices() const { return indices_; }

    virtual float GetLineWidth() const = 0;
    virtual float GetTargetSize() const = 0;
    // Half the strip's width for this element's type.
    virtual float GetHalfWidth() const = 0;
    virtual void Rebuild(int32_t) { ClearDirty(); }
    virtual void Draw() = 0;
    virtual void PrepareDraw() = 0;

    // Every element, newest first.
    static MarkerElement* First();
    MarkerElement* Next() const { return next_; }
    // Rebuilds the dirty ones, in list order.
    static void UpdateAll(int32_t argument = 0);
    // Draws every shown element, newest first, inside a drawing pass.
    static void RenderAll();
    // The device states markers change, put back when the pass ends, and
    // culling left clockwise; nothing without a device.
    class DrawingPass {
    public:
        DrawingPass();
        ~DrawingPass();
        DrawingPass(const DrawingPass&) = delete;
        DrawingPass& operator=(const DrawingPass&) = delete;

    private:
        gfx::Device* device_;
        std::optional<MarkerPassStates> saved_;
    };
    static void LoadTextures();
    static void ReleaseTextures();
    // The table's texture of a type; null for an empty slot or a bad type.
    static QV_Util::Texture* TypeTexture(int32_t type);

protected:
    MarkerElement(int32_t segments, int32_t type);
    // The strip's flat layout and the ground height under each sample, as
    // pairs of points: side 1 at [i], side 2 at [n + 1 + i]. False when no
    // land is loaded.
    bool LayOutStrip(Vec3* points, bool followSurface) const;
    void BuildIndices();
    // The states both kinds of element set before they draw.
    void SetDrawStates() const;
    void DrawTriangles(uint32_t fvf, const void* vertices) const;

    static constexpr int kMaxIndices = 48;
    uint16_t indices_[kMaxIndices] = {};

private:
    friend struct NewestFirstList<MarkerElement>;
    void LinkIntoList();
    void Unlink();

    Vec3 start_;
    Vec3 end_;
    int32_t segments_;
    int32_t vertexCount_;
    int32_t indexCount_;
    int32_t type_;
    TextureRef texture_;
    uint8_t alphaBlended_ = 0;
    uint8_t hidden_ = 0;
    uint8_t dirty_ = 1;
    MarkerElement* prev_ = nullptr;
    MarkerElement* next_ = nullptr;
};

// A strip of 8 segments draped over the ground.
class WorldMarkerElement : public MarkerElement {
    QV_DECLARE_CLASS(WorldMarkerElement)

public:
    static constexpr int32_t kSegments = 8;
    using Vertex = gfx::LitTexturedVertex;

    explicit WorldMarkerElement(int32_t type);
    float GetLineWidth() const override { return 1.25f; }
    float GetTargetSize() const override { return 2.5f; }
    float GetHalfWidth() const override;
    void Rebuild(int32_t argument) override;
    void Draw() override;
    void PrepareDraw() override;
    void RebuildStrip();
    const Vertex* GetVertices() const { return vertices_; }

private:
    Vertex vertices_[2 * kSegments + 2];
};

// One segment on the overlay map, in screen pixels.
class OverlayMapMarkerElement : public MarkerElement {
    QV_DECLARE_CLASS(OverlayMapMarkerElement)

public:
    using Vertex = gfx::ScreenVertex;

    explicit OverlayMapMarkerElement(int32_t type);
    float GetLineWidth() const override { return 2.5f; }
    float GetTargetSize() const override { return 10.0f; }
    float GetHalfWidth() const override;
    void Rebuild(int32_t argument) override;
    void Draw() override;
    void PrepareDraw() override;
    void RebuildStrip();
    const Vertex* GetVertices() const { return vertices_; }

private:
    Vertex vertices_[4];
};

// Draws after the world geometry and before the soldier markers.
class MarkerElementController : public Renderable, public Updateable {
public:
    MarkerElementController();
    ~MarkerElementController() override;
    void Render() override;
    int Query() override { return 0; }
    void Update(float) override {}

    // Null for a type outside 0-17; an overlay element while the overlay
    // map is shown, else a world element; no reference taken.
    static MarkerElement* CreateElement(int32_t type);
    // Told before a holder drops an element.
    static void ReleaseElement(MarkerElement*) {}
};

// Made as a battle loads its world and deleted as it unloads it; null
// otherwise, and in a windowless run.
extern MarkerElementController* TheMarkerElementController;
