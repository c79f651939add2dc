// Picking under the cursor: the drag box on the ground, box selection and
// unit clicks.
#include "shell/input_controller.h"

#include "environment/collideable.h"

InputControllerClass* TheInputController = nullptr;
soldier* HoveredUnit = nullptr;

namespace {

constexpr float kPickLength = 1000.0f;

bool Call(const std::function<bool()>& hook) { return hook && hook(); }

// The hit of HitList nearest to a point; the first of equal ones.
const HitRecord* NearestHit(const Vec3& to) {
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
}

InputControllerClass::~InputControllerClass() {
    if (TheInputController == this) TheInputController = nullptr;
}

void InputControllerClass::Update(float seconds) {
    elapsedTime += seconds;
    const InputHooks& h = TheInputHooks;
    if (h.windowsTakeInput && h.windowsTakeInput(seconds)) return;
    if (Call(h.overlayMapShown)) return;
    int screen = h.currentScreenId ? h.currentScreenId() : 0;
    if ((screen == InBattleScreenId || screen == MapScreenId) && !Call(h.pickingPaused)) PickAndSelect(seconds);
}

void InputControllerClass::CancelDragBox() {
    if (!dragFlag) return;
    if (TheInputHooks.dragBoxHide) TheInputHooks.dragBoxHide();
    dragFlag = 0;
}

void InputControllerClass::SetFocusUnit(soldier* unit) {
    focusUnit = unit;
    if (unit && TheInputHooks.resetUnitCycling) TheInputHooks.resetUnitCycling();
}

void InputControllerClass::PickAndSelect(float seconds) {
    const InputHooks& h = TheInputHooks;
    DirectInputClass* devices = TheDirectInput;
    Vec3 start, direction;
    if (!devices || !h.pickRay || !h.pickRay(devices->cursorX, devices->cursorY, start, direction)) return;
    bool leftDown = devices->IsMouseButtonDown(0);
    bool clicked = devices->CountMouseClicks(0) > 0;
    Vec3 end = start + Normalize(direction) * kPickLength;

    if (!leftDown && !dragFlag && !clicked) {
        HoveredUnit = nullptr;
    } else {
        if (leftDown || (dragFlag && Call(h.orderPlotterIdle))) {
            Collideable::FindHits(start, end, CollideLand);
            if (const HitRecord* ground = NearestHit(start)) {
                Vec3 point = {ground->x, ground->y, ground->z};
                if (!dragFlag && leftDown) dragFlag = 1;
                if (dragFlag) {
                    if (Call(h.dragBoxHidden)) {
                        if (h.dragBoxStart) h.dragBoxStart(point);
                        if (h.dragBoxShow) h.dragBoxShow();
                    }
                    if (h.dragBoxEnd) h.dragBoxEnd(point);
                    if (h.dragBoxUpdate) h.dragBoxUpdate(seconds);
                }
            }
        }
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
    int screen = h.currentScreenId ? h.currentScreenId() : 0;
    if (screen != InBattleScreenId) return;
    soldier* unit = h.unitOfModel ? h.unitOfModel(model) : nullptr;
    if (!clicked) {
        HoveredUnit = unit;
        return;
    }
    if (unit && h.isLocalSide && h.isLocalSide(unit)) {
        SetFocusUnit(unit);
        if (h.selectUnit && h.unitIndex) h.selectUnit(h.unitIndex(unit));
    }
    elapsedTime = 0;
}
