#pragma once
// LineClass and PLineClass: the batched 3D lines and polylines.
#include "environment/render_list.h"
#include "environment/update_list.h"

class LineClass : public Renderable, public Updateable {
public:
    LineClass();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};

class PLineClass : public Renderable, public Updateable {
public:
    PLineClass();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};
