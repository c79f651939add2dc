// The medal event.
#include "network/medal_data.h"

#include "battle/scenario.h"
#include "network/net_manager.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"

// Carries one award between the machines: Write and Read move the unit, then the award, after the
// event part, and Execute checks both against this machine's own scenario before booking the
// award.
QV_DEFINE_FACTORY_CLASS(QV_Net::MedalData, "MedalData", QV_Net::Event)

namespace QV_Net {
namespace {

// The unit and the kind.
constexpr int32_t kMedalBytes = 8;
// Kinds a player gives by hand; 0 and the wound award are not his to give.
constexpr int32_t kFirstGivenKind = 1;
constexpr int32_t kLastGivenKind = 4;

}  // namespace

MedalData::MedalData(int32_t player, int32_t unit, int32_t award)
    : Event(PhaseDebriefing, kAnyTurn, player), unit_(unit), award_(award) {}

void MedalData::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    unit_ = archive.ReadInt32();
    award_ = archive.ReadInt32();
}

void MedalData::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    archive.WriteInt32(unit_);
    archive.WriteInt32(award_);
}

int32_t MedalData::GetMemorySize() const {
    return Event::GetMemorySize() + static_cast<int32_t>(sizeof(unit_) + sizeof(award_));
}

// Must match what Write appends, two int32 of 4 bytes each; another field means raising
// kMedalBytes too.
int32_t MedalData::GetStreamSize() const { return Event::GetStreamSize() + kMedalBytes; }

void MedalData::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager || !TheScenario)
        return;
    NetSeam& seam = manager->GetSeam();
    // The host frame runs on both machines, so the sender meets its own event here and must not
    // book it twice.
    if (GetPlayer() == seam.GetLocalPlayerIndex())
        return;
    // The kind comes straight from the packet, so 0, 5 or the default -1 stops here, before
    // medals_left sees it.
    if (award_ < kFirstGivenKind || award_ > kLastGivenKind)
        return;
    const int32_t side = seam.GetPlayerSide(GetPlayer());
    const soldier* man = unit_at(unit_);
    // A negative side is refused first, so it cannot match a man whose side is negative too.
    if (side < 0 || !man || man->is_vehicle_unit() || man->side != side)
        return;
    if (TheScenario->medals_left(side, award_) >= 1)
        TheScenario->set_medal_allotment(side, unit_, award_, true);
}

}  // namespace QV_Net
