#pragma once
// The world skirt: four ground models laid on the centre of the land,
// around the battlefield. Each battle has one (TheSkirt, null between
// battles); the console's "skirt" hides and shows it.
#include <cstdint>

#include "environment/render_list.h"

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
    void Hide() { hidden_ = 1; }
    void Show() { hidden_ = 0; }

    const StaticMesh* Mesh(int slot) const { return slot >= 0 && slot < kSlots ? meshes_[slot] : nullptr; }
    QV_Util::Texture* Texture(int slot) const { return slot >= 0 && slot < kSlots ? textures_[slot] : nullptr; }

private:
    StaticMesh* meshes_[kSlots] = {};
    QV_Util::Texture* textures_[kSlots] = {};  // one reference each
    uint8_t hidden_ = 0;
};
extern SkirtClass* TheSkirt;
