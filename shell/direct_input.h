#pragma once
// DirectInputClass: the keyboard, mouse and joystick, read once per tick as
// the first entry of the update list (-6000). It keeps the raw key-state
// array and the cursor that screens and the camera read directly, feeds key
// and button edges and typed characters into the input tables (TheInput),
// measures the mouse motion for mouse look, and runs the global hot keys:
// brightness everywhere, and in battle the Space-held flag, the near-tree
// clip switch and Shift+J for the orders menu.
#include <cstdint>
#include <functional>
#include <memory>

#include "environment/geometry.h"
#include "environment/static_models.h"
#include "input/input.h"
#include "services/input_tables.h"

class soldier;
class Collideable;

// Where tests stand in for what input reads and calls of other subsystems,
// one hook each. An empty hook calls the subsystem itself (most of which
// are stand-ins still); the game leaves every hook empty.
struct InputHooks {
    std::function<bool()> chatTyping;                    // ChatPanel::IsTyping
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
    std::function<void()> selectUnitsInBox;              // scenario::select_units_in_box, InGamePanel::SelectUnits
    std::function<soldier*(Collideable*)> unitOfModel;   // UnitOfModel
    std::function<int(soldier*)> unitSide;               // soldier::side
    std::function<int(soldier*)> unitIndex;              // soldier::index
    std::function<void(int)> selectUnit;                 // InGamePanel::SelectUnit
    std::function<void()> resetUnitCycling;              // scenario::reset_unit_cycling
};
extern InputHooks TheInputHooks;

// Screen ids the input acts on.
constexpr int InBattleScreenId = 13;
constexpr int MapScreenId = 10;

class DirectInputClass : public Updateable {
public:
    DirectInputClass();  // becomes TheDirectInput
    ~DirectInputClass() override;

    // Opens the devices of the given window (0: any). False when any device
    // failed; the program runs on without it.
    bool Initialize(uint32_t windowId = 0);
    void Update(float seconds) override;

    // Button n (0 left, 1 right, 2 middle, 3-7 extra) held at the last poll.
    bool IsMouseButtonDown(int button) const;
    // Presses of button n among this poll's buffered events.
    int CountMouseClicks(int button) const;

    // Read directly by screens and the camera.
    uint8_t keyState[256] = {};
    int32_t cursorX = 0, cursorY = 0;  // client pixels after each poll
    float mouseMotionX = 0, mouseMotionY = 0;
    bool shiftDown = false;
    uint8_t unshiftedChars[256] = {};
    uint8_t shiftedChars[256] = {};

private:
    enum { Keyboard, Mouse, Joystick };

    void EnumInputDevice(const input::DeviceInstance& instance);
    bool InitKeyboard();
    bool InitMouse();
    bool InitJoystick();
    bool InitBufferedDevice(int slot, std::string_view failure);
    void PollMouse();
    void ProcessMouseEvents();
    void UpdateMouseMotion();
    void PollKeyboard();
    void ProcessKeyEvents();
    void HandleHotKeys(float seconds);
    bool PressedNow(uint8_t key, bool mayAct);
    void BuildCharacterTables();

    std::unique_ptr<input::System> system_;
    std::unique_ptr<input::Device> devices_[3];
    input::DeviceInstance instances_[3];
    bool found_[3] = {false, false, false};
    input::MouseState mouseState_ = {};
    input::Rect windowRect_ = {0, 0, 0, 0};
    int32_t previousX_ = 0, previousY_ = 0;   // screen pixels, for mouse look
    int32_t rightPressX_ = 0, rightPressY_ = 0;  // screen pixels
    input::BufferedEvent mouseEvents_[input::MaxBufferedEvents];
    int mouseEventCount_ = 0;
    input::BufferedEvent keyEvents_[input::MaxBufferedEvents];
    int keyEventCount_ = 0;
    uint8_t hotKeyDown_[256] = {};  // latch: the key was seen down
    float sinceOrdersMenuKey_ = 1.0f;  // seconds since Shift+J last counted
};

extern DirectInputClass* TheDirectInput;

// Hot-key globals: Space held on the battlefield; L toggles the near-tree
// clip distance (NearTreeClipDistanceSq, 100 / 5625) kept with the bands.
extern uint8_t SpaceHeldFlag;
