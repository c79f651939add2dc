#pragma once
// TracerControllerClass: the tracer rounds drawn as streaks.
#include "environment/render_list.h"
#include "environment/update_list.h"

class TracerControllerClass : public Renderable, public Updateable {
public:
    TracerControllerClass();
    void Render() override;
    int Query() override;
    void Update(float seconds) override;
    // Every tracer stops (per battle).
    void StopAll();
};
