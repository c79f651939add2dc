// The loaded campaign, in least form.
#include "battle/campaign.h"

#include <cctype>

namespace QV_GameSystem {

Campaign* TheCampaign = nullptr;

namespace {
std::unique_ptr<Campaign> g_current;
const QAI::GroupList g_noList;

bool IsSide(int32_t side) { return side == 0 || side == 1; }
}  // namespace

void SetCurrentCampaign(std::unique_ptr<Campaign> campaign) {
    g_current = std::move(campaign);
    TheCampaign = g_current.get();
}

void Campaign::SetWorldFile(const std::string& name) {
    worldFile_ = name;
    for (char& c : worldFile_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

ControlLocation Campaign::GetControl(int32_t i) const {
    if (i < 0 || i >= GetControlCount()) return {0, 0, 0, 0};
    return controls_[size_t(i)];
}

void Campaign::AddControl(int32_t x, int32_t y, int32_t side) {
    if (!IsSide(side)) return;
    auto at = controls_.end();
    // Side 0's list ends where side 1's begins.
    if (side == 0)
        for (at = controls_.begin(); at != controls_.end() && at->side == 0; ++at) {
        }
    controls_.insert(at, ControlLocation{x, y, 1, side});
}

LocationPosition Campaign::GetVictoryLocation(int32_t i) const {
    if (i < 0 || i >= GetVictoryLocationCount()) return {};
    return victoryPositions_[size_t(i)];
}

LocationValue Campaign::GetVictoryLocationValue(int32_t i) const {
    if (i < 0 || i >= GetVictoryLocationCount()) return {};
    const int32_t control = victoryValues_[0][size_t(i)];
    return {control, control, victoryValues_[1][size_t(i)]};
}

void Campaign::AddVictoryLocation(int32_t x, int32_t y, int32_t control, int32_t points) {
    victoryPositions_.push_back({x, y});
    victoryValues_[0].push_back(control);
    victoryValues_[1].push_back(points);
}

std::string Campaign::GetBriefingText(int32_t side) const { return IsSide(side) ? briefings_[side] : std::string(); }

void Campaign::SetBriefingText(int32_t side, const std::string& text) {
    if (IsSide(side)) briefings_[side] = text;
}

const QAI::GroupList& Campaign::GetGroupList(int32_t side) const {
    return IsSide(side) ? groupLists_[side] : g_noList;
}

const QAI::GroupList& Campaign::GetReserveList(int32_t side) const {
    return IsSide(side) ? reserveLists_[side] : g_noList;
}

void Campaign::SetGroupList(int32_t side, const QAI::GroupList& list) {
    if (IsSide(side)) groupLists_[side] = list;
}

void Campaign::SetReserveList(int32_t side, const QAI::GroupList& list) {
    if (IsSide(side)) reserveLists_[side] = list;
}

int32_t Campaign::GetPurchasePoints(int32_t side) const { return IsSide(side) ? points_[side] : 0; }

void Campaign::SetPurchasePoints(int32_t side, int32_t points) {
    if (IsSide(side)) points_[side] = points;
}

}  // namespace QV_GameSystem
