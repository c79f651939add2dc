// The scenario base and the battle file reader.
#include "battle/battle_file.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battlefield/data_base.h"
#include "core/archive.h"
#include "environment/parser.h"
#include "win/debug.h"
#include "win/paths.h"

QV_DEFINE_ABSTRACT_FACTORY_CLASS(QV_GameSystem::Scenario, "Scenario", QV_Util::Object)
QV_DEFINE_FACTORY_CLASS(QV_GameSystem::Battle, "Battle", QV_GameSystem::Scenario)

namespace QV_GameSystem {

Scenario::~Scenario() = default;

void Scenario::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    archive.ReadString(fileName_);
    gameMode_ = archive.ReadInt32();
}

void Scenario::Write(QV_Util::Archive& archive) const {
    Object::Write(archive);
    archive.WriteString(fileName_);
    archive.WriteInt32(gameMode_);
}

int32_t Scenario::GetMemorySize() const {
    return Object::GetMemorySize() + fileName_.Length() + static_cast<int32_t>(sizeof fileName_ + sizeof gameMode_);
}

int32_t Scenario::GetStreamSize() const { return Object::GetStreamSize() + fileName_.Length() + 8; }

namespace {

using QV_Util::String;

String Numbered(const char* prefix, int32_t n) { return String(prefix) + String(n); }

// The value of the key in the current section, or null.
const ParserValue* Value(ParserClass& parser, const char* key) { return parser.GetValue(String(key)); }

int32_t Count(const ParserValue& value) {
    return value.integer > Battle::kMaxKeyCount ? Battle::kMaxKeyCount : value.integer;
}

bool UsableCoordinate(float v) { return std::isfinite(v) && std::fabs(v) <= Battle::kMaxCoordinate; }

// A LOCATION vector as a grid cell, x and z truncated; false for a value
// whose x or z cannot be taken, which counts as a missing key.
bool Location(const ParserValue* value, int32_t& x, int32_t& y) {
    if (!value || !UsableCoordinate(value->vector[0]) || !UsableCoordinate(value->vector[2])) return false;
    x = static_cast<int32_t>(value->vector[0]);
    y = static_cast<int32_t>(value->vector[2]);
    return true;
}

// The warnings go to the debugger output; nothing keeps a log. A battle
// made in memory (a script's, with no file name) has none of these parts by
// design, so its warnings are only notes.
void Warn(const char* text, const String& fileName) {
    const std::string line = (String(text) + String("\"") + fileName + String("\"\n")).GetNarrow();
    if (fileName.Empty()) win::DebugNote(line);
    else win::DebugOutput(line);
}

// The values prefix + n of the current section for n from 0 to count - 1,
// in that order, each as looking it up finds it; missing ones left out.
// Only the keys that are there are looked up: a count of thousands over a
// few keys costs no more than the keys.
std::vector<const ParserValue*> NumberedValues(ParserClass& parser, const char* prefix, int32_t count) {
    std::map<int32_t, const ParserValue*> found;
    const std::u16string head = String(prefix).Text();
    for (const ParserValue* v = parser.CurrentKey() ? parser.CurrentKey()->values : nullptr; v; v = v->next) {
        const std::u16string& name = v->name.Text();
        if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) continue;
        // n as String(n) writes it: digits with no leading zero.
        if (name[head.size()] == u'0' && name.size() > head.size() + 1) continue;
        int64_t n = 0;
        for (size_t i = head.size(); i < name.size() && n < count; ++i)
            n = name[i] >= u'0' && name[i] <= u'9' ? n * 10 + (name[i] - u'0') : count;
        if (n < count && !found.count(static_cast<int32_t>(n)))
            found[static_cast<int32_t>(n)] = parser.GetValue(v->name);
    }
    std::vector<const ParserValue*> values;
    for (const auto& entry : found) values.push_back(entry.second);
    return values;
}

