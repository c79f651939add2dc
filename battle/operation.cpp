// The operation file reader, operation progress and the stored operation.
#include "battle/operation.h"

#include <memory>
#include <set>
#include <string>

#include "core/archive.h"
#include "core/data_checksums.h"
#include "environment/parser.h"
#include "win/paths.h"

QV_DEFINE_FACTORY_CLASS(QV_GameSystem::Operation, "Operation", QV_GameSystem::Scenario)

namespace QV_GameSystem {

namespace {

using QV_Util::String;

constexpr int32_t kLinkBytes = 4 * kOutcomeCount;
// The least an entry takes in a stream: the nested class name and the links.
constexpr int32_t kLeastEntryBytes = 4 + 6 + kLinkBytes;

String Numbered(const char* prefix, int32_t n) { return String(prefix) + String(n); }

// One BATTLE_ section; null when its entry is left out.
Battle* ReadBattleEntry(ParserClass& parser, int32_t gameMode, int32_t (&link)[kOutcomeCount]) {
    const ParserValue* file = parser.GetValue(String("FILENAME"));
    if (!file || file->text.Empty() || !IsPlainRelativePath(file->text)) return nullptr;
    // The battle reader moves the parser; the links are read first.
    for (int32_t k = 0; k < kOutcomeCount; ++k) {
        const ParserValue* value = parser.GetValue(Numbered("LINK_", k));
        link[k] = value && value->integer >= -1 ? value->integer : -1;
    }
    return Battle::ReadFile(file->text, gameMode);
}

// Takes the new operation when it is valid, starting it; else null.
Operation* Started(std::unique_ptr<Operation> operation) {
    if (!operation->IsValid()) return nullptr;
    operation->Start();
    return operation.release();
}

}  // namespace

Operation* Operation::ReadFile(const String& fileName, int32_t gameMode) {
    ParserClass parser;
    if (!parser.ParseFile(fileName) || !parser.SetKey(String("BATTLES"))) return nullptr;
    const ParserValue* count = parser.GetValue(String("NUMBER_OF_BATTLES"));
    if (!count || count->integer < 1) return nullptr;
    const int32_t n = count->integer > kMaxBattles ? kMaxBattles : count->integer;
    std::unique_ptr<Operation> operation(new Operation(fileName, gameMode));
    for (int32_t i = 0; i < n; ++i) {
        if (!parser.SetKey(Numbered("BATTLE_", i))) continue;
        int32_t link[kOutcomeCount];
        QV_Util::Ref<Battle> battle(ReadBattleEntry(parser, gameMode, link));
        if (battle) operation->AppendEntry(battle.Get(), link);
    }
    return Started(std::move(operation));
}

Operation* Operation::WrapBattle(const String& fileName, int32_t gameMode) {
    std::unique_ptr<Operation> operation(new Operation(fileName, gameMode));
    QV_Util::Ref<Battle> battle(Battle::ReadFile(fileName, gameMode));
    if (battle) operation->AppendEntry(battle.Get(), {-1, -1, -1, -1, -1});
    return Started(std::move(operation));
}

void Operation::AppendEntry(Battle* battle, const int32_t (&link)[kOutcomeCount]) {
    BattleEntry entry;
    entry.battle = battle;
    for (int32_t k = 0; k < kOutcomeCount; ++k) entry.link[k] = link[k];
    entries_.push_back(std::move(entry));
}

bool Operation::IsValid() const {
    if (entries_.empty()) return false;
    bool valid = true;
    for (const BattleEntry& entry : entries_) {
        if (!entry.battle || !entry.battle->IsValid()) return false;
        for (int32_t link : entry.link)
            if (link < -1 || link >= GetBattleCount()) valid = false;
    }
    return valid;
}

void Operation::Start() {
    current_ = entries_.empty() ? -1 : 0;
    atStart_ = true;
}

void Operation::ApplyResult(int32_t outcome) {
    atStart_ = false;
    if (IsFinished()) return;
    // Only 0-4 reach here from the game; anything else would read past
    // the five links.
    if (outcome < 0 || outcome >= kOutcomeCount) outcome = 2;
    current_ = entries_[static_cast<size_t>(current_)].link[outcome];
}

void Operation::Clear() { entries_.clear(); }

const Battle* Operation::GetCurrentBattle() const {
    if (current_ < 0 || current_ >= GetBattleCount()) return nullptr;
    return entries_[static_cast<size_t>(current_)].battle.Get();
}

const Battle& NoBattle() {
    static const QV_Util::Ref<Battle> none(new Battle());
    return *none;
}

const Battle& Operation::CurrentBattleOrNone() const {
    const Battle* battle = GetCurrentBattle();
    return battle ? *battle : NoBattle();
}

String Operation::GetBattleFileName() const {
    const Battle* battle = GetCurrentBattle();
    return battle ? battle->GetFileName() : String();
}

void Operation::AppendFileNames(std::vector<String>& names) const {
    names.push_back(GetFileName());
    for (const BattleEntry& entry : entries_)
        if (entry.battle) entry.battle->AppendFileNames(names);
}

void Operation::AppendChecksumFiles(std::vector<String>& names) const {
    if (GetGameMode() >= 1) names.push_back(GetFileName());
    for (const BattleEntry& entry : entries_)
        if (entry.battle) names.push_back(entry.battle->GetFileName());
}

uint8_t Operation::GetChecksum() const {
    std::vector<String> names;
    AppendChecksumFiles(names);
    return ChecksumDistinctFiles(names);
}

uint8_t ChecksumDistinctFiles(const std::vector<String>& names) {
    std::set<std::string> seen;
    uint8_t sum = 0;
    for (const String& name : names)
        if (seen.insert(win::ResolvePath(name.GetNarrow())).second) sum ^= QV_Util::GetFileChecksum(name);
    return sum;
}

void Operation::Read(QV_Util::Archive& archive) {
    Scenario::Read(archive);
    entries_.clear();
    const int32_t count = archive.ReadInt32();
    if (archive.Failed()) return;
    if (count < 0 || !archive.CanRead(static_cast<int64_t>(count) * kLeastEntryBytes)) {
        archive.Fail();
        return;
    }
    for (int32_t i = 0; i < count && !archive.Failed(); ++i) {
        // A stored entry always has its battle; anything else here would
        // leave every later field misread.
        QV_Util::Ref<Battle> battle(new Battle());
        QV_Util::ReadNested(archive, *battle);
        int32_t link[kOutcomeCount];
        for (int32_t& l : link) l = archive.ReadInt32();
        AppendEntry(battle.Get(), link);
    }
    current_ = archive.ReadInt32();
    atStart_ = archive.ReadBool();
    // Progress and links index the entries.
    bool inRange = current_ >= -1 && current_ < count;
    for (const BattleEntry& entry : entries_)
        for (int32_t l : entry.link) inRange = inRange && l >= -1 && l < count;
    if (!inRange) archive.Fail();
    if (archive.Failed()) {
        entries_.clear();
        current_ = -1;
    }
}

void Operation::Write(QV_Util::Archive& archive) const {
    Scenario::Write(archive);
    archive.WriteInt32(GetBattleCount());
    for (const BattleEntry& entry : entries_) {
        entry.battle->Write(archive);
        for (int32_t l : entry.link) archive.WriteInt32(l);
    }
    archive.WriteInt32(current_);
    archive.WriteBool(atStart_);
}

int32_t Operation::GetStreamSize() const {
    int32_t size = Scenario::GetStreamSize();
    for (const BattleEntry& entry : entries_) size += entry.battle->GetStreamSize() + kLinkBytes;
    // The count, the current entry and the flag.
    return size + 9;
}

int32_t Operation::GetMemorySize() const {
    return Object::GetMemorySize() + static_cast<int32_t>(sizeof(Operation) - sizeof(QV_Util::Object) +
                                                          entries_.size() * sizeof(BattleEntry));
}

}  // namespace QV_GameSystem
