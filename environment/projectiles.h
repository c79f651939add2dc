#pragma once
// ProjectileController: thrown grenades and other rounds drawn in flight.
#include "environment/render_list.h"
#include "environment/update_list.h"

class ProjectileController : public Renderable, public Updateable {
public:
    ProjectileController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
    // Every projectile stops (per battle).
    void StopAll();
};
