#pragma once
// What the battle's drawing asks of the in-battle interface above it:
// whether the order plotting stands idle (the current orders and the
// selection rings are shown only then) and where a world point shows on the
// overlay map. The shell's seam forwards to the order plotting and the
// overlay map; a test may leave the do-nothing default in place, where no
// order plotting exists and a point stays where it is.
#include "environment/geometry.h"

class InterfaceSeam {
public:
    virtual ~InterfaceSeam() = default;

    virtual bool PlotterIdle() { return false; }
    // The world point's x becomes its screen x on the overlay map and its z
    // its screen y.
    virtual void OverlayMapPoint(Vec3& /*point*/) {}
};

// Null puts the do-nothing default back.
void SetInterfaceSeam(InterfaceSeam* seam);
InterfaceSeam& BattleInterface();
