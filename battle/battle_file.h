#pragma once
// What is to be played, apart from the running battle: the scenario base of
// the battle, operation and campaign descriptions, and the battle
// description read from a battle file (".btl").
//
// A battle file is a key/value text file (ParserClass). ReadFile reads the
// world from [Environment] WORLDFILE, then the group lists, purchase
// points, control locations, victory locations, briefings and victory
// texts; a section reader that finds its sections incomplete leaves a "GS
// Warning: " line on the debugger output and reading goes on. A battle
// whose sides lack groups or control locations is invalid and not made.
//
// Battle files come from the other machine and from the editor, so the
// reader bounds what it takes: WORLDFILE must be a relative path of plain
// components (the world and cover files it names then lie inside the
// installation); each count key reads as at most kMaxKeyCount; a LOCATION
// component that is not finite or beyond kMaxCoordinate reads as a missing
// LOCATION.
//
// Stream form (save games; the queries and the stored form are in
// battle_queries.cpp): after the object part, the file name and game mode,
// the world as a nested "World" object, the reserve and group lists of side
// 0 then side 1 (each with its class name), the two purchase points, the
// control locations (int32 count, then x, y, value, side), the victory
// locations (int32 count, then x, y, owner, control, points), the two
// briefings and the ten victory texts in lookup order. Read fails the
// archive on a nested class other than "World"; counts are bounded by the
// bytes left. The battle owns one reference to its world.
#include <cstdint>
#include <string>
#include <vector>

#include "battle/group_list.h"
#include "battle/locations.h"
#include "battle/world.h"
#include "core/counted_ref.h"
#include "core/object.h"
#include "core/string.h"

class ParserClass;

namespace QV_GameSystem {

// The common base of the battle, operation and campaign descriptions: the
// path of the file the description was read from, as given to its reader,
// and the game mode of the load that made it (0 battle, 1 operation, 2
// campaign; -1 before an archive fills it). The factory entry makes nothing.
class Scenario : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(Scenario)

public:
    ~Scenario() override = 0;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    const QV_Util::String& GetFileName() const { return fileName_; }
    int32_t GetGameMode() const { return gameMode_; }

protected:
    explicit Scenario(int32_t gameMode) : gameMode_(gameMode) {}
    Scenario(const QV_Util::String& fileName, int32_t gameMode) : fileName_(fileName), gameMode_(gameMode) {}

private:
    QV_Util::String fileName_;
    int32_t gameMode_ = -1;
};
QV_REGISTER_CLASS(Scenario)

// True for a relative path whose every component is a plain file name: a
// path read from a file or sent by the other machine must pass it before it
// is opened.
bool IsPlainRelativePath(const QV_Util::String& path);

// Battle outcomes, on side 0's scale: 0 major victory of side 0 ... 4 major
// victory of side 1.
constexpr int32_t kOutcomeCount = 5;

class Battle : public Scenario {
    QV_DECLARE_FACTORY_CLASS(Battle)

public:
    static constexpr int32_t kMaxBriefingChars = 1024;
    // Count keys above this read as this; no real file comes near it.
    static constexpr int32_t kMaxKeyCount = 10000;
    // Location components beyond this, in size, are not taken.
    static constexpr float kMaxCoordinate = 1000000.0f;

    // Game mode -1, no world, everything empty.
    Battle() : Scenario(-1) {}
    Battle(const QV_Util::String& fileName, int32_t gameMode) : Scenario(fileName, gameMode) {}

    // A new battle (count 0, for the caller to take) or null: the file
    // cannot be read, WORLDFILE is missing, empty or not a plain relative
    // path, or the battle is invalid; then fault, when given, says which in
    // one line.
    static Battle* ReadFile(const QV_Util::String& fileName, int32_t gameMode, std::string* fault = nullptr);
    // The battle that parsed sections describe, valid or not (ReadFile's
    // sections, without the file; scripted battles compose theirs); null
    // when WORLDFILE is missing, empty or not a plain relative path.
    static Battle* FromParsed(ParserClass& parser, const QV_Util::String& fileName, int32_t gameMode);
    // A world; for each side groups or reserves, and a control location.
    bool IsValid() const { return Fault().empty(); }
    // What IsValid misses, in one line; empty when valid.
    std::string Fault() const;
    // The sections of the file whose reader failed ("victory locations,
    // briefing text"), as the warnings name them; empty when every section
    // was whole. A battle the player picks is refused with it: a file cut
    // short or damaged would play without what it lost.
    const std::string& Damage() const { return damage_; }
    // The damage of a file read afresh, valid or not: empty when it cannot
    // be read at all or every section read whole.
    static std::string DamageOfFile(const QV_Util::String& fileName);

    // The section readers; each returns whether its sections were complete
    // and keeps what it stored before a failure.
    bool ReadGroupLists(ParserClass& parser);
    bool ReadPurchasePoints(ParserClass& parser);
    bool ReadControl(ParserClass& parser);
    bool ReadVictoryLocations(ParserClass& parser);
    bool ReadBriefing(ParserClass& parser);
    bool ReadVictoryTexts(ParserClass& parser);

    // Queries. A side other than 0 and 1, an index outside the list or an
    // outcome outside 0 to 4 gets a shared read-only default: an empty list,
    // {0, 0, 0, -1}, {0, 0}, {-1, -1, 0} or the empty string.
    int32_t GetWorldIndex() const;  // -1 without a world
    // Empty without a world.
    QV_Util::String GetWorldName() const;
    QV_Util::String GetWorldFileName() const;
    QV_Util::String GetWorldFile() const;
    QV_Util::String GetCoverFileName() const;
    QV_Util::String GetCoverFile() const;
    const World* GetWorld() const { return world_.Get(); }
    const QAI::GroupList& GetReserveList(int32_t side) const;
    const QAI::GroupList& GetGroupList(int32_t side) const;
    int32_t GetPurchasePoints(int32_t side) const;
    int32_t GetControlCount() const { return static_cast<int32_t>(controls_.size()); }
    const ControlLocation& GetControl(int32_t index) const;
    int32_t GetVictoryLocationCount() const { return static_cast<int32_t>(victoryPositions_.size()); }
    const LocationPosition& GetVictoryLocation(int32_t index) const;
    const LocationValue& GetVictoryLocationValue(int32_t index) const;
    const QV_Util::String& GetBriefingText(int32_t side) const;
    // Side 0's MAJOR_VICTORY ... MAJOR_DEFEAT are outcomes 0 ... 4; side 1's
    // the other way round, so outcome 0 gives it its MAJOR_DEFEAT text.
    const QV_Util::String& GetVictoryText(int32_t side, int32_t outcome) const;
    void AppendFileNames(std::vector<QV_Util::String>& names) const;

    void Read(QV_Util::Archive& archive) override;
    // A battle without a world (default-made) writes a default one, so that
    // every stored battle has its world.
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;
    // XOR of every byte of the battle file; 0 when it cannot be opened.
    uint8_t GetChecksum() const override;

private:
    void ClearVictoryLocations();

    QV_Util::Ref<World> world_;
    QAI::GroupList reserveLists_[2];
    QAI::GroupList groupLists_[2];
    int32_t purchasePoints_[2] = {0, 0};
    std::vector<ControlLocation> controls_;  // side 0's first
    std::vector<LocationPosition> victoryPositions_;
    std::vector<LocationValue> victoryValues_;  // parallel to the positions
    QV_Util::String briefings_[2];
    QV_Util::String victoryTexts_[2][kOutcomeCount];  // by side and outcome
    std::string damage_;  // read from the file, never stored
};
QV_REGISTER_CLASS(Battle)

}  // namespace QV_GameSystem
