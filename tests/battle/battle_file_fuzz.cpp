// Fuzz target: one input is read as a battle file with a small group-type
// table; it is refused or read, and what is read must store and read back,
// and store again as the same bytes.
#include <cstdint>

#include "battle/battle_file.h"
#include "battlefield/data_base.h"
#include "core/counted_ref.h"
#include "stored_fuzz.h"
#include "support/fuzz_install.h"

namespace {

constexpr char kFile[] = "game\\battles\\fuzz.btl";

struct Scratch {
    FuzzInstall install;
    Scratch() {
        create_data_base_tables();
        Group_data_base->count = 3;
        const int ids[3] = {1001, 1002, 13001};
        for (int t = 0; t < 3; ++t) Group_data_base->rows[t][14] = ids[t];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (size > (1u << 20)) return 0;
    // Written in place: a synced write and rename per input took the most
    // of its time.
    scratch.install.Put(kFile, data, size);
    QV_Util::Ref<QV_GameSystem::Battle> battle(QV_GameSystem::Battle::ReadFile(QV_Util::String(kFile), 0));
    if (!battle) return 0;
    stored_fuzz::CheckRoundTrip(battle.Get(), {&QV_GameSystem::Battle::StaticClassInfo()});
    return 0;
}
