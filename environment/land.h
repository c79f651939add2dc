#pragma once
// LandSystemClass: the land tiles of the loaded world.
#include "environment/render_list.h"
#include "environment/update_list.h"

class LandSystemClass : public Renderable, public Updateable {
public:
    LandSystemClass();
    void Render() override;
    int Query() override { return -1; }
    void Update(float seconds) override;
    // Frees the tiles (per battle).
    void Clear();
};
