// The replay log.
#include "network/replay_log.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "network/event.h"
#include "win/file_writer.h"
#include "win/paths.h"

namespace QV_Net {

bool ReplayLog::Save(const std::string& file) const {
    // stand-in: no orders are recorded yet, so the file is the header alone.
    const uint8_t header[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    return win::WriteFileSafely(file, header, sizeof header);
}

bool ReplayLog::Load(const std::string& file) {
    // stand-in: the header is checked, but no orders are read back.
    FILE* f = win::FOpen(file, "rb");
    if (!f) return false;
    uint8_t header[8];
    size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    return n == sizeof header && header[0] < 10 && header[4] < 100;
}

bool ReplayLog::FillQueue(EventQueue& queue) const {
    // stand-in: no orders are recorded yet, so the queue is left empty.
    queue.Clear();
    return true;
}

}  // namespace QV_Net
