#pragma once
// The order plotting controller as the frame-rate line reads it.

class OrderPlottingController {
public:
    // The cursor reading kept while the frame-rate display is on.
    float cursor_height = 0.0f;
    int cursor_element = 0;      // terrain element under the cursor
    int cursor_building_id = 0;  // second byte of the grid cell
};

// Created by LoadWorld, deleted by UnloadWorld; null otherwise.
extern OrderPlottingController* TheOrderPlottingController;
