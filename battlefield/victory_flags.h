#pragma once
// The flags planted on a battle's victory locations.

class VictoryFlagsClass {
public:
    // Follows who owns each location, as seen by the local side.
    static void Update(int localSide);
};
