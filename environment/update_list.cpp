// Update list: membership and the per-tick passes.
#include "environment/update_list.h"

int Updateable::CurrentPhase = 0;

namespace {
// Constant-initialised and never torn down, so static objects may join
// and leave at any time of the process.
constinit env_detail::PriorityList<Updateable> g_list;
env_detail::PriorityList<Updateable>& List() { return g_list; }
}  // namespace

Updateable::Updateable(int priority, const char* name) : priority_(priority) {
    env_detail::CopyListName(name_, name);
    List().Insert(this);
}

Updateable::~Updateable() {
    priority_ = 0;
    enabled_ = 0;
    List().Remove(this);
}

Updateable* Updateable::Head() { return List().Head(); }

void Updateable::UpdateAll(float seconds, int phase) {
    CurrentPhase = phase;
    List().Walk([seconds, phase](Updateable* u) {
        if (u->enabled_ != 0 && (phase != 0 || u->phase0_ != 0)) u->Update(seconds);
    });
}
