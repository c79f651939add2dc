#pragma once
// The world skirt: four ground models laid on the centre of the land,
// around the battlefield. Each battle has one (TheSkirt, null between
// battles); the console's "skirt" hides and shows it.
#include <cstdint>
#include <optional>
#include <vector>

#include "environment/render_list.h"
#include "gfx/device.h"

struct StaticMesh;
namespace QV_Util { class Texture; }

class SkirtClass : public Renderable {
public:
    static constexpr int kSlots = 4;

    SkirtClass();
    ~SkirtClass() override;
    // Draws every filled slot unless hidden, only where the land may not
    // cover the screen.
    void Render() override;
    int Query() override { return 0; }

    bool IsHidden() const { return hidden_ != 0; }
    void Hide();
    void Show() { hidden_ = 0; }

    const StaticMesh* Mesh(int slot) const { return slot >= 0 && slot < kSlots ? meshes_[slot] : nullptr; }
    QV_Util::Texture* Texture(int slot) const { return slot >= 0 && slot < kSlots ? textures_[slot] : nullptr; }

    // A mesh's triangles in pieces of the land around, each with the sphere
    // that bounds it: the pieces wholly out of view are left out of its
    // draws, the rest kept in their order.
    struct Pieces {
        std::vector<gfx::Sphere> spheres;
        std::vector<std::vector<uint16_t>> pieceOfTriangle;  // a list per material
    };
    static Pieces CutIntoPieces(const StaticMesh& mesh);
    // The mesh's triangles in view, a list per material, in their order.
    static void TrianglesInView(gfx::Device& device, const StaticMesh& mesh, const Pieces& pieces,
                                std::vector<std::vector<uint16_t>>& out);

    // The two ground models (slots 0 and 1) laid flat about the land's
    // centre: the half-size of the square their hole lies in and of the
    // square within their outer rim, and their lowest height; none without
    // both or without a hole.
    struct Ground {
        float inner = 0, outer = 0, floor = 0;
    };
    static std::optional<Ground> MeasureGround(const StaticMesh* far, const StaticMesh* near);
    const std::optional<Ground>& GroundMeasured() const { return ground_; }

private:
    void DrawInView(gfx::Device& device, int slot);
    std::optional<Ground> ground_;

    StaticMesh* meshes_[kSlots] = {};
    Pieces pieces_[kSlots];
    std::vector<std::vector<uint16_t>> inView_;
    QV_Util::Texture* textures_[kSlots] = {};  // one reference each
    uint8_t hidden_ = 0;
};
extern SkirtClass* TheSkirt;
