#pragma once
// InputControllerClass: acts on the tick's input (update priority -5000,
// after the devices, before the tables are cleared). The window stack gets
// the input first; when no window takes it and the battlefield or the map is
// up, a pick ray under the cursor drives the drag-selection box on the
// ground, box selection, and clicking or hovering over units.
#include <cstdint>

#include "shell/direct_input.h"
#include "services/input_tables.h"

class soldier;
class Collideable;

class InputControllerClass : public Updateable {
public:
    explicit InputControllerClass(InputClass* input);  // becomes TheInputController
    ~InputControllerClass() override;

    void Update(float seconds) override;
    // Hides the drag box and ends the drag (order plotting starts).
    void CancelDragBox();
    void SetFocusUnit(soldier* unit);
    InputClass* Input() const { return input_; }

    // Read directly by the in-battle panel, the camera and order plotting.
    soldier* focusUnit = nullptr;
    uint8_t dragFlag = 0;
    float elapsedTime = 0;

private:
    void PickAndSelect(float seconds);
    void ClickUnit(Collideable* model, bool clicked);

    InputClass* input_;
};

extern InputControllerClass* TheInputController;
// The shell's debug flag: while it is set, F12 toggles the debug territory
// switch (QAI::DebugTerritorySwitch). Nothing in the game sets it; tests do.
extern uint8_t ShellDebugFlag;
// The unit under the cursor on the battlefield, null when none.
extern soldier* HoveredUnit;
