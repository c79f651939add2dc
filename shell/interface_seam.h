#pragma once
// The in-battle interface's seam in the game: the order plotting's state
// and life, the overlay map's world-to-screen mapping and the HUD panel's
// selection.
#include "presentation/interface_seam.h"

class GameInterfaceSeam : public InterfaceSeam {
public:
    bool PlotterIdle() override;
    void OverlayMapPoint(Vec3& point) override;
    void SelectUnit(int32_t unitIndex) override;
    void SelectUnits(const QV_AI::SelectList& groups) override;
    void MakeWorldObjects() override;
    void DeleteWorldObjects() override;
};
extern GameInterfaceSeam TheGameInterfaceSeam;
