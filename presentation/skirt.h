#pragma once
// The world skirt: ground models around the battlefield. Nothing builds
// one, so TheSkirt stays null; the console's "skirt" acts only on one.
#include <cstdint>

class SkirtClass {
public:
    bool IsHidden() const { return hidden_ != 0; }
    void Hide() { hidden_ = 1; }
    void Show() { hidden_ = 0; }

private:
    uint8_t hidden_ = 0;
};
extern SkirtClass* TheSkirt;
