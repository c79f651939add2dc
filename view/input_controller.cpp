// Picking under the cursor: the drag box on the ground, box selection and
// unit clicks.
#include "view/input_controller.h"

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "environment/collideable.h"
#include "network/net_manager.h"
#include "presentation/drag_selection_box.h"
#include "presentation/interface_seam.h"
#include "presentation/unit_models.h"
#include "input/input.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "ui/current_screen.h"
#include "ui/interface_controller.h"
#include "view/camera.h"

// Calls to other subsystems go through these hooks by way of Through, so one that a test leaves
// set redirects picking until it is emptied again.
InputHooks TheInputHooks;
InputControllerClass* TheInputController = nullptr;

namespace {
// Only stored and handed back here: the picking below does not consult it, so the mouse goes on
// selecting while chat has the keyboard.
bool g_chat_typing = false;
}  // namespace

void TellChatTyping(bool typing) { g_chat_typing = typing; }
bool ChatTyping() { return g_chat_typing; }

namespace {

constexpr float kPickLength = 1000.0f;

// The test's hook when it set one, else the subsystem's own call.
template <class Hook, class Own, class... Args>
auto Through(const Hook& hook, Own own, Args&&... args) {
    // Exactly one of the two is called. Lvalue arguments stay references, which is how the pick
    // ray's start and direction get back to PickAndSelect.
    return hook ? hook(std::forward<Args>(args)...) : own(std::forward<Args>(args)...);
}

// Paused with the update-while-paused option off (on without options).
bool PickingPaused() {
    return TheNetManager && TheNetManager->IsPaused() && TheOptions && !TheOptions->update_while_paused;
}

bool WindowsTakeInput(float seconds) {
    return Through(TheInputHooks.windowsTakeInput, [](float s) {
        return TheInterfaceController && TheInterfaceController->HandleInput(s);
    }, seconds);
}

void HideDragBox() { Through(TheInputHooks.dragBoxHide, DragSelectionBox::Hide); }

// The drag's corners on the ground as last given to the box.
Vec3 g_box_start = {0, 0, 0};
Vec3 g_box_end = {0, 0, 0};

void SelectUnitsInBox() {
    Through(TheInputHooks.selectUnitsInBox, [] {
        // An empty box makes no SelectUnits call, so dragging over bare ground sends no selection
        // to the interface.
        QV_AI::SelectList selection;
        if (TheScenario) TheScenario->select_units_in_box(g_box_start, g_box_end, selection, 1);
        if (selection.GetCount() > 0) BattleInterface().SelectUnits(selection);
    });
}

void ResetUnitCycling() {
    Through(TheInputHooks.resetUnitCycling, [] {
        if (TheScenario) TheScenario->reset_unit_cycling();
    });
}

// The hit of HitList nearest to a point; the first of equal ones.
const HitRecord* NearestHit(const Vec3& to) {
    // Compares squared distances, which order the same as distances and save the root. With
    // squares 9, 4, 4 the second record wins, as the strict test keeps the earlier of equals. The
    // result points into HitList, so use it before the next FindHits; it is null when the list is
    // empty.
    const HitRecord* best = nullptr;
    float bestSq = 0;
    for (int i = 0; i < HitList.count; ++i) {
        const HitRecord& h = HitList.records[i];
        Vec3 d = Vec3{h.x, h.y, h.z} - to;
        float sq = Dot(d, d);
        if (!best || sq < bestSq) best = &h, bestSq = sq;
    }
    return best;
}

}  // namespace

InputControllerClass::InputControllerClass(InputClass* input)
    : Updateable(-5000, "InputController"), input_(input) {
    TheInputController = this;
    FocusedUnit = nullptr;
}

InputControllerClass::~InputControllerClass() {
    // A controller that a later one has replaced must not clear the globals, which by then belong
    // to its successor.
    if (TheInputController != this) return;
    TheInputController = nullptr;
    FocusedUnit = nullptr;
}

uint8_t ShellDebugFlag = 0;

