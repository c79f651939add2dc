// The battle file's own sections: support, supply and weather, links.
#include <algorithm>
#include <string>

#include "battle/life_cycle.h"
#include "battle/scenario.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/mini_data.h"
#include "environment/parser.h"

namespace {

constexpr int32_t LinkCount = 5;

ParserValue* Value(ParserClass& parser, const std::string& name) {
    return parser.GetValue(QV_Util::String(name.c_str()));
}

// The battle keeps support and supply for two players.
int32_t Players() { return std::clamp<int32_t>(LockStep().PlayerCount(), 0, 2); }

}  // namespace

// The player's side picks the section and the player's index picks the row: with player 0 on side
// 1, SUPPORT_LIST_1 fills support_counts[0]. Without a loaded file, or for another side, the row
// stays as it was.
bool scenario::read_support_section(ParserClass& parser) {
    for (int32_t player = 0; player < Players(); ++player) {
        if (!parser.IsLoaded()) continue;
        const int32_t side = LockStep().PlayerSide(player);
        if (side != 0 && side != 1) continue;
        parser.SetKey(QV_Util::String(side == 0 ? "SUPPORT_LIST_0" : "SUPPORT_LIST_1"));
        for (int32_t kind = 0; kind < SupportKinds; ++kind) {
            const ParserValue* v = Value(parser, "SUPPORT_" + std::to_string(kind));
            support_counts[player][kind] = v ? v->integer : 0;
        }
    }
    return true;
}

// Two players of one side get the same row; a count below 0 is stored as 0.
void scenario::set_support_counts_by_side(const int32_t (&counts)[2][SupportKinds]) {
    for (int32_t player = 0; player < Players(); ++player) {
        const int32_t side = LockStep().PlayerSide(player);
        if (side != 0 && side != 1) continue;
        for (int32_t kind = 0; kind < SupportKinds; ++kind) support_counts[player][kind] = std::max(counts[side][kind], 0);
    }
}

// Later keys win. With SUPPLY_STATUS 2 and SUPPLY_STATUS_1 0, player 0 ends at 2 and player 1 at
// 0.
bool scenario::read_misc_section(ParserClass& parser) {
    for (int32_t& status : supply_status) status = 1;
    if (!parser.IsLoaded()) return false;
    parser.SetKey(QV_Util::String("MISCELLANEOUS"));
    if (const ParserValue* v = Value(parser, "SUPPLY_STATUS"))
        for (int32_t& status : supply_status) status = v->integer;
    for (int32_t player = 0; player < 2; ++player)
        if (const ParserValue* v = Value(parser, "SUPPLY_STATUS_" + std::to_string(player)))
            supply_status[player] = v->integer;
    if (const ParserValue* v = Value(parser, "WEATHER")) {
        weather = v->integer;
        // A code outside the table is still kept in weather, but the sight cost already in force
        // stays.
        if (weather >= 0 && weather < WeatherKinds) SightCostPerCell = WeatherSightCosts[weather];
    }
    return true;
}

bool scenario::read_links_section(ParserClass& parser) {
    // Emptied first, so that a missing section or key leaves an empty name, not one from an
    // earlier read.
    for (QV_Util::String& name : link_names) name = QV_Util::String();
    if (!parser.SetKey(QV_Util::String("LINKS"))) return true;
    for (int32_t k = 0; k < LinkCount; ++k) {
        const ParserValue* v = Value(parser, "SCENARIO_" + std::to_string(k));
        if (v && !v->text.Empty()) link_names[k] = v->text;
    }
    return true;
}
