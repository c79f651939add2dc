#pragma once
// The flags planted on a battle's victory locations.

class VictoryFlagsClass {
public:
    // Follows who owns each location, as seen by the local side.
    static void Update(int localSide);
    // Copies the current battle's victory locations into the flag slots.
    void ReadLocations();
    // A flag model at each victory location, at battle start.
    void Place();
};

// The battle's flags; null while no battle runs.
extern VictoryFlagsClass* TheVictoryFlags;