void InputControllerClass::Update(float seconds) {
    elapsedTime += seconds;
    // Each press of F12 in debug mode makes every point own territory, or
    // stops it.
    if (ShellDebugFlag && input_ && input_->Keyboard() && input_->Keyboard()->WasPressed(input::key::F12))
        QAI::DebugTerritorySwitch ^= 1;
    // The windows must be offered the input before any picking, and this call is what offers it. A
    // drag in progress keeps its dragFlag through the early returns, so its release is dealt with
    // on the next tick that reaches PickAndSelect.
    if (WindowsTakeInput(seconds)) return;
    if (Through(TheInputHooks.overlayMapShown, OverlayMapShown)) return;
    int screen = CurrentScreenId;
    if ((screen == InBattleScreenId || screen == MapScreenId) && !PickingPaused()) PickAndSelect(seconds);
}

void InputControllerClass::CancelDragBox() {
    // Clearing the flag without calling SelectUnitsInBox drops the drag with nothing selected.
    if (!dragFlag) return;
    HideDragBox();
    dragFlag = 0;
}

void InputControllerClass::SetFocusUnit(soldier* unit) {
    FocusedUnit = unit;
    // Dropping the focus with null leaves the cycling where it was.
    if (unit) ResetUnitCycling();
}

void InputControllerClass::PickAndSelect(float seconds) {
    const InputHooks& h = TheInputHooks;
    DirectInputClass* devices = TheDirectInput;
    Vec3 start, direction;
    if (!devices || !Through(h.pickRay, CameraPickRay, devices->cursorX, devices->cursorY, start, direction)) return;
    bool leftDown = devices->IsMouseButtonDown(0);
    bool clicked = devices->CountMouseClicks(0) > 0;
    Vec3 end = start + Normalize(direction) * kPickLength;

    if (!leftDown && !dragFlag && !clicked) {
        HoveredUnit = nullptr;
    } else {
        bool plotterIdle = BattleInterface().PlotterIdle();
        // While the button is held the ground is always traced. On the release tick it is traced
        // once more only if the plotter is idle; otherwise the box keeps its last end corner.
        if (leftDown || (dragFlag && plotterIdle)) {
            Collideable::FindHits(start, end, CollideLand);
            // Where the ray meets no land, no drag starts, and one under way keeps its corners.
            if (const HitRecord* ground = NearestHit(start)) {
                Vec3 point = {ground->x, ground->y, ground->z};
                if (!dragFlag && leftDown) dragFlag = 1;
                if (dragFlag) {
                    // A hidden box marks the first tick of a drag: the start corner is fixed then,
                    // and later ticks move only the end corner.
                    if (Through(h.dragBoxHidden, DragSelectionBox::IsHidden)) {
                        g_box_start = point;
                        Through(h.dragBoxStart, DragSelectionBox::SetStartCorner, point);
                        Through(h.dragBoxShow, DragSelectionBox::Show);
                    }
                    g_box_end = point;
                    Through(h.dragBoxEnd, DragSelectionBox::SetEndCorner, point);
                    Through(h.dragBoxUpdate, DragSelectionBox::Update, seconds);
                }
            }
        }
        // Runs after the end corner was updated, so the selection uses the release point when
        // there is one.
        if (dragFlag && !leftDown) {
            HideDragBox();
            SelectUnitsInBox();
            dragFlag = 0;
        }
    }
    // Of several models under the cursor the one farthest from the camera
    // is taken: the hit nearest to the far end of the ray.
    BuildUnitModels();
    Collideable::FindHits(start, end, CollideClump);
    // Measured from the far end, a model 300 along the ray is 700 away and one at 100 is 900 away,
    // so the one at 300 is taken.
    const HitRecord* unit = NearestHit(end);
    if (unit && unit->owner->kind == CollideClump) ClickUnit(unit->owner, clicked);
}

void InputControllerClass::ClickUnit(Collideable* model, bool clicked) {
    const InputHooks& h = TheInputHooks;
    // The map screen gets the drag box but neither hovering nor unit clicks.
    if (CurrentScreenId != InBattleScreenId) return;
    soldier* unit = Through(h.unitOfModel, UnitOfModel, model);
    if (!clicked) {
        HoveredUnit = unit;
        return;
    }
    // A click on another side's unit, or on a model that yields no unit, changes neither focus nor
    // selection but still restarts elapsedTime below.
    if (unit && Through(h.unitSide, [](soldier* u) { return u->side; }, unit) ==
                    QAI::CPlayerManager::GetLocalSide()) {
        SetFocusUnit(unit);
        Through(h.selectUnit, [](int index) { BattleInterface().SelectUnit(index); },
                Through(h.unitIndex, [](soldier* u) { return u->index; }, unit));
    }
    elapsedTime = 0;
}
