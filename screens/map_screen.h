#pragma once
// The battlefield map view of the scenario selection.
#include "screens/menu_screen.h"

class MapScreen : public MenuScreen {
public:
    static MapScreen& Get();

protected:
    void Build() override;

private:
    MapScreen();
};
