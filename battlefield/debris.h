#pragma once
// Debris thrown out of explosions.

class DebrisClass {
public:
    static void Update();
};

// The battle's debris; null while no battle runs.
extern DebrisClass* TheDebris;
