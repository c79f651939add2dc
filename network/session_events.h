#pragma once
// The events of a session forming: the host's welcome, which tells the
// client the host player's name and side, and the client's data checksum,
// which the host compares with its own. Both travel and execute like any
// event; each acts on one side only.
//
// Wire forms after the event part:
// - ClientWelcome: the host name (int32 count n, n code-page-1252 bytes),
//   int32 host side;
// - DataChecksum: int32 count n, then n bytes. A count the packet does not
//   hold (or a negative one) fails the read. The joining client's block is
//   29 bytes: the 13 data-base checksums, then the checksum of the other
//   files the battle reads and the hash of the scenario named before the
//   join (network/battle_files.h), each 8 bytes little-endian. Then int32
//   count m and m bytes: the client's battle files each with its own hash
//   (EncodeBattleFiles), from which a host whose check fails names the
//   first file that differs; m 0 names none.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/archive.h"
#include "core/data_checksums.h"
#include "core/string.h"
#include "network/event.h"

namespace QV_Net {

class ClientWelcome : public Event {
    QV_DECLARE_FACTORY_CLASS(ClientWelcome)
public:
    // What the factory reads into.
    ClientWelcome() : hostName_("UNINITIALIZED") {}
    // The host's, when a client joins: phase 0, any turn, the system.
    ClientWelcome(const QV_Util::String& hostName, int32_t hostSide);
    ClientWelcome(const ClientWelcome& other) = default;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + n + 8.
    int32_t GetStreamSize() const override;

    // Client side only: player 0 takes the name and side, player 1 the
    // other side. A side other than 0 or 1 is ignored: it names no side.
    void Execute() override;

    const QV_Util::String& GetHostName() const { return hostName_; }
    int32_t GetHostSide() const { return hostSide_; }

private:
    QV_Util::String hostName_;
    int32_t hostSide_ = -1;
};

// The joining client's block: the data-base checksums, then the battle
// files' checksum and the scenario's hash.
constexpr int32_t kChecksumBlockBytes = QV_Util::kDataFileCount + 16;

class DataChecksum : public Event {
    QV_DECLARE_FACTORY_CLASS(DataChecksum)
public:
    DataChecksum() = default;
    // The joining client's: phase 0, any turn, its own player index (the
    // host keeps only the client's player's events from a client frame),
    // a copy of its checksum table, its battle files' checksum and the hash
    // of the scenario named before the join.
    DataChecksum(int32_t player, const uint8_t (&checksums)[QV_Util::kDataFileCount], uint64_t battleFiles,
                 uint64_t scenario, std::vector<uint8_t> files = {});
    DataChecksum(int32_t phase, int64_t turn, int32_t player, std::vector<uint8_t> bytes,
                 std::vector<uint8_t> files = {})
        : Event(phase, turn, player), bytes_(std::move(bytes)), files_(std::move(files)) {}

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + n + m + 8.
    int32_t GetStreamSize() const override;

    // Host side only: a block other than the local table, battle files'
    // checksum and scenario hash (any count but 29 counts as different)
    // queues the file-mismatch event for the next frame, naming the first
    // file that differs where the two lists tell it.
    void Execute() override;
    bool IsClientSendable() const override { return true; }

    const std::vector<uint8_t>& GetBytes() const { return bytes_; }
    const std::vector<uint8_t>& GetFiles() const { return files_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> files_;
};

QV_REGISTER_CLASS(ClientWelcome)
QV_REGISTER_CLASS(DataChecksum)

}  // namespace QV_Net