// Adds the group type of each id key ("RESERVE_ID_" n) of the section to the
// list; false when the section is missing.
bool ReadIds(ParserClass& parser, int32_t side, const char* countKey, const char* idPrefix, QAI::GroupList& list) {
    if (!parser.SetKey(Numbered("GROUPS_", side))) return false;
    const ParserValue* count = Value(parser, countKey);
    if (!count) return true;
    for (const ParserValue* id : NumberedValues(parser, idPrefix, Count(*count))) list.Add(find_group_type(id->integer));
    return true;
}

constexpr const char* kVictoryKeys[kOutcomeCount] = {"MAJOR_VICTORY", "MINOR_VICTORY", "DRAW", "MINOR_DEFEAT",
                                                       "MAJOR_DEFEAT"};

}  // namespace

// Paths from files and the other machine name the world loaded, the cover
// cache written beside it and the battle and operation files opened: only a
// relative path of plain names, so each stays in the installation.
bool IsPlainRelativePath(const String& path) {
    // Every character, a zero included (a narrow copy would end there).
    std::string text;
    for (char16_t c : path.Text()) text.push_back(c > 0xff ? '?' : static_cast<char>(c));
    size_t start = 0;
    while (true) {
        const size_t end = text.find_first_of("\\/", start);
        const std::string_view part = std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
        if (!win::IsPlainFileName(part)) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

Battle* Battle::ReadFile(const String& fileName, int32_t gameMode, std::string* fault) {
    auto refused = [fault](const std::string& why) -> Battle* {
        if (fault) *fault = why;
        return nullptr;
    };
    ParserClass parser;
    if (!parser.ParseFile(fileName)) return refused("the file cannot be read");
    std::unique_ptr<Battle> battle(FromParsed(parser, fileName, gameMode));
    if (!battle)
        return refused(parser.SetKey(String("Environment")) ? "WORLDFILE is missing, empty or not a plain relative path"
                                                           : "the Environment section is missing");
    const std::string why = battle->Fault();
    if (!why.empty()) {
        win::DebugOutput((String("GS Warning: File \"") + fileName + String("\" is invalid.\n")).GetNarrow());
        return refused(why);
    }
    return battle.release();
}

std::string Battle::DamageOfFile(const String& fileName) {
    ParserClass parser;
    if (!parser.ParseFile(fileName)) return "";
    std::unique_ptr<Battle> battle(FromParsed(parser, fileName, 0));
    return battle ? battle->damage_ : "";
}

Battle* Battle::FromParsed(ParserClass& parser, const String& fileName, int32_t gameMode) {
    if (!parser.SetKey(String("Environment"))) return nullptr;
    const ParserValue* worldFile = Value(parser, "WORLDFILE");
    if (!worldFile || worldFile->text.Empty() || !IsPlainRelativePath(worldFile->text)) return nullptr;

    // Count 0 until the caller takes it.
    std::unique_ptr<Battle> battle(new Battle(fileName, gameMode));
    battle->world_ = new World(worldFile->text);
    struct Reader {
        bool (Battle::*read)(ParserClass&);
        const char* what;
    };
    static constexpr Reader kReaders[] = {
        {&Battle::ReadGroupLists, "group lists"},     {&Battle::ReadPurchasePoints, "purchase points"},
        {&Battle::ReadControl, "control"},            {&Battle::ReadVictoryLocations, "victory locations"},
        {&Battle::ReadBriefing, "briefing text"},     {&Battle::ReadVictoryTexts, "victory text"},
    };
    for (const Reader& reader : kReaders) {
        if ((battle.get()->*reader.read)(parser)) continue;
        Warn((std::string("GS Warning: Failed to load ") + reader.what + " in file ").c_str(), fileName);
        battle->damage_ += (battle->damage_.empty() ? "" : ", ") + std::string(reader.what);
    }
    return battle.release();
}

std::string Battle::Fault() const {
    if (!world_) return "no world";
    for (int32_t side = 0; side < 2; ++side) {
        if (groupLists_[side].GetTotalCount() < 1 && reserveLists_[side].GetTotalCount() < 1)
            return "side " + std::to_string(side) + " has no group and no reserve";
        bool controls = false;
        for (const ControlLocation& c : controls_) controls = controls || c.side == side;
        if (!controls) return "side " + std::to_string(side) + " holds no control location";
    }
    return "";
}

bool Battle::ReadGroupLists(ParserClass& parser) {
    if (!parser.IsLoaded()) return false;
    for (int32_t side = 0; side < 2; ++side) {
        reserveLists_[side].Clear();
        groupLists_[side].Clear();
    }
    for (int32_t side = 0; side < 2; ++side)
        if (!ReadIds(parser, side, "NUM_RESERVE", "RESERVE_ID_", reserveLists_[side])) return false;
    for (int32_t side = 0; side < 2; ++side)
        if (!ReadIds(parser, side, "NUM_GROUPS", "GROUP_ID_", groupLists_[side])) return false;
    return true;
}

bool Battle::ReadPurchasePoints(ParserClass& parser) {
    if (!parser.IsLoaded()) return false;
    for (int32_t side = 0; side < 2; ++side) {
        purchasePoints_[side] = 0;
        if (!parser.SetKey(String("MISCELLANEOUS"))) continue;
        if (const ParserValue* points = parser.GetValue(Numbered("PURCHASE_POINTS_", side)))
            purchasePoints_[side] = points->integer;
    }
    return true;
}

bool Battle::ReadControl(ParserClass& parser) {
    controls_.clear();
    for (int32_t side = 0; side < 2; ++side) {
        if (!parser.SetKey(Numbered("CONTROL_", side))) return false;
        const ParserValue* count = Value(parser, "NUM_CONTROL");
        if (!count) continue;
        for (const ParserValue* location : NumberedValues(parser, "LOCATION_", Count(*count))) {
            ControlLocation c{0, 0, 1, side};
            if (Location(location, c.x, c.y)) controls_.push_back(c);
        }
    }
    return true;
}

void Battle::ClearVictoryLocations() {
    victoryPositions_.clear();
    victoryValues_.clear();
}

bool Battle::ReadVictoryLocations(ParserClass& parser) {
    ClearVictoryLocations();
    if (!parser.SetKey(String("VICTORY_LOCATIONS"))) return false;
    const ParserValue* count = Value(parser, "NUM_VLOCS");
    if (!count) return false;
    const int32_t n = Count(*count);
    for (int32_t i = 0; i < n; ++i) {
        if (!parser.SetKey(Numbered("VLOC_", i))) return false;
        LocationPosition at{0, 0};
        Location(Value(parser, "LOCATION"), at.x, at.y);
        const ParserValue* control = Value(parser, "CONTROL");
        if (!control || control->integer < 0 || control->integer > 2) return false;
        const ParserValue* points = Value(parser, "POINT_VALUE");
        if (!points) return false;
        victoryPositions_.push_back(at);
        victoryValues_.push_back({control->integer, control->integer, points->integer});
    }
    return true;
}

bool Battle::ReadBriefing(ParserClass& parser) {
    if (!parser.IsLoaded()) return false;
    if (!parser.SetKey(String("BRIEFING_TEXT"))) return false;
    for (int32_t side = 0; side < 2; ++side) {
        const ParserValue* text = parser.GetValue(Numbered("BRIEFING_", side));
        if (!text) return false;
        briefings_[side] = text->text.Length() > kMaxBriefingChars ? text->text.Substring(0, kMaxBriefingChars)
                                                                   : text->text;
    }
    return true;
}

bool Battle::ReadVictoryTexts(ParserClass& parser) {
    if (!parser.IsLoaded()) return false;
    for (int32_t side = 0; side < 2; ++side) {
        if (!parser.SetKey(Numbered("VICTORY_", side))) return false;
        for (int32_t k = 0; k < kOutcomeCount; ++k) {
            const ParserValue* text = Value(parser, kVictoryKeys[k]);
            if (!text) return false;
            // Side 1's texts are seen from its own side: its MAJOR_VICTORY is
            // outcome 4 on side 0's scale.
            victoryTexts_[side][side == 0 ? k : kOutcomeCount - 1 - k] = text->text;
        }
    }
    return true;
}

}  // namespace QV_GameSystem
