// The operation file reader, operation progress and the stored operation.
#include "battle/operation.h"

#include <memory>
#include <set>
#include <string>

#include "core/archive.h"
#include "core/data_checksums.h"
#include "core/file_hash.h"
#include "environment/parser.h"
#include "win/paths.h"

// Builds a chain of battles from an operation file or a single battle file, tracks which entry is
// being played, and stores or restores that progress in an archive. Both builders append entries
// to an operation held by a unique_ptr, and Started hands it out once Fault finds nothing wrong.
// From then on ApplyResult moves current_ along the links until it is -1, and the battle queries
// answer from whichever entry current_ names. Read restores entries and progress in exactly the
// order Write puts them out.
QV_DEFINE_FACTORY_CLASS(QV_GameSystem::Operation, "Operation", QV_GameSystem::Scenario)

namespace QV_GameSystem {

namespace {

using QV_Util::String;

constexpr int32_t kLinkBytes = 4 * kOutcomeCount;
// The least an entry takes in a stream: the nested class name and the links.
constexpr int32_t kLeastEntryBytes = 4 + 6 + kLinkBytes;

String Numbered(const char* prefix, int32_t n) { return String(prefix) + String(n); }

// Sections count from 0, so the first entry is BATTLE_0; error texts use the same names as the
// file.
String SectionName(int32_t n) { return Numbered("BATTLE_", n); }

// One BATTLE_ section's battle and links; null, with the reason, when the
// entry cannot be made.
Battle* ReadBattleEntry(ParserClass& parser, int32_t n, int32_t gameMode, int32_t (&link)[kOutcomeCount],
                        std::string& fault) {
    const std::string section = SectionName(n).GetNarrow();
    const ParserValue* file = parser.GetValue(String("FILENAME"));
    if (!file || file->text.Empty()) {
        fault = section + ": FILENAME is missing or empty";
        return nullptr;
    }
    if (!IsPlainRelativePath(file->text)) {
        fault = section + ": FILENAME \"" + file->text.GetNarrow() + "\" is not a path inside the installation";
        return nullptr;
    }
    // The battle reader moves the parser; the links are read first.
    for (int32_t k = 0; k < kOutcomeCount; ++k) {
        const ParserValue* value = parser.GetValue(Numbered("LINK_", k));
        // A missing link, or one below -1, becomes -1 and ends the operation. A link that is too
        // high is kept as read, so that Fault can refuse the file and name it.
        link[k] = value && value->integer >= -1 ? value->integer : -1;
    }
    Battle* battle = Battle::ReadFile(file->text, gameMode);
    if (!battle) fault = section + ": the battle file \"" + file->text.GetNarrow() + "\" cannot be read or is invalid";
    return battle;
}

// Takes the new operation when it is valid, starting it; else null with
// the reason.
Operation* Started(std::unique_ptr<Operation> operation, std::string* fault) {
    // Start has not run yet, so current_ is still -1 and the search for endless loops begins at
    // entry 0 alone.
    const std::string why = operation->Fault();
    if (!why.empty()) {
        if (fault) *fault = why;
        return nullptr;
    }
    operation->Start();
    // Ownership passes to the caller only here; on a refusal the unique_ptr frees the operation
    // and its battles.
    return operation.release();
}

Operation* Refused(std::string* fault, const std::string& why) {
    if (fault) *fault = why;
    return nullptr;
}

}  // namespace

Operation* Operation::ReadFile(const String& fileName, int32_t gameMode, std::string* fault) {
    ParserClass parser;
    if (!parser.ParseFile(fileName)) return Refused(fault, "the file cannot be read");
    if (!parser.SetKey(String("BATTLES"))) return Refused(fault, "the BATTLES section is missing");
    const ParserValue* count = parser.GetValue(String("NUMBER_OF_BATTLES"));
    if (!count || count->integer < 1) return Refused(fault, "NUMBER_OF_BATTLES is missing or below 1");
    std::unique_ptr<Operation> operation(new Operation(fileName, gameMode));
    // Links count the entries, so an entry left out would send every link
    // past it to the wrong battle: the file is refused instead.
    for (int32_t i = 0; i < count->integer; ++i) {
        // The key is set afresh for each entry because reading the previous battle moved the
        // parser. A count larger than the sections present stops at the first one missing.
        if (!parser.SetKey(SectionName(i))) return Refused(fault, SectionName(i).GetNarrow() + std::string(": the section is missing"));
        int32_t link[kOutcomeCount];
        std::string why;
        // The Ref holds the battle until AppendEntry has taken its own reference, and frees it if
        // the loop returns early.
        QV_Util::Ref<Battle> battle(ReadBattleEntry(parser, i, gameMode, link, why));
        if (!battle) return Refused(fault, why);
        operation->AppendEntry(battle.Get(), link);
    }
    return Started(std::move(operation), fault);
}

Operation* Operation::WrapBattle(const String& fileName, int32_t gameMode, std::string* fault) {
    // The operation takes the battle file's own name, so that name can occur twice in the checksum
    // list; the distinct-file functions count it once.
    std::unique_ptr<Operation> operation(new Operation(fileName, gameMode));
    std::string why;
    QV_Util::Ref<Battle> battle(Battle::ReadFile(fileName, gameMode, &why));
    if (!battle) return Refused(fault, why);
    operation->AppendEntry(battle.Get(), {-1, -1, -1, -1, -1});
    return Started(std::move(operation), fault);
}

void Operation::AppendEntry(Battle* battle, const int32_t (&link)[kOutcomeCount]) {
    BattleEntry entry;
    entry.battle = battle;
    for (int32_t k = 0; k < kOutcomeCount; ++k) entry.link[k] = link[k];
    entries_.push_back(std::move(entry));
}

// Checks run from cheap to dependent: battles and link ranges first, because the loop search uses
// links as indexes. With 3 entries, links -1 to 2 pass and 3 is refused.
std::string Operation::Fault() const {
    if (entries_.empty()) return "no battle";
    const int32_t count = GetBattleCount();
    for (int32_t i = 0; i < count; ++i) {
        const BattleEntry& entry = entries_[static_cast<size_t>(i)];
        const std::string section = SectionName(i).GetNarrow();
        if (!entry.battle || !entry.battle->IsValid()) return section + ": no valid battle";
        for (int32_t k = 0; k < kOutcomeCount; ++k)
            if (entry.link[k] < -1 || entry.link[k] >= count)
                return section + ": LINK_" + std::to_string(k) + " " + std::to_string(entry.link[k]) +
                       " names no battle (0 to " + std::to_string(count - 1) + ", or -1 for the end)";
    }
    const int32_t stuck = FirstEntryThatCannotEnd();
    if (stuck >= 0)
        return SectionName(stuck).GetNarrow() + std::string(": its links loop and never reach the end (-1)");
    return "";
}

// One link that leads out is enough for an entry to count as able to end. If every link of 0 goes
// to 1 and every link of 1 to 0, the result is 0, even when an entry 2 ends; if a single link of 1
// is -1, both can end and the result is -1.
int32_t Operation::FirstEntryThatCannotEnd() const {
    // Backwards from the end: the entries with a link of -1, then those
    // that link to one of them, and so on. Links are within range here.
    const size_t count = entries_.size();
    std::vector<std::vector<int32_t>> linkedFrom(count);
    std::vector<bool> ends(count, false);
    std::vector<int32_t> walk;
    for (size_t i = 0; i < count; ++i)
        for (int32_t l : entries_[i].link) {
            // An entry with several links to the same target is listed there several times; the
            // test of ends below keeps it from being walked twice.
            if (l >= 0) linkedFrom[static_cast<size_t>(l)].push_back(static_cast<int32_t>(i));
            else if (!ends[i]) {
                ends[i] = true;
                walk.push_back(static_cast<int32_t>(i));
            }
        }
    while (!walk.empty()) {
        const int32_t at = walk.back();
        walk.pop_back();
        for (int32_t from : linkedFrom[static_cast<size_t>(at)])
            if (!ends[static_cast<size_t>(from)]) {
                ends[static_cast<size_t>(from)] = true;
                walk.push_back(from);
            }
    }
    // Forwards from where play starts and from where it stands: any entry
    // reached from there must still be able to end.
    std::vector<bool> reached(count, false);
    // After a Read, current_ may stand at an entry that 0 does not lead to, so both are starting
    // points. A current_ of -1 is skipped, and one of 0 is not walked twice.
    for (int32_t start : {int32_t(0), current_})
        if (start >= 0 && start < static_cast<int32_t>(count) && !reached[static_cast<size_t>(start)]) {
            reached[static_cast<size_t>(start)] = true;
            walk.push_back(start);
        }
    int32_t first = -1;
    while (!walk.empty()) {
        const int32_t at = walk.back();
        walk.pop_back();
        // The stack does not visit entries in ascending order, so the lowest index is picked by
        // comparison.
        if (!ends[static_cast<size_t>(at)] && (first < 0 || at < first)) first = at;
        for (int32_t l : entries_[static_cast<size_t>(at)].link)
            if (l >= 0 && !reached[static_cast<size_t>(l)]) {
                reached[static_cast<size_t>(l)] = true;
                walk.push_back(l);
            }
    }
    return first;
}

void Operation::Start() {
    // An operation without entries starts out finished.
    current_ = entries_.empty() ? -1 : 0;
    atStart_ = true;
}

void Operation::ApplyResult(int32_t outcome) {
    atStart_ = false;
    if (IsFinished()) return;
    // With links {1, 1, -1, -1, -1}, outcome 0 goes on to entry 1 and outcome 2 finishes the
    // operation.
    current_ = entries_[static_cast<size_t>(current_)].link[outcome];
}

void Operation::Clear() { entries_.clear(); }

const Battle* Operation::GetCurrentBattle() const {
    // The upper bound matters after Clear, which empties the entries but leaves current_ as it
    // was.
    if (current_ < 0 || current_ >= GetBattleCount()) return nullptr;
    return entries_[static_cast<size_t>(current_)].battle.Get();
}

const Battle& NoBattle() {
    // Made on the first call and held by a static Ref, so the reference returned stays good for
    // the rest of the run.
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
    // Each battle adds its own list of names here, whereas the checksum list takes only the battle
    // file itself.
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
    // Names are compared by resolved path, and only the first spelling of a file is summed.
    // Without this a file listed twice would give x ^ x = 0 and drop out of the checksum.
    for (const String& name : names)
        if (seen.insert(win::ResolvePath(name.GetNarrow())).second) sum ^= QV_Util::GetFileChecksum(name);
    return sum;
}

uint64_t HashDistinctFiles(const std::vector<String>& names) {
    std::set<std::string> seen;
    QV_Util::FileHash hash;
    for (const String& name : names)
        if (seen.insert(win::ResolvePath(name.GetNarrow())).second) hash.File(name.GetNarrow());
    return hash.Value();
}

void Operation::Read(QV_Util::Archive& archive) {
    Scenario::Read(archive);
    entries_.clear();
    const int32_t count = archive.ReadInt32();
    if (archive.Failed()) return;
    // An entry takes at least 30 bytes, so a count of 1000 needs 30000 bytes left in the stream.
    // The product is formed in 64 bits so that a huge count cannot overflow, and the test comes
    // before any battle is made.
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
    // The range checks wait until all is read, since a link may name a later entry. A current
    // entry of -1 is accepted: it is a finished operation.
    atStart_ = archive.ReadBool();
    // Progress and links index the entries.
    bool inRange = current_ >= -1 && current_ < count;
    for (const BattleEntry& entry : entries_)
        for (int32_t l : entry.link) inRange = inRange && l >= -1 && l < count;
    if (!inRange) archive.Fail();
    // A failure at any point after the count leaves no half-read chain: the operation ends up
    // empty and finished.
    if (archive.Failed()) {
        entries_.clear();
        current_ = -1;
    }
}

// Every entry must have its battle here, as Read expects one for each. A field added here needs
// its match in Read and in GetStreamSize.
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
    // The Object part is subtracted because the base call already counts it. Entries are counted
    // by their own size, without the battles they refer to.
    return Object::GetMemorySize() + static_cast<int32_t>(sizeof(Operation) - sizeof(QV_Util::Object) +
                                                          entries_.size() * sizeof(BattleEntry));
}

}  // namespace QV_GameSystem
