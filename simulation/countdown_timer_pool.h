#pragma once
// Timed callbacks of the battle: up to 20 countdowns started from templates,
// counted down by the tick's step.
#include <cstdint>

using countdown_callback = void (*)(int32_t argument);

struct countdown_slot {
    int32_t id = -1;  // -1 free
    int32_t ms_left = -1;
    countdown_callback callback = nullptr;
    bool repeat = false;
    int32_t template_index = -1;
};

struct countdown_template {
    bool defined = false;
    int32_t period = 0;  // ms
    countdown_callback callback = nullptr;
    bool repeat = false;
};

class countdown_timer_pool {
public:
    static constexpr int32_t Slots = 20;
    static constexpr int32_t Templates = 4;

    countdown_slot slots[Slots];
    int32_t active_count = 0;
    countdown_template templates[Templates];

    // Template 0: the sector owner pass every 2000 ms, repeating.
    void init_templates();
    // The slot started, -1 when the template is not defined or every slot
    // is taken.
    int32_t start(int32_t template_index);
    // Runs every countdown that falls below 0 in this step.
    void update(int32_t step_ms);
};

// The battle's one pool, empty at program start.
extern countdown_timer_pool CountdownTimers;
