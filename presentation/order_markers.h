#pragma once
// The current orders of the selected groups, drawn every frame while a
// world is loaded.
#include "environment/render_list.h"
#include "environment/update_list.h"

class OrderMarkersClass : public Renderable, public Updateable {
public:
    OrderMarkersClass();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};

// Created by LoadWorld, deleted by UnloadWorld; null otherwise.
extern OrderMarkersClass* TheOrderMarkers;
