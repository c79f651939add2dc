#pragma once
// Update list: everything advanced each tick derives from Updateable.
//
// One process-wide list in ascending priority, joined in the constructor
// and left in the destructor. The tick runs it twice: phase 0 visits only
// enabled objects that asked for it (the clump wrappers), phase 1 every
// enabled object. Input devices sit at the front (-6000, -5000, -4000) so
// input is read, acted on and cleared once per tick. Priorities never
// change; ties go by creation order. The list owns nothing.
#include <cstdint>

#include "environment/priority_list.h"

class Updateable {
public:
    Updateable(int priority, const char* name);
    virtual ~Updateable();
    Updateable(const Updateable&) = delete;
    Updateable& operator=(const Updateable&) = delete;

    // Advance by the tick's step in seconds.
    virtual void Update(float seconds) = 0;

    int Priority() const { return priority_; }
    bool Enabled() const { return enabled_ != 0; }
    void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    bool RunsInPhase0() const { return phase0_ != 0; }
    void SetRunsInPhase0(bool on) { phase0_ = on ? 1 : 0; }
    const char* Name() const { return name_; }
    Updateable* Next() const { return next_; }
    static Updateable* Head();

    // One pass; phase 0 calls only phase-0 objects, any other phase all.
    static void UpdateAll(float seconds, int phase);

    // The phase of the pass now running, for objects called in both.
    static int CurrentPhase;

private:
    friend class env_detail::PriorityList<Updateable>;

    Updateable* next_ = nullptr;
    Updateable* prev_ = nullptr;
    int priority_;
    uint8_t phase0_ = 0;
    uint8_t enabled_ = 1;
    char name_[30];
};
