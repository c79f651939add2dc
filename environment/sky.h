#pragma once
// SkyClass: the sky dome drawn first of all, with its background, cloud and
// horizon textures.
#include "environment/render_list.h"
#include "environment/update_list.h"

class SkyClass : public Renderable, public Updateable {
public:
    SkyClass();
    void Render() override;
    int Query() override { return -1; }
    void Update(float seconds) override;
    void SetBackgroundTexture(const char* name);
    void SetCloudTexture(const char* name);
    void SetHorizonTexture(const char* name);
};
