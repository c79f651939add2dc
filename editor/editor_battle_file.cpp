// The editor's battle files.
#include "editor/editor_battle_file.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "battle/battle_file.h"
#include "battle/text_writer.h"
#include "battlefield/data_base.h"
#include "core/file_helpers.h"
#include "editor/editor_screen.h"
#include "environment/parser.h"
#include "screens/briefing_text_screen.h"
#include "screens/save_popup_screen.h"

namespace {

using QV_Util::String;

// Reader and writer both walk this table, so a key's position is the second index of victoryTexts;
// moving a key makes existing files load their texts under other indices.
constexpr const char* kVictoryKeys[5] = {"MAJOR_VICTORY", "MINOR_VICTORY", "DRAW", "MINOR_DEFEAT", "MAJOR_DEFEAT"};
constexpr int32_t kMaxBriefing = BriefingTextScreen::kMaxTextLength;

std::string Numbered(const char* key, int32_t n) { return key + std::to_string(n); }

const ParserValue* Value(ParserClass& parser, const std::string& key) {
    return parser.GetValue(String(std::string_view(key)));
}

// Moves the parser to the named section, which then serves the Value, IntOr, Count and Text calls
// until the next Section; on false the callers skip that section or give up.
bool Section(ParserClass& parser, const std::string& name) { return parser.SetKey(String(std::string_view(name))); }

int32_t IntOr(ParserClass& parser, const std::string& key, int32_t missing) {
    const ParserValue* value = Value(parser, key);
    return value ? value->integer : missing;
}

// A count key as the game's reader takes it: missing reads as 0, more than
// the reader's limit as the limit.
int32_t Count(ParserClass& parser, const char* key) {
    // Only the upper end is limited: a negative count passes through, and the loops that test it
    // then run zero times.
    return std::min(IntOr(parser, key, 0), QV_GameSystem::Battle::kMaxKeyCount);
}

// A present text that is not the single digit zero.
const ParserValue* Text(ParserClass& parser, const char* key) {
    const ParserValue* value = Value(parser, key);
    // A lone 0 is treated as no text, but an empty text or one such as 00 is returned as present.
    return value && !(value->text == String("0")) ? value : nullptr;
}

// A LOCATION vector as a grid cell, x and z truncated toward zero; false
// for a component that is no number. Far values stay far (the map's lookup
// puts them on a border cell) without leaving the integers.
bool Cell(const ParserValue* value, int32_t& x, int32_t& y) {
    // The grid's y comes from the third component; the middle one is not read. (12.9, 0, 3.2)
    // gives cell 12, 3.
    if (!value || std::isnan(value->vector[0]) || std::isnan(value->vector[2])) return false;
    constexpr float kFar = QV_GameSystem::Battle::kMaxCoordinate;
    // The clamp has to come before the cast, because converting a float outside the range of
    // int32_t is undefined; infinities end up at the limit too.
    x = static_cast<int32_t>(std::clamp(value->vector[0], -kFar, kFar));
    y = static_cast<int32_t>(std::clamp(value->vector[2], -kFar, kFar));
    return true;
}

bool MapHasGrid() { return QAI::CMapManager::GetWidth() > 0 && QAI::CMapManager::GetHeight() > 0; }

}  // namespace

QV_Util::String CustomBattlePath(const QV_Util::String& name) {
    String plain;
    // Dropping the extension first keeps a name given with one from getting two: Hill and Hill.btl
    // both end as Hill.btl.
    StripExtension(name, plain);
    return String("game\\save\\custombattles\\") + plain + String(".btl");
}

void WriteVictoryTexts(TextWriterClass& writer) {
    for (int32_t side = 0; side < 2; ++side) {
        writer.WriteSection(Numbered("VICTORY_", side));
        for (int32_t k = 0; k < 5; ++k)
            writer.WriteString(kVictoryKeys[k], TheEditorState.victoryTexts[side][k].GetNarrow());
        writer.WriteBlankLine();
    }
}

void WriteBriefingTexts(TextWriterClass& writer) {
    writer.WriteSection("BRIEFING_TEXT");
    for (int32_t side = 0; side < 2; ++side)
        writer.WriteString(Numbered("BRIEFING_", side), BriefingTextScreen::Get().GetText(side).GetNarrow());
    writer.WriteBlankLine();
}

