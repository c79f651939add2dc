#pragma once
// The game's input: the input device with the global hot keys on top,
// brightness everywhere, and in battle the Space-held flag, the near-tree
// clip switch and Shift+J for the orders menu; the held right button looks
// around while the camera takes input.
#include "services/direct_input.h"

class GameInput : public DirectInputClass {
protected:
    bool MouseLooks() const override;
    void HandleHotKeys(float seconds) override;

private:
    float sinceOrdersMenuKey_ = 1.0f;  // seconds since Shift+J last counted
};
