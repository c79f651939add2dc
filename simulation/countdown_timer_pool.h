#pragma once
// Timed callbacks of the battle.
#include <cstdint>

class countdown_timer_pool {
public:
    // Counts every running timer down and calls the ones that ran out.
    static void update();
    // The timer templates, every slot free.
    void init_templates();
    // Starts a timer from a template; its slot, or -1.
    int32_t start(int32_t template_index);
};

// The battle's one pool.
extern countdown_timer_pool CountdownTimers;