bool ReadVictoryTexts(ParserClass& parser) {
    if (!parser.IsLoaded()) return false;
    // Collected here first and copied over only after the last key has been found, so a file that
    // fails halfway leaves TheEditorState untouched.
    String texts[2][5];
    for (int32_t side = 0; side < 2; ++side) {
        if (!Section(parser, Numbered("VICTORY_", side))) return false;
        for (int32_t k = 0; k < 5; ++k) {
            const ParserValue* value = Text(parser, kVictoryKeys[k]);
            if (!value) return false;
            texts[side][k] = value->text;
        }
    }
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t k = 0; k < 5; ++k) TheEditorState.victoryTexts[side][k] = texts[side][k];
    return true;
}

bool ReadBriefingTexts(ParserClass& parser) {
    BriefingTextScreen& screen = BriefingTextScreen::Get();
    // Cleared before any check, so a file without briefings does not keep those of the battle
    // edited before. ReadVictoryTexts does the opposite and leaves the old texts on failure.
    screen.SetText(0, String());
    screen.SetText(1, String());
    if (!parser.IsLoaded() || !Section(parser, "BRIEFING_TEXT")) return false;
    String texts[2];
    for (int32_t side = 0; side < 2; ++side) {
        const ParserValue* value = Text(parser, Numbered("BRIEFING_", side).c_str());
        if (!value) return false;
        texts[side] = value->text.Length() > kMaxBriefing ? value->text.Substring(0, kMaxBriefing) : value->text;
    }
    screen.SetText(0, texts[0]);
    screen.SetText(1, texts[1]);
    return true;
}

bool LoadDefaultVictoryTexts() {
    // A parser of its own leaves the caller's where it was; LoadBattleFile still reads the
    // briefings from its parser after this.
    ParserClass parser;
    if (!parser.ParseFile(String("Data\\Base\\VictoryText.txt"))) return false;
    return ReadVictoryTexts(parser);
}

