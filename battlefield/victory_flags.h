#pragma once
// The flags planted on a battle's victory locations. Each flag follows who
// owns its location's sector, tells both sides when it changes hands, and
// shows the local side its own flag there or the neutral one.
//
// The battle makes one flag set when it is created (TheVictoryFlags), copies
// the locations in while its forces are built, places the flags when it
// starts and updates them once a tick.
#include <cstdint>

#include "environment/clump.h"

namespace kit {
class AnimHierarchy;
class Animation;
}  // namespace kit

// Battle events the flags post for a side.
constexpr int32_t kEventLocationCaptured = 2;
constexpr int32_t kEventLocationLost = 3;

// What the flags need of the running battle, which both machines share:
// the current battle's locations (the campaign's), the movement grid's
// marks, the running flag and the battle's events. The battle sets it when
// it is made and clears it when it goes; without one there are no
// locations, the battle never runs and nothing is posted or marked.
class VictoryFlagsBattle {
public:
    struct Location {
        int32_t x = 0, z = 0;  // sector units
        int32_t value = 0;
    };
    virtual ~VictoryFlagsBattle() = default;
    virtual bool CampaignCurrent() = 0;
    virtual int32_t LocationCount() = 0;
    virtual Location GetLocation(int32_t i) = 0;
    // Adds the flags to the movement-grid cell at column x, row z.
    virtual void MarkCell(int32_t x, int32_t z, uint8_t flags) = 0;
    virtual bool BattleRunning() = 0;
    virtual void PostBattleEvent(int32_t type, int32_t side) = 0;
};
void SetVictoryFlagsBattle(VictoryFlagsBattle* battle);

class VictoryFlagsClass {
public:
    static constexpr int MaxFlags = 40;
    static constexpr int NoOwner = 2;

    struct Flag {
        Vec3 location = {0, 0, 0};
        int32_t value = -1;
        int32_t owner = -1;
        int32_t shown_owner = -1;
        ClumpWrapperClass model;
        float heading = 0;
        kit::Animation* animation = nullptr;     // the model's, while it holds one
        kit::AnimHierarchy* hierarchy = nullptr;
        int32_t sector = -1;
    };

    // Every slot's heading takes one counted draw of the kit's generator.
    VictoryFlagsClass();
    ~VictoryFlagsClass();
    VictoryFlagsClass(const VictoryFlagsClass&) = delete;
    VictoryFlagsClass& operator=(const VictoryFlagsClass&) = delete;

    // The current battle's locations, the first MaxFlags of them; nothing
    // without a current campaign.
    void ReadLocations();
    // Claims each location's sector and movement-grid cells and puts the
    // flag models on the ground. Needs the sector grid.
    void Place();
    // Ownership while the battle runs, then every flag's animation and spin.
    void Update(int localSide, float seconds);

    int Count() const { return count_; }
    const Flag& Get(int i) const { return flags_[i]; }
    Flag& Get(int i) { return flags_[i]; }

private:
    void LoadModel(Flag& flag);
    void LoadAnimation(Flag& flag);
    void FollowOwner(Flag& flag, int localSide);

    Flag flags_[MaxFlags];
    int count_ = 0;
};

// The battle's flags; null outside a battle.
extern VictoryFlagsClass* TheVictoryFlags;
