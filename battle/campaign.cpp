// The campaign file reader, campaign progress, world results, the stored
// campaign and the current campaign.
#include "battle/campaign.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/archive.h"
#include "environment/parser.h"
#include "win/debug.h"
#include "win/paths.h"

// Loads a campaign file, a single operation or a single battle as one Campaign, and keeps its
// progress. The loaders gather operations, and Started checks them, makes the first current and
// builds the file list. ApplyResult then records each outcome and moves current_ forward until it
// becomes -1 at the end. Read and Write carry that progress through an archive and must agree
// field by field. SetCurrentCampaign changes which campaign the game holds as TheCampaign.
QV_DEFINE_FACTORY_CLASS(QV_GameSystem::Campaign, "Campaign", QV_GameSystem::Scenario)

namespace QV_GameSystem {

// Holds a counted reference that SetCurrentCampaign takes and gives back; a direct assignment
// would upset the count.
Campaign* TheCampaign = nullptr;

namespace {

using QV_Util::String;

// A world number and its outcome, four bytes each.
constexpr int32_t kWorldResultBytes = 8;
// The least an operation takes in a stream: its nested class name.
constexpr int32_t kLeastOperationBytes = 4 + 9;

// Null, with the reason in fault and in the log, where the game's readers
// leave their warnings.
Campaign* Refused(const String& fileName, std::string* fault, const std::string& why) {
    win::DebugOutput("GS Warning: File \"" + std::string(fileName.GetNarrow()) + "\" cannot be played: " + why + "\n");
    if (fault) *fault = why;
    return nullptr;
}

// Takes the new campaign when it is valid: started, with its file list.
// Else null, with the reason in fault and in the log.
Campaign* Started(std::unique_ptr<Campaign> campaign, std::string* fault) {
    // An empty string means valid. On a fault the unique_ptr deletes the campaign as this returns;
    // otherwise release hands the bare pointer to the caller.
    const std::string why = campaign->Fault();
    if (!why.empty()) return Refused(campaign->GetFileName(), fault, why);
    campaign->Start();
    campaign->BuildFileList();
    return campaign.release();
}

using MakeOperation = Operation* (*)(const String&, int32_t, std::string*);

// One operation made from the file by make, as the whole campaign.
Campaign* Wrapped(const String& fileName, int32_t gameMode, MakeOperation make, std::string* fault) {
    std::unique_ptr<Campaign> campaign(new Campaign(fileName, gameMode));
    std::string why;
    // The local reference keeps the operation alive until the campaign has its own, and drops it
    // if the load stops before then.
    QV_Util::Ref<Operation> operation(make(fileName, gameMode, &why));
    if (!operation) return Refused(fileName, fault, why);
    campaign->AppendOperation(operation.Get());
    return Started(std::move(campaign), fault);
}

// Takes over the loaded campaign through a reference, so it is freed once summed. A failed load
// returns 0, which loaded tells apart from a sum that happens to be 0.
uint8_t Checksum(Campaign* loadedCampaign, bool* loaded) {
    QV_Util::Ref<Campaign> campaign(loadedCampaign);
    if (loaded) *loaded = static_cast<bool>(campaign);
    return campaign ? campaign->GetChecksum() : 0;
}

}  // namespace

Campaign* Campaign::LoadCampaign(const String& fileName, int32_t gameMode, std::string* fault) {
    ParserClass parser;
    if (!parser.ParseFile(fileName)) return Refused(fileName, fault, "the file cannot be read");
    if (!parser.SetKey(String("OPERATIONS"))) return Refused(fileName, fault, "the OPERATIONS section is missing");
    const ParserValue* count = parser.GetValue(String("NUMBER_OF_OPERATIONS"));
    if (!count || count->integer < 1) return Refused(fileName, fault, "NUMBER_OF_OPERATIONS is missing or below 1");
    std::unique_ptr<Campaign> campaign(new Campaign(fileName, gameMode));
    // An operation left out would go unplayed without a word: the file is
    // refused instead.
    for (int32_t i = 0; i < count->integer; ++i) {
        // A count above the entries present is caught here: with 5 declared and only OPERATION_0
        // to OPERATION_2 given, OPERATION_3 refuses the file.
        const std::string key = "OPERATION_" + std::to_string(i);
        const ParserValue* file = parser.GetValue(String(key.c_str()));
        if (!file || file->text.Empty()) return Refused(fileName, fault, key + " is missing or empty");
        const std::string name = file->text.GetNarrow();
        // Checked before ReadFile, so a path leading out of the installation is never opened.
        if (!IsPlainRelativePath(file->text))
            return Refused(fileName, fault, key + " \"" + name + "\" is not a path inside the installation");
        std::string why;
        QV_Util::Ref<Operation> operation(Operation::ReadFile(file->text, gameMode, &why));
        // The operation's own reason is kept behind its key and file name, so the message leads to
        // the faulty entry.
        if (!operation) return Refused(fileName, fault, key + " \"" + name + "\": " + why);
        campaign->AppendOperation(operation.Get());
    }
    return Started(std::move(campaign), fault);
}

Campaign* Campaign::LoadOperation(const String& fileName, int32_t gameMode, std::string* fault) {
    return Wrapped(fileName, gameMode, &Operation::ReadFile, fault);
}

Campaign* Campaign::LoadBattle(const String& fileName, int32_t gameMode, std::string* fault) {
    return Wrapped(fileName, gameMode, &Operation::WrapBattle, fault);
}

// Wraps a battle already in memory, which must not be null. Unlike Started it runs no fault check,
// and it starts the operation itself before the campaign. The result comes back without a
// reference added here.
Campaign* Campaign::WrapBattleObject(Battle* battle) {
    QV_Util::Ref<Operation> operation(new Operation(battle->GetFileName(), battle->GetGameMode()));
    operation->AppendEntry(battle, {-1, -1, -1, -1, -1});
    operation->Start();
    auto* campaign = new Campaign(battle->GetFileName(), battle->GetGameMode());
    campaign->AppendOperation(operation.Get());
    campaign->Start();
    campaign->BuildFileList();
    return campaign;
}

void Campaign::AppendOperation(Operation* operation) { operations_.emplace_back(operation); }

// Reports only the first faulty operation, by number and file name; an empty string means the
// campaign can be played.
std::string Campaign::Fault() const {
    if (operations_.empty()) return "no operation";
    for (size_t i = 0; i < operations_.size(); ++i) {
        const std::string why = operations_[i] ? operations_[i]->Fault() : "missing";
        if (!why.empty())
            return "OPERATION_" + std::to_string(i) + " \"" + std::string(operations_[i] ? operations_[i]->GetFileName().GetNarrow() : "") + "\": " + why;
    }
    return "";
}

void Campaign::Start() {
    // With no operations this is -1, the same value ApplyResult sets after the last one. Recorded
    // world results are left as they are.
    current_ = operations_.empty() ? -1 : 0;
    atStart_ = true;
}

// A later outcome for the same world replaces the earlier one.
void Campaign::RecordWorldResult(int32_t outcome) { worldResults_[GetWorldIndex()] = outcome; }

void Campaign::ApplyResult(int32_t outcome) {
    // Recorded before the operation moves on, because the world index is asked of the campaign as
    // it stands now. A finished campaign still records the outcome but advances nothing.
    RecordWorldResult(outcome);
    atStart_ = false;
    if (IsFinished()) return;
    Operation& operation = *operations_[static_cast<size_t>(current_)];
    operation.ApplyResult(outcome);
    // current_ only grows once the operation is finished. With two operations, ending the first
    // gives 1; ending the second gives 2, which reaches the count and becomes -1.
    if (operation.IsFinished() && ++current_ >= GetOperationCount()) current_ = -1;
}

// Returns -1 for a world without a recorded result.
int32_t Campaign::GetWorldResult(int32_t world) const {
    const auto found = worldResults_.find(world);
    return found == worldResults_.end() ? -1 : found->second;
}

bool Campaign::IsOperationAtStart() const {
    return !IsFinished() && operations_[static_cast<size_t>(current_)]->IsAtStart();
}

// Counts battles over all operations, so it depends on the content and not on the game mode.
bool Campaign::IsSingleBattle() const {
    int32_t battles = 0;
    for (const QV_Util::Ref<Operation>& operation : operations_) battles += operation->GetBattleCount();
    return battles == 1;
}

void Campaign::Clear() {
    operations_.clear();
    worldResults_.clear();
    fileList_.clear();
}

void Campaign::BuildFileList() {
    // Emptied first, so a repeated call does not list files twice.
    fileList_.clear();
    fileList_.push_back(GetFileName());
    for (const QV_Util::Ref<Operation>& operation : operations_) operation->AppendFileNames(fileList_);
}

const Battle& Campaign::CurrentBattleOrNone() const {
    // Clear empties the operations without resetting current_, so the index is tested against the
    // count as well.
    if (IsFinished() || current_ >= GetOperationCount()) return NoBattle();
    const Battle* battle = operations_[static_cast<size_t>(current_)]->GetCurrentBattle();
    return battle ? *battle : NoBattle();
}

String Campaign::GetBattleFileName() const { return IsFinished() ? String() : CurrentBattleOrNone().GetFileName(); }

String Campaign::GetOperationFileName() const {
    return IsFinished() ? String() : operations_[static_cast<size_t>(current_)]->GetFileName();
}

std::string Campaign::GetWorldFileLower() const {
    std::string name = GetWorldFileName().GetNarrow();
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 127 can give.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::vector<String> Campaign::ChecksumFiles() const {
    std::vector<String> names;
    // Only in mode 2 is the campaign's own file added here; in the other modes the names come from
    // the operations alone.
    if (GetGameMode() == 2) names.push_back(GetFileName());
    for (const QV_Util::Ref<Operation>& operation : operations_) operation->AppendChecksumFiles(names);
    return names;
}

uint8_t Campaign::GetChecksum() const { return ChecksumDistinctFiles(ChecksumFiles()); }

uint64_t Campaign::GetFileHash() const { return HashDistinctFiles(ChecksumFiles()); }

// Takes the fields in the order Write puts them. Any failure from the operations onward leaves an
// empty, finished campaign instead of a half-read one.
void Campaign::Read(QV_Util::Archive& archive) {
    Scenario::Read(archive);
    operations_.clear();
    worldResults_.clear();
    const int32_t count = archive.ReadInt32();
    if (archive.Failed()) return;
    // Turns away an impossible count before the loop makes objects for it: 3 operations need at
    // least 39 bytes left. The 64-bit product cannot overflow.
    if (count < 0 || !archive.CanRead(static_cast<int64_t>(count) * kLeastOperationBytes)) {
        archive.Fail();
        return;
    }
    for (int32_t i = 0; i < count && !archive.Failed(); ++i) {
        QV_Util::Ref<Operation> operation(new Operation());
        QV_Util::ReadNested(archive, *operation);
        AppendOperation(operation.Get());
    }
    current_ = archive.ReadInt32();
    atStart_ = archive.ReadBool();
    const int32_t results = archive.ReadInt32();
    if (!archive.Failed() && (results < 0 || !archive.CanRead(static_cast<int64_t>(results) * kWorldResultBytes)))
        archive.Fail();
    for (int32_t i = 0; i < results && !archive.Failed(); ++i) {
        // Read in a statement of its own, so the world is surely taken from the stream before its
        // outcome.
        const int32_t world = archive.ReadInt32();
        worldResults_[world] = archive.ReadInt32();
    }
    // With 2 operations, -1 (finished), 0 and 1 pass, while 2 fails. Later code indexes
    // operations_ with this value.
    if (current_ < -1 || current_ >= count) archive.Fail();
    if (archive.Failed()) {
        operations_.clear();
        worldResults_.clear();
        current_ = -1;
    }
    // Also run after a failure, when the list shrinks to the campaign's own file name.
    BuildFileList();
}

// A change to the order or width of a field here must be made in Read and GetStreamSize too.
void Campaign::Write(QV_Util::Archive& archive) const {
    Scenario::Write(archive);
    archive.WriteInt32(GetOperationCount());
    for (const QV_Util::Ref<Operation>& operation : operations_) operation->Write(archive);
    archive.WriteInt32(current_);
    archive.WriteBool(atStart_);
    archive.WriteInt32(static_cast<int32_t>(worldResults_.size()));
    // The map keeps its keys ascending.
    for (const auto& [world, outcome] : worldResults_) {
        archive.WriteInt32(world);
        archive.WriteInt32(outcome);
    }
}

int32_t Campaign::GetStreamSize() const {
    int32_t size = Scenario::GetStreamSize();
    for (const QV_Util::Ref<Operation>& operation : operations_) size += operation->GetStreamSize();
    // The count, the current operation, the flag and the result count.
    return size + kWorldResultBytes * static_cast<int32_t>(worldResults_.size()) + 13;
}

int32_t Campaign::GetMemorySize() const {
    // The Object part is subtracted from the class size because the base call stands for it.
    // Operations count as references only, without their contents.
    return Object::GetMemorySize() +
           static_cast<int32_t>(sizeof(Campaign) - sizeof(QV_Util::Object) +
                                operations_.size() * sizeof(QV_Util::Ref<Operation>) +
                                worldResults_.size() * 2 * sizeof(int32_t) + fileList_.size() * sizeof(String));
}

uint8_t ChecksumCampaignFile(const String& fileName, bool* loaded) {
    return Checksum(Campaign::LoadCampaign(fileName, 2), loaded);
}

uint8_t ChecksumOperationFile(const String& fileName, bool* loaded) {
    return Checksum(Campaign::LoadOperation(fileName, 1), loaded);
}

uint8_t ChecksumBattleFile(const String& fileName, bool* loaded) {
    return Checksum(Campaign::LoadBattle(fileName, 0), loaded);
}

// Collects the names a file lists without loading them. Where LoadCampaign would refuse the file,
// a missing, empty or outside path is just skipped here; modes other than 1 and 2 give an empty
// list.
std::vector<String> ListedScenarioFiles(const String& fileName, int32_t gameMode) {
    std::vector<String> names;
    ParserClass parser;
    if ((gameMode != 1 && gameMode != 2) || !parser.ParseFile(fileName)) return names;
    auto take = [&names, &parser](const String& key) {
        const ParserValue* file = parser.GetValue(key);
        if (file && !file->text.Empty() && IsPlainRelativePath(file->text)) names.push_back(file->text);
    };
    if (gameMode == 2) {
        if (!parser.SetKey(String("OPERATIONS"))) return names;
        const ParserValue* count = parser.GetValue(String("NUMBER_OF_OPERATIONS"));
        // Capped, so a huge count cannot keep the loop going; a negative one runs it zero times.
        const int32_t n = count ? std::min(count->integer, Campaign::kMaxOperations) : 0;
        for (int32_t i = 0; i < n; ++i) take(String("OPERATION_") + String(i));
    } else if (parser.SetKey(String("BATTLES"))) {
        const ParserValue* count = parser.GetValue(String("NUMBER_OF_BATTLES"));
        const int32_t n = count ? std::min(count->integer, Operation::kMaxBattles) : 0;
        for (int32_t i = 0; i < n; ++i)
            if (parser.SetKey(String("BATTLE_") + String(i))) take(String("FILENAME"));
    }
    return names;
}

std::string SavedCampaignFault(const Campaign& campaign) {
    std::string fault = campaign.Fault();
    for (const String& file : campaign.GetFileList()) {
        if (!fault.empty()) break;
        const std::string name = file.GetNarrow();
        // A file that does not exist passes here; only one that exists and is not a regular file
        // is a fault.
        if (win::FileExists(name) && !win::IsRegularFile(name)) fault = "names \"" + name + "\", which is not a regular file";
    }
    return fault;
}

// A null object gives false and leaves the archive untouched.
bool AddToArchive(QV_Util::Archive& archive, QV_Util::Object* object) { return object && archive.Add(object); }

Campaign* FindCampaignInArchive(const QV_Util::Archive& archive) {
    for (int32_t i = 0; i < archive.GetCount(); ++i) {
        QV_Util::Object* object = archive.GetObject(static_cast<uint32_t>(i));
        // Compares the exact class, so an object of a derived class is not matched. The first
        // match is returned without a reference added.
        if (object && object->GetClassInfo() == &Campaign::StaticClassInfo()) return static_cast<Campaign*>(object);
    }
    return nullptr;
}

void SetCurrentCampaign(Campaign* campaign) {
    if (campaign == TheCampaign) return;
    // The new campaign is referenced and in place before the old one is released, so anything that
    // release sets off already finds the new TheCampaign. Null clears it.
    if (campaign) campaign->AddRef();
    Campaign* old = TheCampaign;
    TheCampaign = campaign;
    if (old) old->Release();
}

}  // namespace QV_GameSystem