// Gathers the battle from the screen's own members (groups, support, points, conditions), from the
// map manager's cells (control and victory locations) and from the shared editor and briefing
// texts. Section and key names must match those LoadBattleFile asks for. An empty name returns
// without a message, while a failed open or close is shown.
void EditorScreen::SaveBattleFile(const QV_Util::String& name) {
    if (name.Empty()) return;
    const String path = CustomBattlePath(name);
    TextWriterClass writer(path);
    // The folder ships with the installation; a file that still cannot be
    // written is said, and the one there before stays whole.
    if (!writer.Open()) {
        ShowSaveFailure(path.GetNarrow());
        return;
    }
    writer.WriteComment("Scenario file " + std::string(name.GetNarrow()));
    writer.WriteComment("");
    writer.WriteBlankLine();
    writer.WriteSection("Environment");
    writer.WriteString("WORLDFILE", TheEditorState.worldFile.GetNarrow());
    writer.WriteBlankLine();

    // One line per group: an entry of count c gives c lines, the lists of a
    // side one after the other; each count is the number of lines it heads.
    auto writeGroups = [&](const QAI::GroupList (&lists)[kSides][kClasses], int32_t side, const char* countKey,
                           const char* idKey) {
        // Flattened before writing because the count line precedes the ids. An entry of type id 17
        // with count 3, then one of id 20 with count 1, gives a count of 4, ids 0 to 2 as 17 and
        // id 3 as 20. A negative count adds nothing; cast to size_t as it is, it would ask for a
        // huge insert.
        std::vector<int32_t> ids;
        for (const QAI::GroupList& list : lists[side])
            for (int32_t i = 0; i < list.GetNumEntries(); ++i)
                ids.insert(ids.end(), static_cast<size_t>(std::max(0, list.GetEntry(i).count)),
                           GroupTypeTable::GetId(list.GetEntry(i).type));
        writer.WriteInt(countKey, static_cast<int32_t>(ids.size()));
        for (size_t n = 0; n < ids.size(); ++n) writer.WriteInt(Numbered(idKey, static_cast<int32_t>(n)), ids[n]);
    };
    for (int32_t side = 0; side < kSides; ++side) {
        writer.WriteSection(Numbered("GROUPS_", side));
        writeGroups(force_, side, "NUM_GROUPS", "GROUP_ID_");
        writeGroups(reserve_, side, "NUM_RESERVE", "RESERVE_ID_");
        writer.WriteBlankLine();
    }

    // The cells in the map's order: by column, by row within a column.
    const std::vector<QAI::CMapCell> cells = QAI::CMapManager::GetCells();
    for (int32_t side = 0; side < kSides; ++side) {
        writer.WriteSection(Numbered("CONTROL_", side));
        // These pointers, like those in victory below, point into cells, so that vector must stay
        // alive and unchanged until the victory sections are written. A cell whose owner is not
        // one of the sides appears in no CONTROL_ section.
        std::vector<const QAI::CMapCell*> owned;
        for (const QAI::CMapCell& cell : cells)
            if (cell.owner == side) owned.push_back(&cell);
        writer.WriteInt("NUM_CONTROL", static_cast<int32_t>(owned.size()));
        for (size_t m = 0; m < owned.size(); ++m)
            writer.WriteVector(Numbered("LOCATION_", static_cast<int32_t>(m)), static_cast<float>(owned[m]->x), 0.0f,
                               static_cast<float>(owned[m]->y));
        writer.WriteBlankLine();
    }

    // A victoryControl from 0 to 2 marks a victory location; a cell with another value is left
    // out. The list is built first because NUM_VLOCS comes before the VLOC_ sections, which are
    // numbered from 0 without gaps.
    std::vector<const QAI::CMapCell*> victory;
    for (const QAI::CMapCell& cell : cells)
        if (cell.victoryControl >= 0 && cell.victoryControl <= 2) victory.push_back(&cell);
    writer.WriteSection("VICTORY_LOCATIONS");
    writer.WriteInt("NUM_VLOCS", static_cast<int32_t>(victory.size()));
    writer.WriteBlankLine();
    for (size_t k = 0; k < victory.size(); ++k) {
        writer.WriteSection(Numbered("VLOC_", static_cast<int32_t>(k)));
        writer.WriteInt("CONTROL", victory[k]->victoryControl);
        writer.WriteVector("LOCATION", static_cast<float>(victory[k]->x), 0.0f, static_cast<float>(victory[k]->y));
        writer.WriteInt("POINT_VALUE", victory[k]->victoryPoints);
        writer.WriteBlankLine();
    }

    for (int32_t side = 0; side < kSides; ++side) {
        writer.WriteSection(Numbered("SUPPORT_LIST_", side));
        for (int32_t kind = 0; kind < kSupportKinds; ++kind)
            writer.WriteInt(Numbered("SUPPORT_", kind), support_[side][kind]);
        writer.WriteBlankLine();
    }

    writer.WriteSection("MISCELLANEOUS");
    for (int32_t side = 0; side < kSides; ++side) writer.WriteInt(Numbered("PURCHASE_POINTS_", side), points_[side]);
    for (int32_t side = 0; side < kSides; ++side) writer.WriteInt(Numbered("SUPPLY_STATUS_", side), supply_[side]);
    writer.WriteInt("WEATHER", weather_);
    writer.WriteInt("GROUND_CONDITION", groundCondition_);
    writer.WriteBlankLine();

    WriteVictoryTexts(writer);
    WriteBriefingTexts(writer);
    writer.WriteSection("END_OF_FILE");
    if (!writer.Close()) ShowSaveFailure(path.GetNarrow());
}

