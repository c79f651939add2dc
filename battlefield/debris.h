#pragma once
// Debris thrown out of explosions.

class DebrisClass {
public:
    static void Update();
};
