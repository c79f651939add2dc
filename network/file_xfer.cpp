// The file transfer event.
#include "network/file_xfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "network/net_manager.h"
#include "network/scenario_data.h"
#include "platform/win/debug.h"
#include "platform/win/file_writer.h"
#include "platform/win/paths.h"

QV_DEFINE_FACTORY_CLASS(QV_Net::FileXfer, "FileXfer", QV_Net::Event)

namespace QV_Net {
namespace {

// The size word and the path's length word.
constexpr int32_t kFixedBytes = 8;

void Remark(const std::string& text) { win::DebugOutput(text + "\n"); }

// The whole file, when it opens, reads and fits.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data) {
    FILE* file = win::FOpen(path, "rb");
    if (!file) {
        Remark("Can't open " + path + " error code: " + std::to_string(errno));
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && size > FileXfer::kMaxBytes) {
        Remark("Can't send " + path + ": larger than " + std::to_string(FileXfer::kMaxBytes) + " bytes");
        ok = false;
    } else if (ok) {
        data.resize(static_cast<size_t>(size));
        ok = size == 0 || std::fread(data.data(), 1, data.size(), file) == data.size();
        if (!ok) Remark("Can't read " + path + " error code: " + std::to_string(errno));
    }
    std::fclose(file);
    if (!ok) data.clear();
    return ok;
}

}  // namespace

FileXfer::FileXfer(const QV_Util::String& path, bool readFile) : Event(PhaseAny, kAnyTurn, kSystemPlayer) {
    if (!readFile) return;
    if (ReadWholeFile(path.GetNarrow(), data_)) path_ = path;
}

void FileXfer::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    archive.ReadString(path_);
    const int32_t size = archive.ReadInt32();
    data_.clear();
    if (archive.Failed() || size == 0) return;
    // The size comes from the peer: no more than the packet holds.
    if (!archive.CanRead(size)) {
        archive.Fail();
        return;
    }
    data_.resize(static_cast<size_t>(size));
    archive.ReadBytes(data_.data(), size);
}

void FileXfer::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    archive.WriteString(path_);
    archive.WriteInt32(static_cast<int32_t>(data_.size()));
    if (!data_.empty()) archive.WriteBytes(data_.data(), static_cast<int32_t>(data_.size()));
}

int32_t FileXfer::GetMemorySize() const {
    return Event::GetMemorySize() + static_cast<int32_t>(sizeof(path_) + sizeof(data_) + sizeof(int32_t));
}

int32_t FileXfer::GetStreamSize() const {
    return Event::GetStreamSize() + kFixedBytes + path_.Length() + static_cast<int32_t>(data_.size());
}

void FileXfer::Execute() {
    NetManager* manager = GetClassInfo() == &StaticClassInfo() ? ExecutingManager() : nullptr;
    if (!manager) return;
    NetSeam& seam = manager->GetSeam();
    if (!seam.IsNetworkGame() || seam.IsHost()) return;
    const std::string path = path_.GetNarrow();
    if (!manager->GetHandShakes().FilesRequested) {
        Remark("File transfer not asked for, dropped: " + path);
        return;
    }
    if (!IsScenarioTransferPath(path)) {
        Remark("File transfer outside the scenario folders, dropped: " + path);
        return;
    }
    if (data_.size() > static_cast<size_t>(kMaxBytes)) {
        Remark("File transfer larger than " + std::to_string(kMaxBytes) + " bytes, dropped: " + path);
        return;
    }
    // Every folder along the path, each in turn.
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
        win::CreateFolder(path.substr(0, at));
    if (!win::WriteFileSafely(path, data_.data(), data_.size())) {
        Remark("Can't create " + path + " error code: " + std::to_string(errno));
        return;
    }
    Remark("File transfer written: " + path);
    seam.SetScenarioReceived(true);
}

}  // namespace QV_Net
