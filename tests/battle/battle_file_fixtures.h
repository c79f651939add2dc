#pragma once
// Small battle files for the reader's tests and the qova-campaign tool's:
// one complete battle, and rows that each change a few of its sections.
// The group ids are three of the demo data bases' (US 1001 and 1002,
// German 13001), which the reader tests also give their small table.
#include <string>
#include <utility>
#include <vector>

namespace battle_fixtures {

constexpr int kRifleSquad = 1001;
constexpr int kMgSection = 1002;
constexpr int kGermanSquad = 13001;

struct Section {
    std::string name;
    std::string body;  // the lines under the name
};

// The battle every row starts from, in the editor's section order.
inline std::vector<Section> CompleteBattle() {
    return {
        {"Environment", "WORLDFILE = \"models\\world\\Carentan.wld\"\n"},
        {"GROUPS_0", "NUM_GROUPS = 1\nGROUP_ID_0 = 1001\nNUM_RESERVE = 2\nRESERVE_ID_0 = 1002\nRESERVE_ID_1 = 1002\n"},
        {"GROUPS_1", "NUM_GROUPS = 1\nGROUP_ID_0 = 13001\nNUM_RESERVE = 0\n"},
        {"CONTROL_0", "NUM_CONTROL = 2\nLOCATION_0 = <10.9 5 -3.7>\nLOCATION_1 = <1 0 2>\n"},
        {"CONTROL_1", "NUM_CONTROL = 1\nLOCATION_0 = <30 0 31>\n"},
        {"VICTORY_LOCATIONS", "NUM_VLOCS = 1\n"},
        {"VLOC_0", "CONTROL = 2\nLOCATION = <20 0 21>\nPOINT_VALUE = 50\n"},
        {"SUPPORT_LIST_0", "SUPPORT_0 = 1\n"},
        {"MISCELLANEOUS", "PURCHASE_POINTS_0 = 100\nPURCHASE_POINTS_1 = 150\nWEATHER = 0\n"},
        {"VICTORY_0",
         "MAJOR_VICTORY = \"A0 major victory\"\nMINOR_VICTORY = \"A0 minor victory\"\nDRAW = \"A0 draw\"\n"
         "MINOR_DEFEAT = \"A0 minor defeat\"\nMAJOR_DEFEAT = \"A0 major defeat\"\n"},
        {"VICTORY_1",
         "MAJOR_VICTORY = \"B1 major victory\"\nMINOR_VICTORY = \"B1 minor victory\"\nDRAW = \"B1 draw\"\n"
         "MINOR_DEFEAT = \"B1 minor defeat\"\nMAJOR_DEFEAT = \"B1 major defeat\"\n"},
        {"BRIEFING_TEXT", "BRIEFING_0 = \"Take the bridge.\"\nBRIEFING_1 = \"Hold the bridge.\"\n"},
        {"END_OF_FILE", ""},
    };
}

// A change to the complete battle: the section's body replaced (the
// section added at the end when it is not there), or removed when `remove`.
struct Change {
    std::string section;
    std::string body;
    bool remove = false;
};

inline std::string Text(const std::vector<Section>& sections) {
    std::string text = "# battle file\r\n";
    for (const Section& s : sections) {
        text += "[" + s.name + "]\r\n";
        for (char c : s.body) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return text;
}

inline std::string Changed(const std::vector<Change>& changes) {
    std::vector<Section> sections = CompleteBattle();
    for (const Change& c : changes) {
        bool found = false;
        for (auto it = sections.begin(); it != sections.end(); ++it) {
            if (it->name != c.section) continue;
            found = true;
            if (c.remove)
                sections.erase(it);
            else
                it->body = c.body;
            break;
        }
        if (!found && !c.remove) sections.push_back({c.section, c.body});
    }
    return Text(sections);
}

// Rows of the reader table that give a battle; the tool test dumps each.
inline std::vector<std::pair<std::string, std::string>> LoadingRows() {
    return {
        {"complete", Changed({})},
        {"a gap in the group ids", Changed({{"GROUPS_0", "NUM_GROUPS = 3\nGROUP_ID_0 = 1001\nGROUP_ID_2 = 1002\n"}})},
        {"reserves but no groups", Changed({{"GROUPS_1", "NUM_RESERVE = 1\nRESERVE_ID_0 = 13001\n"}})},
        {"no purchase points", Changed({{"MISCELLANEOUS", "", true}})},
        {"no victory locations", Changed({{"VICTORY_LOCATIONS", "NUM_VLOCS = 0\n"}, {"VLOC_0", "", true}})},
        {"no side 1 victory texts", Changed({{"VICTORY_1", "", true}})},
        {"an unknown world", Changed({{"Environment", "WORLDFILE = \"models\\world\\noon\"\n"}})},
    };
}

}  // namespace battle_fixtures