// A file that cannot be parsed returns before anything in the editor changes. After that a missing
// section does not stop the load; each part below deals with its own absence. The world comes
// first because it makes the grid that the control and victory locations are placed in.
void EditorScreen::LoadBattleFile(const QV_Util::String& path) {
    if (path.Empty()) return;
    ParserClass parser;
    if (!parser.ParseFile(path)) return;
    EditorState& s = TheEditorState;

    if (Section(parser, "Environment")) {
        const ParserValue* world = Value(parser, "WORLDFILE");
        // A world the game would not open is not taken either.
        if (world && !world->text.Empty() && QV_GameSystem::IsPlainRelativePath(world->text)) {
            s.worldFile = world->text;
            // The grid is rebuilt, and saving and briefing enabled, only when the world's size
            // could be read.
            if (ReadWorldGridSize(s.worldFile)) {
                SetMapPicture(s.worldFile);
                QAI::CMapManager::CreateGrid(s.gridWidth, s.gridHeight);
                s.worldLoaded = true;
                if (QV_UI::Gadget* save = GetGadget(SaveButton)) save->Enable();
                if (QV_UI::Gadget* briefing = GetGadget(BriefingButton)) briefing->Enable();
            }
        }
    }

    // Each group goes to the lists of its own type's side and class,
    // whichever section named it.
    ClearGroupLists();
    for (int32_t side = 0; side < kSides; ++side) {
        if (!Section(parser, Numbered("GROUPS_", side))) continue;
        const struct {
            const char* count;
            const char* key;
            void (EditorScreen::*add)(int32_t);
        } lists[2] = {{"NUM_GROUPS", "GROUP_ID_", &EditorScreen::AddForceGroup},
                      {"NUM_RESERVE", "RESERVE_ID_", &EditorScreen::AddReserveGroup}};
        // Both lists share one GROUPS_ section and differ only in their keys and in the member
        // function called through list.add. A number with no id line is skipped, and the following
        // ones are still read.
        for (const auto& list : lists) {
            const int32_t count = Count(parser, list.count);
            for (int32_t n = 0; n < count; ++n)
                if (const ParserValue* id = Value(parser, Numbered(list.key, n))) (this->*list.add)(find_group_type(id->integer));
        }
    }

    // Without a grid (no world since the editor opened) there is no cell to
    // take a location.
    const bool grid = MapHasGrid();
    for (int32_t side = 0; side < kSides; ++side) {
        if (!grid || !Section(parser, Numbered("CONTROL_", side))) continue;
        const int32_t count = Count(parser, "NUM_CONTROL");
        for (int32_t m = 0; m < count; ++m) {
            int32_t x = 0, y = 0;
            if (Cell(Value(parser, Numbered("LOCATION_", m)), x, y))
                QAI::CMapManager::AddControlLocation({x, y, 1, side}, 0);
        }
    }
    if (grid && Section(parser, "VICTORY_LOCATIONS")) {
        // Read before the loop, because each VLOC_ section chosen inside it moves the parser away
        // from VICTORY_LOCATIONS.
        const int32_t count = Count(parser, "NUM_VLOCS");
        for (int32_t k = 0; k < count; ++k) {
            if (!Section(parser, Numbered("VLOC_", k))) continue;
            // A VLOC_ section without CONTROL or POINT_VALUE still counts, with 0 for the missing
            // value; without a usable LOCATION it is dropped.
            const int32_t control = IntOr(parser, "CONTROL", 0);
            const int32_t points = IntOr(parser, "POINT_VALUE", 0);
            int32_t x = 0, y = 0;
            if (Cell(Value(parser, "LOCATION"), x, y)) QAI::CMapManager::AddVictoryLocation({x, y, points, control});
        }
    }

    // Cleared first, since a kind whose key is missing is not assigned below and would otherwise
    // keep the previous battle's number.
    ClearSupport();
    for (int32_t side = 0; side < kSides; ++side) {
        if (!Section(parser, Numbered("SUPPORT_LIST_", side))) continue;
        for (int32_t kind = 0; kind < kSupportKinds; ++kind)
            if (const ParserValue* count = Value(parser, Numbered("SUPPORT_", kind))) support_[side][kind] = count->integer;
    }

    // A missing section reads as one of missing keys.
    const bool misc = Section(parser, "MISCELLANEOUS");
    // Tests misc before each lookup, so without the section the points, supply, weather and ground
    // condition below all become 0 instead of keeping the previous battle's values.
    auto number = [&](const std::string& key) -> const ParserValue* { return misc ? Value(parser, key) : nullptr; };
    for (int32_t side = 0; side < kSides; ++side) {
        const ParserValue* p = number(Numbered("PURCHASE_POINTS_", side));
        points_[side] = p ? p->integer : 0;
    }
    ShowPoints(true);
    for (int32_t side = 0; side < kSides; ++side) {
        const ParserValue* supply = number(Numbered("SUPPLY_STATUS_", side));
        // The numbered key wins, and one unnumbered SUPPLY_STATUS serves a side lacking its own.
        // With SUPPLY_STATUS_0 as 1 and SUPPLY_STATUS as 2, side 0 gets 1 and side 1 gets 2.
        if (!supply) supply = number("SUPPLY_STATUS");
        supply_[side] = supply ? supply->integer : 0;
    }
    UpdateSupplySelector();
    const ParserValue* weather = number("WEATHER");
    weather_ = weather ? weather->integer : 0;
    if (QV_UI::Gadget* radio = GetGadget(WeatherRadio)) radio->SetState(weather_);
    const ParserValue* ground = number("GROUND_CONDITION");
    groundCondition_ = ground ? ground->integer : 0;

    // If the defaults fail as well, the victory texts already in the editor stay, since a failed
    // read writes no partial set. Briefings have no such fallback and end up empty.
    if (!ReadVictoryTexts(parser)) LoadDefaultVictoryTexts();
    ReadBriefingTexts(parser);
    RefreshListCounts();
}
