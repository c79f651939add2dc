// The end-of-battle unit values the host sends its client.
#include "network/data_sync.h"

#include "network/net_manager.h"
#include "simulation/soldier.h"

QV_DEFINE_FACTORY_CLASS(QV_Net::DataSync, "DataSync", QV_Net::Event)

namespace QV_Net {
namespace {

// Where each value lives among the unit's five tallies.
constexpr int32_t kTallyOf[DataSync::HealthState] = {3, 4, 0, 1, 2};

uint8_t Low8(int32_t value) { return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xffu); }

}  // namespace

void DataSync::FillFromUnitTable() {
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        const soldier* unit = unit_at(slot);
        for (int32_t value = 0; value < ValueCount; ++value)
            values_[value][slot] = 0;
        if (!unit)
            continue;
        for (int32_t value = 0; value < HealthState; ++value)
            values_[value][slot] = Low8(unit->facts.statistics[kTallyOf[value]]);
        values_[HealthState][slot] = Low8(unit->health);
        values_[CapturedFlag][slot] = unit->surrendered;
    }
}

void DataSync::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    for (int32_t slot = 0; slot < kSlots; ++slot)
        for (int32_t value = 0; value < ValueCount; ++value)
            values_[value][slot] = archive.ReadByte();
}

void DataSync::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    for (int32_t slot = 0; slot < kSlots; ++slot)
        for (int32_t value = 0; value < ValueCount; ++value)
            archive.WriteByte(values_[value][slot]);
}

int32_t DataSync::GetMemorySize() const { return Event::GetMemorySize() + kPayloadBytes; }

int32_t DataSync::GetStreamSize() const { return Event::GetStreamSize() + kPayloadBytes; }

void DataSync::Execute() {
    // The values were taken when the host saw the battle over, and the
    // battle ran on until this frame: written into the client's units they
    // would set its battle apart from the host's, which keeps its own. Both
    // machines' units hold the same values by the lock-step; the end itself
    // comes from the end hand-shake, on both at once.
}

}  // namespace QV_Net
