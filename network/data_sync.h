#pragma once
// The end of a two-player battle: the host sends seven values of every unit
// slot (the five combat tallies, the health state, the captured flag) as it
// sees the battle over. It changes nothing on either machine: taken turns
// before it runs, the values would set the client's battle apart from the
// host's, whose units hold the same values by the lock-step anyway. The
// host's alone: a client frame loses it at the host.
//
// Wire form after the event part: for each unit slot 0-279 its seven bytes
// in the order of the arrays below, 1960 bytes in all. Each is the low 8
// bits of the unit's field; empty slots are 0.
#include <cstdint>

#include "core/archive.h"
#include "network/event.h"
#include "simulation/battle_tables.h"

namespace QV_Net {

class DataSync : public Event {
    QV_DECLARE_FACTORY_CLASS(DataSync)
public:
    enum Value : int32_t {
        KillsLowRank,     // enemy men below rank 5
        KillsHighRank,    // enemy men of rank 5 and above
        VehiclesKindA,    // enemy vehicles of group category 11-13 or 19
        VehiclesKindB,    // 8-10 or 18
        VehiclesKindC,    // 14-16 or 20
        HealthState,      // 1 fit, 2 wounded, 3 incapacitated, 4 dead
        CapturedFlag,
        ValueCount,
    };
    static constexpr int32_t kSlots = MaxUnits;
    static constexpr int32_t kPayloadBytes = kSlots * ValueCount;

    // What the factory reads into: every value 0.
    DataSync() = default;
    // The in-battle screen's: phase 4, any turn, player 0.
    DataSync(int32_t phase, int64_t turn, int32_t player) : Event(phase, turn, player) {}

    // Every slot's values from the unit in it; 0 for empty slots.
    void FillFromUnitTable();

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + 1960.
    int32_t GetStreamSize() const override;

    // Nothing: what travels on one machine's initiative changes shared
    // state on both at the same turn or on neither.
    void Execute() override;

    uint8_t Get(Value value, int32_t slot) const { return values_[value][slot]; }
    void Set(Value value, int32_t slot, uint8_t v) { values_[value][slot] = v; }

private:
    uint8_t values_[ValueCount][kSlots] = {};
};

QV_REGISTER_CLASS(DataSync)

}  // namespace QV_Net
