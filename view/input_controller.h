#pragma once
// InputControllerClass: acts on the tick's input (update priority -5000,
// after the devices, before the tables are cleared). The window stack gets
// the input first; when no window takes it and the battlefield or the map is
// up, a pick ray under the cursor drives the drag-selection box on the
// ground, box selection, and clicking or hovering over units. The in-battle
// interface above is asked to select (its HUD panel keeps the selection) and
// tells this floor when its chat entry takes the keyboard.
#include <cstdint>
#include <functional>

#include "environment/geometry.h"
#include "presentation/unit_focus.h"
#include "services/direct_input.h"
#include "services/input_tables.h"

class soldier;
class Collideable;

// What input reads and calls of other subsystems, one hook each, so that a
// test can watch or steer it. An empty hook calls the subsystem itself; the
// game leaves every hook empty.
struct InputHooks {
    std::function<float()> displayBrightness;            // DisplayBrightness
    std::function<void(float)> setDisplayGamma;          // SetDisplayGamma
    std::function<bool(float)> windowsTakeInput;         // InterfaceControllerClass::HandleInput
    std::function<bool()> overlayMapShown;               // OverlayMapShown
    std::function<bool(int, int, Vec3&, Vec3&)> pickRay; // CameraPickRay (start, direction)
    std::function<bool()> dragBoxHidden;                 // DragSelectionBox
    std::function<void()> dragBoxShow;
    std::function<void()> dragBoxHide;
    std::function<void(const Vec3&)> dragBoxStart;
    std::function<void(const Vec3&)> dragBoxEnd;
    std::function<void(float)> dragBoxUpdate;
    std::function<void()> selectUnitsInBox;              // scenario::select_units_in_box, InterfaceSeam::SelectUnits
    std::function<soldier*(Collideable*)> unitOfModel;   // UnitOfModel
    std::function<int(soldier*)> unitSide;               // soldier::side
    std::function<int(soldier*)> unitIndex;              // soldier::index
    std::function<void(int)> selectUnit;                 // InterfaceSeam::SelectUnit
    std::function<void()> resetUnitCycling;              // scenario::reset_unit_cycling
};
extern InputHooks TheInputHooks;

class InputControllerClass : public Updateable {
public:
    explicit InputControllerClass(InputClass* input);  // becomes TheInputController
    ~InputControllerClass() override;

    void Update(float seconds) override;
    // Hides the drag box and ends the drag (order plotting starts).
    void CancelDragBox();
    void SetFocusUnit(soldier* unit);
    InputClass* Input() const { return input_; }

    // The drag state; the focus unit is the presentation's (FocusedUnit).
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

// The chat panel tells whenever its entry starts or stops taking the
// keyboard; meanwhile the camera's keys and the shell's hot keys are left
// alone.
void TellChatTyping(bool typing);
bool ChatTyping();
