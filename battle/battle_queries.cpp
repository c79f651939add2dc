// What a battle description answers, its stored form in archives and its
// file checksum.
#include "battle/battle_file.h"

#include "core/archive.h"
#include "core/data_checksums.h"

namespace QV_GameSystem {

namespace {

using QV_Util::String;

bool IsSide(int32_t side) { return side == 0 || side == 1; }

template <class T>
bool InRange(int32_t index, const std::vector<T>& list) {
    // The sign is tested before the cast, so size_t only sees indexes from 0 up. With three
    // entries 0 to 2 pass and 3 fails; an empty list accepts no index.
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

// The shared answers for what is out of range; callers only read them.
const QAI::GroupList& NoList() {
    // Built on the first call and kept afterwards, so the getters below can hand out a reference
    // to it. A temporary in its place would leave their callers with a dangling reference.
    static const QAI::GroupList none;
    return none;
}
const String& NoText() {
    static const String none;
    return none;
}

// Bytes per stored record: four 32-bit integers for a control location, five for a victory
// location. Read bounds its counts with these and GetStreamSize multiplies by them, so a field
// added to either record must change the constant together with Read and Write.
constexpr int32_t kControlBytes = 16;
constexpr int32_t kVictoryLocationBytes = 20;

}  // namespace

int32_t Battle::GetWorldIndex() const { return world_ ? world_->GetIndex() : -1; }

String Battle::GetWorldName() const { return world_ ? world_->GetName() : String(); }

String Battle::GetWorldFileName() const { return world_ ? world_->GetWorldFileName() : String(); }

String Battle::GetWorldFile() const { return world_ ? world_->GetWorldFile() : String(); }

String Battle::GetCoverFileName() const { return world_ ? world_->GetCoverFileName() : String(); }

String Battle::GetCoverFile() const { return world_ ? world_->GetCoverFile() : String(); }

// Both arms of the conditional are const lvalues of the same type, so the result refers to the
// member list itself and no copy is made. It is valid as long as the battle is.
const QAI::GroupList& Battle::GetReserveList(int32_t side) const { return IsSide(side) ? reserveLists_[side] : NoList(); }

const QAI::GroupList& Battle::GetGroupList(int32_t side) const { return IsSide(side) ? groupLists_[side] : NoList(); }

int32_t Battle::GetPurchasePoints(int32_t side) const { return IsSide(side) ? purchasePoints_[side] : 0; }

const ControlLocation& Battle::GetControl(int32_t index) const {
    static const ControlLocation none{0, 0, 0, -1};
    return InRange(index, controls_) ? controls_[static_cast<size_t>(index)] : none;
}

const LocationPosition& Battle::GetVictoryLocation(int32_t index) const {
    static const LocationPosition none{0, 0};
    return InRange(index, victoryPositions_) ? victoryPositions_[static_cast<size_t>(index)] : none;
}

// Takes the same index as GetVictoryLocation, because Read appends to both vectors in step.
const LocationValue& Battle::GetVictoryLocationValue(int32_t index) const {
    static const LocationValue none{-1, -1, 0};
    return InRange(index, victoryValues_) ? victoryValues_[static_cast<size_t>(index)] : none;
}

const String& Battle::GetBriefingText(int32_t side) const { return IsSide(side) ? briefings_[side] : NoText(); }

// Side 1 is not reversed here: the array is already ordered by outcome for both sides, so (1, 0)
// picks victoryTexts_[1][0] directly.
const String& Battle::GetVictoryText(int32_t side, int32_t outcome) const {
    if (!IsSide(side) || outcome < 0 || outcome >= kOutcomeCount) return NoText();
    return victoryTexts_[side][outcome];
}

// Adds to what the caller has collected and does not clear it. Only the battle file is named, not
// the world or cover file.
void Battle::AppendFileNames(std::vector<String>& names) const { names.push_back(GetFileName()); }

void Battle::Read(QV_Util::Archive& archive) {
    Scenario::Read(archive);
    // A save game is outside input: anything but a world here would leave
    // every later field misread, so the read fails.
    world_ = new World();
    // The data goes into a fresh World, so one held before is released instead of being
    // overwritten under another holder.
    QV_Util::ReadNested(archive, *world_);
    String className;  // the lists' class names say nothing new
    for (int32_t side = 0; side < 2; ++side) {
        // The name is dropped, but it must be read to bring the archive to the list's own fields.
        archive.ReadString(className);
        reserveLists_[side].Read(archive);
        archive.ReadString(className);
        groupLists_[side].Read(archive);
    }
    for (int32_t& points : purchasePoints_) points = archive.ReadInt32();

    controls_.clear();
    const int32_t controls = archive.ReadInt32();
    // A count from a failed read must not be used. What was read before stays in the battle, so a
    // failed archive leaves it partly replaced.
    if (archive.Failed()) return;
    // The product is formed in 64 bits because a large count would wrap in 32: 268435456 records
    // of 16 bytes make 2^32, which would wrap to 0 and pass. A count of 0 or less skips both the
    // check and the loop, leaving the list empty.
    if (controls > 0 && !archive.CanRead(static_cast<int64_t>(controls) * kControlBytes)) {
        archive.Fail();
        return;
    }
    for (int32_t i = 0; i < controls; ++i) {
        ControlLocation c;
        c.x = archive.ReadInt32();
        c.y = archive.ReadInt32();
        c.value = archive.ReadInt32();
        c.side = archive.ReadInt32();
        controls_.push_back(c);
    }

    ClearVictoryLocations();
    const int32_t locations = archive.ReadInt32();
    if (archive.Failed()) return;
    if (locations > 0 && !archive.CanRead(static_cast<int64_t>(locations) * kVictoryLocationBytes)) {
        archive.Fail();
        return;
    }
    for (int32_t i = 0; i < locations; ++i) {
        LocationPosition at;
        at.x = archive.ReadInt32();
        at.y = archive.ReadInt32();
        LocationValue value;
        value.controller = archive.ReadInt32();
        value.control = archive.ReadInt32();
        value.points = archive.ReadInt32();
        victoryPositions_.push_back(at);
        victoryValues_.push_back(value);
    }

    for (String& briefing : briefings_) archive.ReadString(briefing);
    for (auto& side : victoryTexts_)
        for (String& text : side) archive.ReadString(text);
}

void Battle::Write(QV_Util::Archive& archive) const {
    Scenario::Write(archive);
    if (world_)
        world_->Write(archive);
    else
        World().Write(archive);
    // No class name is written here although Read takes one before each list; it comes from the
    // list's own Write.
    for (int32_t side = 0; side < 2; ++side) {
        reserveLists_[side].Write(archive);
        groupLists_[side].Write(archive);
    }
    for (int32_t points : purchasePoints_) archive.WriteInt32(points);
    archive.WriteInt32(GetControlCount());
    for (const ControlLocation& c : controls_) {
        archive.WriteInt32(c.x);
        archive.WriteInt32(c.y);
        archive.WriteInt32(c.value);
        archive.WriteInt32(c.side);
    }
    archive.WriteInt32(GetVictoryLocationCount());
    // One index walks both vectors, which therefore must have equal length.
    for (size_t i = 0; i < victoryPositions_.size(); ++i) {
        archive.WriteInt32(victoryPositions_[i].x);
        archive.WriteInt32(victoryPositions_[i].y);
        archive.WriteInt32(victoryValues_[i].controller);
        archive.WriteInt32(victoryValues_[i].control);
        archive.WriteInt32(victoryValues_[i].points);
    }
    for (const String& briefing : briefings_) archive.WriteString(briefing);
    for (const auto& side : victoryTexts_)
        for (const String& text : side) archive.WriteString(text);
}

int32_t Battle::GetStreamSize() const {
    // The default world is counted when there is none, since Write stores one in that case. The
    // size has to follow Write term by term.
    int32_t size = Scenario::GetStreamSize() + (world_ ? world_->GetStreamSize() : World().GetStreamSize());
    for (int32_t side = 0; side < 2; ++side) size += reserveLists_[side].GetStreamSize() + groupLists_[side].GetStreamSize();
    for (const String& briefing : briefings_) size += QV_Util::Archive::StringStreamSize(briefing);
    for (const auto& side : victoryTexts_)
        for (const String& text : side) size += QV_Util::Archive::StringStreamSize(text);
    // The two purchase points and the two counts.
    return size + kControlBytes * GetControlCount() + kVictoryLocationBytes * GetVictoryLocationCount() + 16;
}

int32_t Battle::GetMemorySize() const {
    // sizeof(Battle) already covers the Scenario fields, so the sum starts from Object's size, not
    // Scenario's, and takes the Object part off. Vector elements on the heap are not added, and a
    // missing world counts 0, unlike in GetStreamSize.
    return (world_ ? world_->GetMemorySize() : 0) + Object::GetMemorySize() +
           static_cast<int32_t>(sizeof(Battle) - sizeof(QV_Util::Object));
}

uint8_t Battle::GetChecksum() const { return QV_Util::GetFileChecksum(GetFileName()); }

}  // namespace QV_GameSystem
