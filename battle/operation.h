#pragma once
// An operation: a chain of battles. Each entry is a battle with five result
// links naming the entry played after each outcome (-1 ends the operation).
// Operations are read from operation files (".op") or wrap one battle file,
// and answer every query about the current battle with the current entry's
// battle, or with the battle's defaults once finished.
//
// Operation file (ParserClass): [BATTLES] NUMBER_OF_BATTLES (at least 1),
// then [BATTLE_n] FILENAME and LINK_0 ... LINK_4. Links
// count the entries, so a file with an entry whose section, file or battle
// is missing or invalid is refused whole, as is one whose links can loop
// without ever ending. FILENAME may come from the other machine, so only a
// relative path of plain names is opened.
//
// Stream form (save games) after the scenario part: int32 entry count, then
// per entry the battle as a nested "Battle" object and its five links,
// then int32 current entry and a byte at-start flag. Read fails the archive
// on another nested class, or on a current entry or link outside -1 to
// count - 1, which would index past the entries.
#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle_file.h"
#include "core/counted_ref.h"

namespace QV_GameSystem {

// A battle with nothing in it, whose answers are the defaults of a missing
// battle.
const Battle& NoBattle();

// Every query of a battle (battle_file.h), answered by the owner's current
// battle: Owner::CurrentBattleOrNone gives it, or NoBattle once there is
// none, whose answers are -1, 0, empty, {0, 0, 0, -1}, {0, 0} or
// {-1, -1, 0}.
template <class Owner>
class CurrentBattleQueries {
public:
    int32_t GetWorldIndex() const { return Current().GetWorldIndex(); }
    QV_Util::String GetWorldName() const { return Current().GetWorldName(); }
    QV_Util::String GetWorldFileName() const { return Current().GetWorldFileName(); }
    QV_Util::String GetWorldFile() const { return Current().GetWorldFile(); }
    QV_Util::String GetCoverFileName() const { return Current().GetCoverFileName(); }
    QV_Util::String GetCoverFile() const { return Current().GetCoverFile(); }
    const QAI::GroupList& GetReserveList(int32_t side) const { return Current().GetReserveList(side); }
    const QAI::GroupList& GetGroupList(int32_t side) const { return Current().GetGroupList(side); }
    int32_t GetPurchasePoints(int32_t side) const { return Current().GetPurchasePoints(side); }
    int32_t GetControlCount() const { return Current().GetControlCount(); }
    const ControlLocation& GetControl(int32_t i) const { return Current().GetControl(i); }
    int32_t GetVictoryLocationCount() const { return Current().GetVictoryLocationCount(); }
    const LocationPosition& GetVictoryLocation(int32_t i) const { return Current().GetVictoryLocation(i); }
    const LocationValue& GetVictoryLocationValue(int32_t i) const { return Current().GetVictoryLocationValue(i); }
    const QV_Util::String& GetBriefingText(int32_t side) const { return Current().GetBriefingText(side); }
    const QV_Util::String& GetVictoryText(int32_t side, int32_t outcome) const {
        return Current().GetVictoryText(side, outcome);
    }

private:
    const Battle& Current() const { return static_cast<const Owner*>(this)->CurrentBattleOrNone(); }
};

class Operation : public Scenario, public CurrentBattleQueries<Operation> {
    QV_DECLARE_FACTORY_CLASS(Operation)

public:
    // The most BATTLE_ sections a listing of the file's names walks.
    static constexpr int32_t kMaxBattles = 10000;

    struct BattleEntry {
        QV_Util::Ref<Battle> battle;
        int32_t link[kOutcomeCount] = {-1, -1, -1, -1, -1};
    };

    // Game mode -1, no entries, finished, at start.
    Operation() : Scenario(-1) {}
    Operation(const QV_Util::String& fileName, int32_t gameMode) : Scenario(fileName, gameMode) {}

    // A new, started operation (count 0, for the caller to take), or null
    // with the reason in one line in fault.
    static Operation* ReadFile(const QV_Util::String& fileName, int32_t gameMode, std::string* fault = nullptr);
    // One entry, the battle of that file, every link -1; null when the
    // battle cannot be read or is invalid.
    static Operation* WrapBattle(const QV_Util::String& fileName, int32_t gameMode, std::string* fault = nullptr);

    // Takes a reference to the battle.
    void AppendEntry(Battle* battle, const int32_t (&link)[kOutcomeCount]);
    // Why the operation cannot be played, in one line naming its BATTLE_
    // section; empty when it can: it needs an entry, every battle there and
    // valid, every link within -1 to count - 1, and from every entry that
    // play can reach from the first or the current one, a way to the end.
    std::string Fault() const;
    bool IsValid() const { return Fault().empty(); }
    void Start();
    // Clears the at-start flag and follows the current entry's link for
    // the outcome, 0-4: the callers pass no other.
    void ApplyResult(int32_t outcome);
    bool IsFinished() const { return current_ == -1; }
    bool IsAtStart() const { return atStart_; }
    int32_t GetCurrentEntry() const { return current_; }
    int32_t GetBattleCount() const { return static_cast<int32_t>(entries_.size()); }
    bool IsSingleBattle() const { return entries_.size() == 1; }
    // For a valid index only.
    const BattleEntry& GetEntry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
    Battle* GetBattle(int32_t i) const { return entries_[static_cast<size_t>(i)].battle.Get(); }
    // Releases every battle.
    void Clear();

    // The current entry's battle; null when finished.
    const Battle* GetCurrentBattle() const;
    const Battle& CurrentBattleOrNone() const;
    // Empty when finished.
    QV_Util::String GetBattleFileName() const;
    // The operation's own file name, then each entry's battle file.
    void AppendFileNames(std::vector<QV_Util::String>& names) const;
    // The files the checksum covers, each once: the operation file under
    // game mode 1 or more, then every entry's battle file.
    void AppendChecksumFiles(std::vector<QV_Util::String>& names) const;


    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;
    // XOR of every distinct file AppendChecksumFiles lists.
    uint8_t GetChecksum() const override;

private:
    // The lowest entry reached from the first or the current one whose
    // links never lead to -1; -1 when none. Links must be in range.
    int32_t FirstEntryThatCannotEnd() const;

    std::vector<BattleEntry> entries_;
    int32_t current_ = -1;
    bool atStart_ = true;
};
QV_REGISTER_CLASS(Operation)

// The XOR of the file checksums of every distinct file in the list (two
// spellings of one file count once), so a file named twice cannot cancel
// itself out.
uint8_t ChecksumDistinctFiles(const std::vector<QV_Util::String>& names);
// The same files, each once in the order of the list, under XXH3 (each
// name in lower case, its bytes and its length): what two machines compare
// before they play the scenario.
uint64_t HashDistinctFiles(const std::vector<QV_Util::String>& names);

}  // namespace QV_GameSystem
