// Fuzz target: one input is read as an operation file and as a campaign
// file through the game's loaders, in a small installation of two battles
// and two operations that the input may name. Each is refused with its
// reason or loaded; what loads is valid, every entry its play can reach can
// still end, and it stores, reads back and stores again as the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/campaign.h"
#include "battle_file_fixtures.h"
#include "battlefield/data_base.h"
#include "core/counted_ref.h"
#include "stored_fuzz.h"
#include "support/fuzz_install.h"
#include "win/debug.h"

namespace {

using QV_GameSystem::Campaign;
using QV_GameSystem::Operation;
namespace fx = battle_fixtures;

struct Scratch {
    FuzzInstall install;
    Scratch() {
        create_data_base_tables();
        Group_data_base->count = 3;
        const int ids[3] = {fx::kRifleSquad, fx::kMgSection, fx::kGermanSquad};
        for (int t = 0; t < 3; ++t) Group_data_base->rows[t][14] = ids[t];
        install.Put("game\\battles\\a.btl", fx::Changed({}));
        install.Put("game\\battles\\b.btl",
                    fx::Changed({{"Environment", "WORLDFILE = \"models\\world\\Hill 108.wld\"\n"}}));
        install.Put("game\\operations\\one.op",
                    "[BATTLES]\nNUMBER_OF_BATTLES = 2\n[BATTLE_0]\nFILENAME = \"game\\battles\\a.btl\"\nLINK_0 = 1\n"
                    "LINK_2 = 0\n[BATTLE_1]\nFILENAME = \"game\\battles\\b.btl\"\n");
        install.Put("game\\operations\\two.op",
                    "[BATTLES]\nNUMBER_OF_BATTLES = 1\n[BATTLE_0]\nFILENAME = \"game\\battles\\b.btl\"\n");
    }
};

// Walks the links forward from the entry; true when one reaches -1.
bool CanEnd(const Operation& op, int32_t from) {
    std::vector<bool> seen(static_cast<size_t>(op.GetBattleCount()), false);
    std::vector<int32_t> todo{from};
    while (!todo.empty()) {
        const int32_t at = todo.back();
        todo.pop_back();
        if (at == -1) return true;
        if (seen[static_cast<size_t>(at)]) continue;
        seen[static_cast<size_t>(at)] = true;
        for (int32_t l : op.GetEntry(at).link) todo.push_back(l);
    }
    return false;
}

void Check(Campaign* loaded, const std::string& fault) {
    QV_Util::Ref<Campaign> campaign(loaded);
    if (!campaign) {
        if (fault.empty()) std::abort();
        return;
    }
    if (!fault.empty() || !campaign->IsValid()) std::abort();
    // Any outcomes, any order: wherever play stands it can still end.
    for (uint32_t step = 0; step < 64 && !campaign->IsFinished(); ++step) {
        const Operation& op = *campaign->GetOperation(campaign->GetCurrentOperation());
        if (!CanEnd(op, op.GetCurrentEntry())) std::abort();
        campaign->ApplyResult(static_cast<int32_t>((step * 7 + 3) % 5));
    }
    stored_fuzz::CheckRoundTrip(campaign.Get(), {&Campaign::StaticClassInfo(), &Operation::StaticClassInfo(),
                                                 &QV_GameSystem::Battle::StaticClassInfo()});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (size > (1u << 20)) return 0;
    win::DebugOutputCapture quiet;
    scratch.install.Put("game\\operations\\fuzz.op", data, size);
    scratch.install.Put("game\\campaigns\\fuzz.cpn", data, size);
    std::string fault;
    Check(Campaign::LoadOperation(QV_Util::String("game\\operations\\fuzz.op"), 1, &fault), fault);
    fault.clear();
    Check(Campaign::LoadCampaign(QV_Util::String("game\\campaigns\\fuzz.cpn"), 2, &fault), fault);
    return 0;
}
