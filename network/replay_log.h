#pragma once
// The replay log: the orders of a battle, saved to a file, loaded again and
// fed back into the scheduler's queues.
//
// A replay file is an object archive: int32 1, int32 0, then each recorded
// object in its wire form, back to back, to the end of the file.
#include <string>

namespace QV_Net {

class EventQueue;

class ReplayLog {
public:
    // Creates or replaces the file; false only when it cannot be written.
    bool Save(const std::string& file) const;
    // Replaces the log with the file's objects; false when the file is
    // shorter than 8 bytes or its version is not one we read, and the log
    // then keeps what it held.
    bool Load(const std::string& file);
    // Empties the queue, then pushes every recorded event in order; true.
    bool FillQueue(EventQueue& queue) const;
};

}  // namespace QV_Net
