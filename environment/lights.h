#pragma once
// LightSystemClass: the world's lights, read from the world file and set on
// the device around direct drawing.
#include "environment/update_list.h"

namespace world { class Source; }

class LightSystemClass : public Updateable {
public:
    LightSystemClass();
    void Update(float seconds) override;
    // Lighting on, the ambient colour and the enabled lights on the device.
    void Apply();
    // The ambient colour Apply changed.
    void Restore();
    // Reads the lights chunk's payload; false when the file ends inside it.
    bool Read(world::Source& file);
    // Drops the world's lights (per battle).
    void Unload();
};
