#pragma once
// The order plotting controller as the frame-rate line and the input
// controller read it.
#include "environment/render_list.h"
#include "environment/update_list.h"

class OrderPlottingController : public Renderable, public Updateable {
public:
    OrderPlottingController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;

    // The cursor reading kept while the frame-rate display is on.
    float cursor_height = 0.0f;
    int cursor_element = 0;      // terrain element under the cursor
    int cursor_building_id = 0;  // second byte of the grid cell

    // True while an order is being placed (the drag box then stays idle).
    bool IsPlotting() const;
};

// Created by LoadWorld, deleted by UnloadWorld; null otherwise.
extern OrderPlottingController* TheOrderPlottingController;
