#pragma once
// Timed callbacks of the battle.

class countdown_timer_pool {
public:
    // Counts every running timer down and calls the ones that ran out.
    static void update();
};
