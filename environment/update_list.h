#pragma once
// Update list: everything advanced each tick derives from Updateable.
//
// One process-wide list in ascending priority, joined in the constructor
// and left in the destructor. The tick runs it twice: phase 0 visits only
// enabled objects with the phase-0 flag, phase 1 every enabled object.
// Objects may instead run in phase 0 only, and then only when asked since
// their last call (the clump wrappers: only models that moved are placed
// again); those too are called in list order. Input devices sit at the
// front (-6000, -5000, -4000) so input is read, acted on and cleared once
// per tick. Priorities never change; ties go by creation order. The list
// owns nothing.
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
    // Called in every phase-0 pass.
    void SetRunsInPhase0(bool on);
    // Called in a phase-0 pass only when asked since the last call, and in
    // no phase-1 pass.
    void SetRunsInPhase0WhenAsked();
    // Asks for a call in the next phase-0 pass; asked during a pass by or
    // for an object after the running one in the list, in this pass.
    void AskPhase0();
    bool Phase0Asked() const { return asked_ != 0; }
    // The asked call is no longer needed (it did its work itself).
    void DropPhase0Ask() { asked_ = 0; }
    // Debug builds call this, in each phase-0 pass, on each enabled object
    // that runs when asked and was not: it checks there was nothing to do.
    virtual void CheckUnasked() {}
    const char* Name() const { return name_; }
    Updateable* Next() const { return next_; }
    static Updateable* Head();

    // One pass; phase 0 calls only phase-0 objects, any other phase all.
    static void UpdateAll(float seconds, int phase);

    // The phase of the pass now running, for objects called in both.
    static int CurrentPhase;

private:
    friend class env_detail::PriorityList<Updateable>;
    friend struct Phase0Queue;

    enum : uint8_t { Phase0Never = 0, Phase0Always = 1, Phase0WhenAsked = 2 };
    void Queue();

    Updateable* next_ = nullptr;
    Updateable* prev_ = nullptr;
    int priority_;
    uint8_t phase0_ = Phase0Never;
    uint8_t enabled_ = 1;
    uint8_t asked_ = 0;
    uint8_t queued_ = 0;  // in the queue of the next or the running pass
    // The list's order: priority, then creation.
    uint64_t order_ = 0;
    char name_[30];
};
