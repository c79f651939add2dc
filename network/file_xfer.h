#pragma once
// One whole scenario file from the host to a client that asked for it:
// the host's answer to a file request is one transfer per file of its
// campaign, then a fresh scenario set-up.
//
// Wire form after the event part: the path (int32 length and bytes), int32
// size, then size bytes of the file.
//
// The path comes from the other machine, so a client writes only a file it
// asked for in this call (between its request and the set-up that closes
// the answer): the scenario it lacked or held with another checksum, the
// operations a campaign taken names and the battles an operation taken
// names, each once, each of its kind by folder and extension
// (ScenarioFileKindOf), at most kMaxBytes. A file it holds with the same
// bytes is left alone, and a battle the player made is never replaced.
// Anything else is dropped with one line in the log.
#include <cstdint>
#include <vector>

#include "core/archive.h"
#include "core/string.h"
#include "network/event.h"

namespace QV_Net {

class FileXfer : public Event {
    QV_DECLARE_FACTORY_CLASS(FileXfer)
public:
    static constexpr int32_t kMaxBytes = 262144;

    // What the factory reads into: phase -1, turn -2, player -3, no path.
    FileXfer() = default;
    // Phase 0, turn -1, the system. With readFile (the host side) the file
    // is read in; one that cannot be read, or is larger than kMaxBytes,
    // goes as no path at all, which no client writes.
    FileXfer(const QV_Util::String& path, bool readFile);
    FileXfer(const FileXfer& other) = default;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + 8 + the path's length + the size.
    int32_t GetStreamSize() const override;

    // On a client waiting for this file: the folders along the path are
    // made, the file is written whole and the scenario-received flag set.
    void Execute() override;

    const QV_Util::String& GetPath() const { return path_; }
    const std::vector<uint8_t>& GetData() const { return data_; }

private:
    QV_Util::String path_;
    std::vector<uint8_t> data_;
};

QV_REGISTER_CLASS(FileXfer)

}  // namespace QV_Net
