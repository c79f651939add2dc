#pragma once
// The strategic map, between the scenario selection and the task forces.
#include "screens/menu_screen.h"

class StrategicScreen : public MenuScreen {
public:
    static StrategicScreen& Get();

protected:
    void Build() override;

private:
    StrategicScreen();
};
