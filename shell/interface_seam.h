#pragma once
// The in-battle interface's seam in the game: the order plotting's state
// and the overlay map's world-to-screen mapping.
#include "presentation/interface_seam.h"

class GameInterfaceSeam : public InterfaceSeam {
public:
    bool PlotterIdle() override;
    void OverlayMapPoint(Vec3& point) override;
};
extern GameInterfaceSeam TheGameInterfaceSeam;
