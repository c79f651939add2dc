// Picking under the cursor: the drag box on the ground, box selection and
// unit clicks.
#include "shell/input_controller.h"

#include "ai/player_manager.h"
#include "battle/options.h"
#include "battleui/order_plotting.h"
#include "environment/collideable.h"
#include "kit/camera.h"
#include "network/net_manager.h"
#include "screens/lobby.h"
#include "shell/services.h"

// Turns the cursor and the left button into hovering, clicking and box selection. Each update
// offers the input to the windows first, then casts a ray under the cursor: one search finds
// ground for the drag box, a second finds models for units. The drag lives in dragFlag across
// updates, from the first ground hit with the button down until release or CancelDragBox. Most
// effects go out through the optional hooks in TheInputHooks, so each is tested before it is
// called.
InputControllerClass* TheInputController = nullptr;
soldier* HoveredUnit = nullptr;

namespace {

constexpr float kPickLength = 1000.0f;

// An empty hook counts as the answer false.
bool Call(const std::function<bool()>& hook) { return hook && hook(); }

// Paused with the update-while-paused option off (on without options).
bool PickingPaused() {
    return TheNetManager && TheNetManager->IsPaused() && TheOptions && !TheOptions->update_while_paused;
}

bool PickRay(int x, int y, Vec3& start, Vec3& direction) {
    if (TheInputHooks.pickRay) return TheInputHooks.pickRay(x, y, start, direction);
    kit::Camera* camera = shell_services::KitCamera();
    if (!camera) return false;
    kit::Line line = camera->PixelRay(static_cast<float>(x), static_cast<float>(y));
    start = {line.start.x, line.start.y, line.start.z};
    // Not of unit length; its size depends on where the camera's ray ends, so the caller
    // normalizes it.
    direction = Vec3{line.end.x, line.end.y, line.end.z} - start;
    return true;
}

// The hit of HitList nearest to a point; the first of equal ones.
const HitRecord* NearestHit(const Vec3& to) {
    const HitRecord* best = nullptr;
    float bestSq = 0;
    for (int i = 0; i < HitList.count; ++i) {
        const HitRecord& h = HitList.records[i];
        Vec3 d = Vec3{h.x, h.y, h.z} - to;
        // Squared distances rank hits the same way as distances, so no root is needed.
        float sq = Dot(d, d);
        if (!best || sq < bestSq) best = &h, bestSq = sq;
    }
    return best;
}

}  // namespace

InputControllerClass::InputControllerClass(InputClass* input)
    : Updateable(-5000, "InputController"), input_(input) {
    TheInputController = this;
}

InputControllerClass::~InputControllerClass() {
    // A newer controller may have taken the global over, and then it must stay.
    if (TheInputController == this) TheInputController = nullptr;
}

void InputControllerClass::Update(float seconds) {
    // Counted before the early returns, so time passes even while a window takes the input.
    elapsedTime += seconds;
    const InputHooks& h = TheInputHooks;
    if (h.windowsTakeInput && h.windowsTakeInput(seconds)) return;
    if (Call(h.overlayMapShown)) return;
    int screen = CurrentScreenId;
    if ((screen == InBattleScreenId || screen == MapScreenId) && !PickingPaused()) PickAndSelect(seconds);
}

void InputControllerClass::CancelDragBox() {
    // Ends the drag without selecting, unlike a release of the button. A call with no drag running
    // changes nothing.
    if (!dragFlag) return;
    if (TheInputHooks.dragBoxHide) TheInputHooks.dragBoxHide();
    dragFlag = 0;
}

void InputControllerClass::SetFocusUnit(soldier* unit) {
    focusUnit = unit;
    // Clearing the focus with null leaves the unit cycling as it was.
    if (unit && TheInputHooks.resetUnitCycling) TheInputHooks.resetUnitCycling();
}

void InputControllerClass::PickAndSelect(float seconds) {
    const InputHooks& h = TheInputHooks;
    DirectInputClass* devices = TheDirectInput;
    Vec3 start, direction;
    if (!devices || !PickRay(devices->cursorX, devices->cursorY, start, direction)) return;
    bool leftDown = devices->IsMouseButtonDown(0);
    bool clicked = devices->CountMouseClicks(0) > 0;
    // Normalizing first makes the ray reach exactly kPickLength from its start.
    Vec3 end = start + Normalize(direction) * kPickLength;

    if (!leftDown && !dragFlag && !clicked) {
        // Cleared first; the model search below sets it again if the cursor is still on a unit.
        HoveredUnit = nullptr;
    } else {
        bool plotterIdle = TheOrderPlottingController && !Call(h.orderPlotting);
        // After the button is up, the box gets one last end point, but only if order plotting
        // exists and is idle.
        if (leftDown || (dragFlag && plotterIdle)) {
            Collideable::FindHits(start, end, CollideLand);
            // The ground hit nearest the camera is the visible one. With no hit the box keeps its
            // last corner, and no new drag begins.
            if (const HitRecord* ground = NearestHit(start)) {
                Vec3 point = {ground->x, ground->y, ground->z};
                if (!dragFlag && leftDown) dragFlag = 1;
                if (dragFlag) {
                    // A hidden box marks the first tick of a drag: its start is fixed there, and
                    // later ticks move only the end.
                    if (Call(h.dragBoxHidden)) {
                        if (h.dragBoxStart) h.dragBoxStart(point);
                        if (h.dragBoxShow) h.dragBoxShow();
                    }
                    if (h.dragBoxEnd) h.dragBoxEnd(point);
                    if (h.dragBoxUpdate) h.dragBoxUpdate(seconds);
                }
            }
        }
        // Checked outside the ground search, so a release over no ground still selects and ends
        // the drag.
        if (dragFlag && !leftDown) {
            if (h.dragBoxHide) h.dragBoxHide();
            if (h.selectUnitsInBox) h.selectUnitsInBox();
            dragFlag = 0;
        }
    }
    // Of several models under the cursor the one farthest from the camera
    // is taken: the hit nearest to the far end of the ray.
    Collideable::FindHits(start, end, CollideClump);
    const HitRecord* unit = NearestHit(end);
    if (unit && unit->owner->kind == CollideClump) ClickUnit(unit->owner, clicked);
}

void InputControllerClass::ClickUnit(Collideable* model, bool clicked) {
    const InputHooks& h = TheInputHooks;
    if (CurrentScreenId != InBattleScreenId) return;
    soldier* unit = h.unitOfModel ? h.unitOfModel(model) : nullptr;
    if (!clicked) {
        // A model that belongs to no unit yields null and so clears the hover.
        HoveredUnit = unit;
        return;
    }
    // Only units of the local side take focus and selection.
    if (unit && h.unitSide && h.unitSide(unit) == QAI::CPlayerManager::GetLocalSide()) {
        SetFocusUnit(unit);
        if (h.selectUnit && h.unitIndex) h.selectUnit(h.unitIndex(unit));
    }
    // A battle click on any model restarts the time, even when it selected nothing.
    elapsedTime = 0;
}
