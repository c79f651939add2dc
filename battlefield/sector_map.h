#pragma once
// The sector danger grid as the tick sees it.

class sector_map {
public:
    // Danger values fade with game time.
    void decay();
    // Every sector a unit stands in takes or contests its owner.
    void update_all_owners();
};

// Null while no battle runs.
extern sector_map* TheSectorMap;
