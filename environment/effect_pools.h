#pragma once
// The billboard effect pools: grenade explosions and dirt kick-ups.
#include "environment/render_list.h"
#include "environment/update_list.h"

class GrenadeExplosionController : public Renderable, public Updateable {
public:
    GrenadeExplosionController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};

class DirtKickupController : public Renderable, public Updateable {
public:
    DirtKickupController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
    // Every kick-up stops (per battle).
    void StopAll();
};
