#pragma once
// A campaign: a chain of operations, and the way every battle is played. A
// campaign file (".cpn") gives several operations; an operation file or a
// battle file is wrapped into a campaign of one operation. The loaded
// campaign is TheCampaign; it answers every question about the current
// battle through its current operation, moves the play along when a
// battle's outcome is applied, keeps the last outcome on each world, lists
// the files it was built from and gives the checksum both machines compare.
//
// Campaign file (ParserClass): [OPERATIONS] NUMBER_OF_OPERATIONS (at least
// 1) and OPERATION_n, the operation files. A file
// with a missing, unreadable or invalid operation is refused whole, rather
// than playing on without it. OPERATION_n may come from the other machine,
// so only a relative path of plain names is opened.
//
// Stream form (save games, the first object of one) after the scenario
// part: int32 operation count, each operation as a nested "Operation"
// object, int32 current operation, a byte at-start flag, int32 world-result
// count and that many pairs (world index, outcome) in ascending index. Read
// fails the archive on another nested class or a current operation outside
// -1 to count - 1, and rebuilds the file list, which is not stored.
//
// Campaigns are save-game objects: no packet, frame or replay log builds
// one. Only the game thread uses them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "battle/operation.h"

namespace QV_Util {
class Archive;
}

namespace QV_GameSystem {

class Campaign : public Scenario, public CurrentBattleQueries<Campaign> {
    QV_DECLARE_FACTORY_CLASS(Campaign)

public:
    // The most OPERATION_ keys a listing of the file's names walks.
    static constexpr int32_t kMaxOperations = 10000;

    // Game mode -1, no operations, finished, at start.
    Campaign() : Scenario(-1) {}
    Campaign(const QV_Util::String& fileName, int32_t gameMode) : Scenario(fileName, gameMode) {}

    // Each gives a new, started campaign with its file list (count 0, for
    // the caller to take), or null with the reason in one line in fault and
    // a "GS Warning" in the log. The game mode is the options' (0 battle, 1
    // operation, 2 campaign); the campaign's file name is the file given.
    static Campaign* LoadCampaign(const QV_Util::String& fileName, int32_t gameMode, std::string* fault = nullptr);
    static Campaign* LoadOperation(const QV_Util::String& fileName, int32_t gameMode, std::string* fault = nullptr);
    static Campaign* LoadBattle(const QV_Util::String& fileName, int32_t gameMode, std::string* fault = nullptr);
    // A started campaign of one operation of this battle, made in memory
    // (scripted battles): no file, and the battle need not be valid.
    static Campaign* WrapBattleObject(Battle* battle);

    // Takes a reference to the operation.
    void AppendOperation(Operation* operation);
    // Why the campaign cannot be played, in one line naming the operation
    // and its fault; empty when it can.
    std::string Fault() const;
    bool IsValid() const { return Fault().empty(); }
    void Start();
    // Records the outcome under the current battle's world, clears the
    // at-start flag, moves the current operation along and on to the next
    // operation when it finishes. The outcome is 0-4.
    void ApplyResult(int32_t outcome);
    void RecordWorldResult(int32_t outcome);
    // The last outcome on that world; -1 when none.
    int32_t GetWorldResult(int32_t world) const;
    bool HasWorldResult(int32_t world) const { return worldResults_.count(world) != 0; }
    const std::map<int32_t, int32_t>& GetWorldResults() const { return worldResults_; }
    bool IsFinished() const { return current_ == -1; }
    bool IsAtStart() const { return atStart_; }
    // The current operation's flag; false when finished.
    bool IsOperationAtStart() const;
    int32_t GetCurrentOperation() const { return current_; }
    int32_t GetOperationCount() const { return static_cast<int32_t>(operations_.size()); }
    // For a valid index only.
    Operation* GetOperation(int32_t i) const { return operations_[static_cast<size_t>(i)].Get(); }
    bool IsSingleOperation() const { return operations_.size() == 1; }
    // The battles of every operation add up to one.
    bool IsSingleBattle() const;
    // Releases every operation, empties the world results and the file list.
    void Clear();

    // The campaign's own file, then each operation's file and its battles'
    // files; duplicates stay.
    void BuildFileList();
    const std::vector<QV_Util::String>& GetFileList() const { return fileList_; }
    // Empty when finished.
    QV_Util::String GetBattleFileName() const;
    QV_Util::String GetOperationFileName() const;

    // GetWorldFileName in lower case.
    std::string GetWorldFileLower() const;
    // The current operation's current battle, or NoBattle when finished.
    const Battle& CurrentBattleOrNone() const;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;
    // One byte: the XOR of every distinct file the campaign was built from
    // (the campaign file under game mode 2, the operation files under 1 or
    // more, every battle file), each counted once.
    uint8_t GetChecksum() const override;
    // XXH3 over the same files (HashDistinctFiles), which the join compares
    // where one byte would let two files pass for one.
    uint64_t GetFileHash() const;

private:
    std::vector<QV_Util::String> ChecksumFiles() const;
    std::vector<QV_Util::Ref<Operation>> operations_;
    int32_t current_ = -1;
    bool atStart_ = true;
    std::map<int32_t, int32_t> worldResults_;  // world index -> outcome
    std::vector<QV_Util::String> fileList_;  // rebuilt, not stored
};
QV_REGISTER_CLASS(Campaign)

// Load the file under game mode 2, 1 or 0, give its checksum and release
// it; 0 when it does not load. `loaded` tells a load that failed from a
// checksum of 0.
uint8_t ChecksumCampaignFile(const QV_Util::String& fileName, bool* loaded = nullptr);
uint8_t ChecksumOperationFile(const QV_Util::String& fileName, bool* loaded = nullptr);
uint8_t ChecksumBattleFile(const QV_Util::String& fileName, bool* loaded = nullptr);

// The files a scenario file names, as written, without loading it: read
// as a campaign file (game mode 2) its operation files, as an operation
// file (1) its battle files; a battle file (0) names none, whatever
// sections it holds.
std::vector<QV_Util::String> ListedScenarioFiles(const QV_Util::String& fileName, int32_t gameMode);

// Why a campaign read from a save cannot be played, in one line: its Fault,
// or a file it names that is there but is no regular file (a device or a
// folder, which no reader opens). Empty when it can.
std::string SavedCampaignFault(const Campaign& campaign);

// Adds a non-null object to the archive; true when it was added.
bool AddToArchive(QV_Util::Archive& archive, QV_Util::Object* object);
// The first object of the archive whose class is exactly Campaign, or null.
Campaign* FindCampaignInArchive(const QV_Util::Archive& archive);

// The current campaign; null when none. Game thread only.
extern Campaign* TheCampaign;
// Makes the campaign current (null: none): takes a reference to it, then
// releases the one before.
void SetCurrentCampaign(Campaign* campaign);

}  // namespace QV_GameSystem
