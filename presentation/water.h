#pragma once
// The battlefield's animated water.
#include "environment/render_list.h"
#include "environment/update_list.h"

// Made first by LoadWorld (the world reader hands it the water models) and
// deleted by UnloadWorld.
class WaterAnimClass : public Renderable, public Updateable {
public:
    WaterAnimClass();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};
extern WaterAnimClass* TheWaterAnim;
// The height of the world's water, set by the water models; the camera's
// ground over water cells.
extern float WaterLevel;

// Takes a static object of the world file whose model is water (name
// without its folder prefix, position, heading in radians): true when it
// is one and the water keeps it; false leaves it to the static scenery.
bool AddWaterModel(const char* name, float x, float y, float z, float heading);
// The water animation's frame number (100 at start) and frame divider (2 at
// start); the console sets them.
extern int WaterFrameNumber;
extern int WaterFrameDivider;
