// The host's welcome and the client's data checksum.
#include "network/session_events.h"

#include <algorithm>
#include <string>

#include "core/data_checksums.h"
#include "network/battle_files.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "win/debug.h"

QV_DEFINE_FACTORY_CLASS(QV_Net::ClientWelcome, "ClientWelcome", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::DataChecksum, "DataChecksum", QV_Net::Event)

namespace QV_Net {
namespace {

// The name's count and the side; the block's count.
constexpr int32_t kWelcomeBytes = 8;
constexpr int32_t kChecksumCountBytes = 4;

}  // namespace

ClientWelcome::ClientWelcome(const QV_Util::String& hostName, int32_t hostSide)
    : Event(PhaseAny, kAnyTurn, kSystemPlayer), hostName_(hostName), hostSide_(hostSide) {}

void ClientWelcome::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    archive.ReadString(hostName_);
    hostSide_ = archive.ReadInt32();
}

void ClientWelcome::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    archive.WriteString(hostName_);
    archive.WriteInt32(hostSide_);
}

int32_t ClientWelcome::GetMemorySize() const {
    return Event::GetMemorySize() + hostName_.Length() + static_cast<int32_t>(sizeof(hostName_) + sizeof(hostSide_));
}

int32_t ClientWelcome::GetStreamSize() const { return Event::GetStreamSize() + hostName_.Length() + kWelcomeBytes; }

void ClientWelcome::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager || manager->IsHostSide())
        return;
    win::DebugOutput(std::string("Net Remark: Host Player ") + hostName_.GetNarrow() + " joining on side " +
                     std::to_string(hostSide_) + "\n");
    if (hostSide_ != 0 && hostSide_ != 1)
        return;
    manager->GetSeam().SetHostPlayer(hostName_.GetNarrow(), hostSide_);
}

namespace {

void AppendLittleEndian(std::vector<uint8_t>& bytes, uint64_t value) {
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

}  // namespace

DataChecksum::DataChecksum(int32_t player, const uint8_t (&checksums)[QV_Util::kDataFileCount], uint64_t battleFiles,
                           uint64_t scenario, std::vector<uint8_t> files)
    : Event(PhaseAny, kAnyTurn, player), bytes_(checksums, checksums + QV_Util::kDataFileCount), files_(std::move(files)) {
    AppendLittleEndian(bytes_, battleFiles);
    AppendLittleEndian(bytes_, scenario);
}

namespace {

// A count and that many bytes; the block is never larger than the packet
// that carries it.
void ReadCounted(QV_Util::Archive& archive, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const int32_t count = archive.ReadInt32();
    if (archive.Failed() || !archive.CanRead(count)) {
        archive.Fail();
        return;
    }
    bytes.resize(static_cast<size_t>(count));
    if (count > 0)
        archive.ReadBytes(bytes.data(), count);
}

void WriteCounted(QV_Util::Archive& archive, const std::vector<uint8_t>& bytes) {
    const auto count = static_cast<int32_t>(bytes.size());
    archive.WriteInt32(count);
    if (count > 0)
        archive.WriteBytes(bytes.data(), count);
}

// What the two lists say of the first file that differs; the data bases'
// own checksums name theirs first.
std::string FirstDifference(const std::vector<uint8_t>& block, const std::vector<uint8_t>& files) {
    for (int32_t i = 0; i < QV_Util::kDataFileCount && i < static_cast<int32_t>(block.size()); ++i)
        if (block[size_t(i)] != ::DataFileChecksums[i])
            return std::string("Data\\Base\\") + QV_Util::DataFileNames[i];
    std::vector<BattleFileEntry> theirs;
    if (files.empty() || !DecodeBattleFiles(files, theirs)) return std::string();
    return FirstDifferingFile(BattleFileEntries(), theirs, "host", "client");
}

}  // namespace

void DataChecksum::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    ReadCounted(archive, bytes_);
    if (!archive.Failed()) ReadCounted(archive, files_);
}

void DataChecksum::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    WriteCounted(archive, bytes_);
    WriteCounted(archive, files_);
}

int32_t DataChecksum::GetMemorySize() const {
    return Event::GetMemorySize() + static_cast<int32_t>(sizeof(bytes_) + sizeof(files_));
}

int32_t DataChecksum::GetStreamSize() const {
    return Event::GetStreamSize() + 2 * kChecksumCountBytes + static_cast<int32_t>(bytes_.size() + files_.size());
}

void DataChecksum::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager || !manager->IsHostSide())
        return;
    // A block of any other length cannot be the same data. The data bases
    // alone do not make the battle: the models, animations and worlds they
    // name and the faces must be the same too, or two machines would play
    // two battles from the same orders; and so must a scenario named on
    // both before the join.
    std::vector<uint8_t> battleFiles;
    AppendLittleEndian(battleFiles, BattleFileChecksum());
    AppendLittleEndian(battleFiles, JoinScenarioHash());
    if (bytes_.size() == static_cast<size_t>(kChecksumBlockBytes) &&
        QV_Util::CompareDataFileChecksums(bytes_.data()) &&
        std::equal(battleFiles.begin(), battleFiles.end(), bytes_.begin() + QV_Util::kDataFileCount))
        return;
    QV_Util::Ref<EventFileMismatch> mismatch(
        new EventFileMismatch(manager->GetPhase(), manager->GetNextFrameTurn(), kSystemPlayer));
    mismatch->SetFile(QV_Util::String(FirstDifference(bytes_, files_).c_str()));
    manager->Enqueue(mismatch.Get());
}

}  // namespace QV_Net
