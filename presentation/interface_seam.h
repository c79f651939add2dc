#pragma once
// What the battle's drawing and the view (camera, input controller, world
// load) ask of the in-battle interface above them: whether the order
// plotting stands idle (the current orders and the selection rings are
// shown only then, and no drag box starts while it plots), where a world
// point shows on the overlay map, the selection, which only the HUD panel
// changes, and the interface's objects that live with a loaded world. The
// shell's seam forwards to the interface; a test may leave the do-nothing
// default in place, where no order plotting exists, a point stays where it
// is and nothing gets selected.
#include <cstdint>

#include "environment/geometry.h"

namespace QV_AI { class SelectList; }

class InterfaceSeam {
public:
    virtual ~InterfaceSeam() = default;

    virtual bool PlotterIdle() { return false; }
    // The world point's x becomes its screen x on the overlay map and its z
    // its screen y.
    virtual void OverlayMapPoint(Vec3& /*point*/) {}
    // The group of a unit (a unit click, the camera's group keys), or the
    // groups of a finished drag box.
    virtual void SelectUnit(int32_t /*unitIndex*/) {}
    virtual void SelectUnits(const QV_AI::SelectList& /*groups*/) {}
    // The order plotting, made by the world load after the markers and
    // deleted by the unload before them.
    virtual void MakeWorldObjects() {}
    virtual void DeleteWorldObjects() {}
};

// Null puts the do-nothing default back.
void SetInterfaceSeam(InterfaceSeam* seam);
InterfaceSeam& BattleInterface();
