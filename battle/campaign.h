#pragma once
// The loaded campaign: a single battle or operation is wrapped into one, and
// it answers every question about the current battle.
//
// Least form so far: only the current battle's data that the battle set-up,
// the computer player and the victory flags read, set by whoever loads the
// battle (a scripted battle, a test). Reading battle, operation and
// campaign files comes with the scenario selection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/group_list.h"
#include "battle/locations.h"

namespace QV_GameSystem {

class Campaign {
public:
    // The current battle's world file: the lower-case world name + ".wld";
    // empty when the battle names none.
    const std::string& GetWorldFileLower() const { return worldFile_; }
    void SetWorldFile(const std::string& name);

    // Side 0's locations come first, each side's in the order added.
    int32_t GetControlCount() const { return static_cast<int32_t>(controls_.size()); }
    // {x, y, 1, side}; a zero record for an index out of range.
    ControlLocation GetControl(int32_t i) const;
    // Sides other than 0 and 1 are not kept.
    void AddControl(int32_t x, int32_t y, int32_t side);

    int32_t GetVictoryLocationCount() const { return static_cast<int32_t>(victoryPositions_.size()); }
    LocationPosition GetVictoryLocation(int32_t i) const;
    // {control, control, points}.
    LocationValue GetVictoryLocationValue(int32_t i) const;
    void AddVictoryLocation(int32_t x, int32_t y, int32_t control, int32_t points);

    // Empty, an empty list or 0 for a side other than 0 and 1.
    std::string GetBriefingText(int32_t side) const;
    void SetBriefingText(int32_t side, const std::string& text);
    const QAI::GroupList& GetGroupList(int32_t side) const;
    const QAI::GroupList& GetReserveList(int32_t side) const;
    void SetGroupList(int32_t side, const QAI::GroupList& list);
    void SetReserveList(int32_t side, const QAI::GroupList& list);
    int32_t GetPurchasePoints(int32_t side) const;
    void SetPurchasePoints(int32_t side, int32_t points);

private:
    std::string worldFile_;
    std::vector<ControlLocation> controls_;
    std::vector<LocationPosition> victoryPositions_;
    std::vector<int32_t> victoryValues_[2];  // control, points
    std::string briefings_[2];
    QAI::GroupList groupLists_[2];
    QAI::GroupList reserveLists_[2];
    int32_t points_[2] = {0, 0};
};

// The current campaign; null when none.
extern Campaign* TheCampaign;
// Makes the campaign current (null: none) and frees the one before.
void SetCurrentCampaign(std::unique_ptr<Campaign> campaign);

}  // namespace QV_GameSystem
