// Update list: membership and the per-tick passes.
#include "environment/update_list.h"

#include <algorithm>
#include <utility>
#include <vector>

int Updateable::CurrentPhase = 0;

namespace {
// Constant-initialised and never torn down, so static objects may join
// and leave at any time of the process.
constinit env_detail::PriorityList<Updateable> g_list;
env_detail::PriorityList<Updateable>& List() { return g_list; }
constinit uint32_t g_created = 0;
constinit size_t g_live = 0;  // objects in the list

uint64_t OrderOf(int priority, uint32_t serial) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(priority) ^ 0x80000000u) << 32) | serial;
}
}  // namespace

// The objects asked for the next phase-0 pass, and the running pass's
// heap of those still to call, first in list order on top. A destroyed
// object leaves a null behind.
struct Phase0Queue {
    using Entry = std::pair<uint64_t, Updateable*>;
    static bool Later(const Entry& a, const Entry& b) { return a.first > b.first; }
    std::vector<Entry> next, running;
    bool inPass = false;
    uint64_t current = 0;

    // Room for every object there is, made with the objects: a pass that
    // queues them all then allocates nothing.
    void Reserve(size_t objects) {
        for (std::vector<Entry>* q : {&next, &running}) {
            if (q->capacity() >= objects) continue;
            // Touched now too, so that the pass meets no fresh page.
            const size_t kept = q->size();
            q->reserve(std::max(objects, 2 * q->capacity()));
            q->resize(q->capacity());
            q->resize(kept);
        }
    }

    void Forget(Updateable* u) {
        for (std::vector<Entry>* q : {&next, &running})
            for (Entry& e : *q)
                if (e.second == u) e.second = nullptr;
    }
};

namespace {
// Heap-allocated and never freed, for the same reason as the list.
Phase0Queue& Queue0() {
    static Phase0Queue* queue = new Phase0Queue;
    return *queue;
}
}  // namespace

Updateable::Updateable(int priority, const char* name) : priority_(priority) {
    env_detail::CopyListName(name_, name);
    order_ = OrderOf(priority, g_created++);
    List().Insert(this);
    Queue0().Reserve(++g_live);
}

Updateable::~Updateable() {
    priority_ = 0;
    enabled_ = 0;
    if (queued_) Queue0().Forget(this);
    List().Remove(this);
    --g_live;
}

Updateable* Updateable::Head() { return List().Head(); }

void Updateable::SetRunsInPhase0(bool on) {
    phase0_ = on ? Phase0Always : Phase0Never;
    if (on) AskPhase0();
}

void Updateable::SetRunsInPhase0WhenAsked() { phase0_ = Phase0WhenAsked; }

void Updateable::AskPhase0() {
    asked_ = 1;
    if (!queued_) Queue();
}

void Updateable::Queue() {
    Phase0Queue& q = Queue0();
    queued_ = 1;
    if (q.inPass && order_ > q.current) {
        q.running.emplace_back(order_, this);
        std::push_heap(q.running.begin(), q.running.end(), Phase0Queue::Later);
    } else {
        q.next.emplace_back(order_, this);
    }
}

void Updateable::UpdateAll(float seconds, int phase) {
    CurrentPhase = phase;
    if (phase != 0) {
        // Objects that run when asked do their work in phase 0 only.
        List().Walk([seconds](Updateable* u) {
            if (u->enabled_ != 0 && u->phase0_ != Phase0WhenAsked) u->Update(seconds);
        });
        return;
    }
#ifndef NDEBUG
    List().Walk([](Updateable* u) {
        if (u->enabled_ != 0 && u->phase0_ == Phase0WhenAsked && !u->asked_) u->CheckUnasked();
    });
#endif
    Phase0Queue& q = Queue0();
    // A pass run from inside a pass (none does) takes its queue with it.
    // Else the two queues trade places and keep their room: a pass
    // allocates nothing.
    const bool outer = q.inPass;
    std::vector<Phase0Queue::Entry> saved;
    if (outer) saved = std::move(q.running);
    const uint64_t outerCurrent = q.current;
    q.running.swap(q.next);
    q.next.clear();
    std::make_heap(q.running.begin(), q.running.end(), Phase0Queue::Later);
    q.inPass = true;
    q.current = 0;
    while (!q.running.empty()) {
        std::pop_heap(q.running.begin(), q.running.end(), Phase0Queue::Later);
        const Phase0Queue::Entry e = q.running.back();
        q.running.pop_back();
        Updateable* u = e.second;
        if (!u) continue;
        u->queued_ = 0;
        if (u->phase0_ == Phase0Never || !u->asked_) continue;
        q.current = u->order_;
        if (u->enabled_ == 0) {
            // Waits, asked, until it is enabled again.
            u->Queue();
            continue;
        }
        if (u->phase0_ == Phase0WhenAsked) u->asked_ = 0;
        u->Update(seconds);
        if (u->phase0_ == Phase0Always && !u->queued_) u->Queue();
    }
    q.inPass = outer;
    q.current = outerCurrent;
    if (outer) q.running = std::move(saved);
}
