#pragma once
// qova-battle campaign: an operation or campaign played through windowless,
// computer against computer, on the road the screens take between battles.
#include <cstdint>
#include <string>

struct CampaignRunOptions {
    std::string file;     // the operation (.op) or campaign (.cpn)
    std::string install;  // the installation played in
    std::string keep;     // a folder each save is copied to; empty: none
    int64_t seed = 1;
    int32_t local_side = 0;
    int64_t time_limit = 900000;  // ms of game clock a battle, -1 none
    int64_t start_turn = 150;     // deployment turns before the start
    int64_t ticks = 30000;        // most turns a battle may take
};

int RunCampaign(const CampaignRunOptions& o);

// Shared with the single battle runs (main.cpp): the in-battle screen's
// close with its scoring line, and the debriefing's first opening.
void CloseAndScore(int64_t tick);
void PrintDebriefing();
