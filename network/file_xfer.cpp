// The file transfer event.
#include "network/file_xfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "battle/campaign.h"
#include "network/net_manager.h"
#include "network/scenario_data.h"
#include "platform/win/debug.h"
#include "platform/win/file_writer.h"
#include "platform/win/paths.h"

// Carries one scenario file from the host to a client as an event. The sending side loads the file
// in the constructor, Write and Read move path and bytes, and Execute on the client decides
// whether to store them. Execute works from the manager's handshake state: a file must be in
// FilesAsked and not yet in FilesTaken. Storing a campaign or operation adds the files it lists to
// FilesAsked, so a parent has to arrive before the files it names.
QV_DEFINE_FACTORY_CLASS(QV_Net::FileXfer, "FileXfer", QV_Net::Event)

namespace QV_Net {
namespace {

// The size word and the path's length word.
constexpr int32_t kFixedBytes = 8;

void Remark(const std::string& text) { win::DebugOutput(text + "\n"); }

// A peer's name for the log: control and other unprintable bytes as \xNN.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Char may be signed; without the cast a byte such as 0xE9 would be negative and print as
        // more than two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// The whole file, when it opens, reads and fits.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data) {
    FILE* file = win::FOpen(path, "rb");
    if (!file) {
        Remark("Can't open " + path + " error code: " + std::to_string(errno));
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // Back to the start, since measuring the size left the position at the end of the file.
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && size > FileXfer::kMaxBytes) {
        Remark("Can't send " + path + ": larger than " + std::to_string(FileXfer::kMaxBytes) + " bytes");
        ok = false;
    } else if (ok) {
        data.resize(static_cast<size_t>(size));
        // An empty file is a success with no data, not a read error.
        ok = size == 0 || std::fread(data.data(), 1, data.size(), file) == data.size();
        if (!ok) Remark("Can't read " + path + " error code: " + std::to_string(errno));
    }
    std::fclose(file);
    // A short read leaves part of the file in the buffer; callers must not see it.
    if (!ok) data.clear();
    return ok;
}

}  // namespace

FileXfer::FileXfer(const QV_Util::String& path, bool readFile) : Event(PhaseAny, kAnyTurn, kSystemPlayer) {
    if (!readFile) return;
    // The path is set only when the whole file was read, so after a failure both path and data
    // stay empty.
    if (ReadWholeFile(path.GetNarrow(), data_)) path_ = path;
}

void FileXfer::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    archive.ReadString(path_);
    const int32_t size = archive.ReadInt32();
    // Emptied before the checks, so that a failed or empty transfer holds no earlier bytes.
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
    // A path of 20 characters with 1000 bytes of data adds 8 + 20 + 1000 = 1028 to the event's own
    // size.
    return Event::GetStreamSize() + kFixedBytes + path_.Length() + static_cast<int32_t>(data_.size());
}

void FileXfer::Execute() {
    // Runs for exactly this class; an event of a derived class does nothing here.
    NetManager* manager = GetClassInfo() == &StaticClassInfo() ? ExecutingManager() : nullptr;
    if (!manager) return;
    NetSeam& seam = manager->GetSeam();
    if (!seam.IsNetworkGame() || seam.IsHost()) return;
    const std::string path = path_.GetNarrow();
    HandShakes& state = manager->GetHandShakes();
    if (!state.FilesRequested) {
        Remark("File transfer not asked for, dropped: " + Printable(path));
        return;
    }
    // The path comes from the peer, so its kind is settled before anything touches the disk. Until
    // then it is logged through Printable.
    const ScenarioFileKind kind = ScenarioFileKindOf(path);
    if (kind == ScenarioFileKind::None) {
        Remark("File transfer not a plain scenario file name, dropped: " + Printable(path));
        return;
    }
    if (data_.size() > static_cast<size_t>(kMaxBytes)) {
        Remark("File transfer larger than " + std::to_string(kMaxBytes) + " bytes, dropped: " + path);
        return;
    }
    const std::string key = ScenarioPathKey(path);
    auto holds = [&key](const std::vector<std::string>& keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    // Tested before FilesAsked, because taken files stay listed there and a repeat would otherwise
    // pass.
    if (holds(state.FilesTaken)) {
        Remark("File transfer sent again, dropped: " + path);
        return;
    }
    if (!holds(state.FilesAsked)) {
        Remark("File transfer not asked for, dropped: " + path);
        return;
    }
    // Marked before the write, so a file that then fails to be written is still dropped when sent
    // again.
    state.FilesTaken.push_back(key);
    // A file held as sent is left alone: only one lacking, or held with
    // other bytes, was asked for.
    std::vector<uint8_t> held;
    const bool there = win::FileExists(path);
    // A held file that can't be read or is over the limit counts as different, and is replaced
    // unless it is a custom battle.
    if (there && ReadWholeFile(path, held) && held == data_) {
        Remark("File transfer already held: " + path);
    } else if (there && kind == ScenarioFileKind::CustomBattle) {
        // A battle the player made is never replaced.
        Remark("File transfer would replace the player's own battle, dropped: " + path);
        return;
    } else {
        // Makes the parent folders from the outermost in: for a\b\c it creates a, then a\b, and
        // leaves c to the write.
        for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
            win::CreateFolder(path.substr(0, at));
        if (!win::WriteFileSafely(path, data_.data(), data_.size())) {
            Remark("Can't create " + path + " error code: " + std::to_string(errno));
            return;
        }
        Remark("File transfer written: " + path);
    }
    // A campaign's operations and an operation's battles are asked for with
    // it, each checked as the scenario was; a battle names nothing.
    const int32_t listedAs = kind == ScenarioFileKind::Campaign ? 2 : kind == ScenarioFileKind::Operation ? 1 : 0;
    const ScenarioFileKind listedKind =
        kind == ScenarioFileKind::Campaign ? ScenarioFileKind::Operation : ScenarioFileKind::Battle;
    // Also done when the file was already held, since the files it names may still be lacking.
    for (const QV_Util::String& listed : QV_GameSystem::ListedScenarioFiles(path_, listedAs)) {
        const std::string name = listed.GetNarrow();
        // A wrong kind skips only that name; the rest of the list is still asked for.
        if (ScenarioFileKindOf(name) != listedKind) {
            Remark("File named by " + path + " not of its kind, not asked for: " + Printable(name));
            continue;
        }
        const std::string listedKey = ScenarioPathKey(name);
        if (std::find(state.FilesAsked.begin(), state.FilesAsked.end(), listedKey) == state.FilesAsked.end())
            state.FilesAsked.push_back(listedKey);
    }
    // Reached when the file was written or already held; the dropped and failed cases have
    // returned before.
    seam.SetScenarioReceived(true);
}

}  // namespace QV_Net
