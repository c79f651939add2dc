#pragma once
// Tests' current battles: a battle file's sections, written to a scratch
// file and read by the battle reader (valid or not, as a scripted battle's
// are), wrapped into a campaign that becomes TheCampaign.
#include <fstream>
#include <string>

#include "battle/campaign.h"
#include "core/counted_ref.h"
#include "core/temp_folder.h"
#include "environment/parser.h"

namespace test_campaign {

// "LOCATION_0 = <x 0 y>": a grid cell as a battle file gives it.
inline std::string Cell(int x, int y) { return "<" + std::to_string(x) + " 0 " + std::to_string(y) + ">"; }

// Makes the battle of these sections (each "[NAME]" line and its values)
// current; false when the reader gives nothing.
inline bool MakeCurrent(const std::string& sections) {
    TempFolder folder;
    const std::string path = folder.File("battle.btl");
    std::ofstream(path) << sections;
    ParserClass parser;
    if (!parser.ParseFile(QV_Util::String(path.c_str()))) return false;
    QV_Util::Ref<QV_GameSystem::Battle> battle(QV_GameSystem::Battle::FromParsed(parser, QV_Util::String(), 0));
    if (!battle) return false;
    QV_Util::Ref<QV_GameSystem::Campaign> campaign(QV_GameSystem::Campaign::WrapBattleObject(battle.Get()));
    QV_GameSystem::SetCurrentCampaign(campaign.Get());
    return true;
}

}  // namespace test_campaign
