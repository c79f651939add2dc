#pragma once
// The markers drawn on soldiers, alive while a world is loaded.
#include "environment/render_list.h"
#include "environment/update_list.h"

class SoldierDataGraphicsController : public Renderable, public Updateable {
public:
    SoldierDataGraphicsController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
    // Releases the marker elements collected for the frame; called after
    // every element pass.
    static void ReleaseFrameElements();
};

// Created by LoadWorld, deleted by UnloadWorld; null otherwise.
extern SoldierDataGraphicsController* TheSoldierDataGraphicsController;
