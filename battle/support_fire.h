#pragma once
// Support fire: the scenario's queue of scheduled rounds, radio messages and
// aircraft sounds, ordered by delay.

class AISupportFireQueueC {
public:
    // Drops every scheduled entry.
    void Clear();
};
