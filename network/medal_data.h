#pragma once
// The medal event: the local player gave one of his men an award on the
// soldier detail page after a battle, and tells the other machine, so that
// both keep the same medal bookkeeping. The sending machine applied the
// award at the click; only the other applies it when the event executes.
//
// Wire form after the event part: int32 unit (the man's unit-table slot),
// int32 award kind.
#include <cstdint>

#include "core/archive.h"
#include "network/event.h"

namespace QV_Net {

class MedalData : public Event {
    QV_DECLARE_FACTORY_CLASS(MedalData)
public:
    // What the factory reads into: phase -1, turn -2, player -3.
    MedalData() = default;
    // Phase 5, any turn, the awarding player.
    MedalData(int32_t player, int32_t unit, int32_t award);
    MedalData(const MedalData& other) = default;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    // Event part + 8.
    int32_t GetStreamSize() const override;

    // On the other machine only: the award is given when the slot holds a
    // man of the event's player's side, the kind is 1-4 and the side has
    // one of that kind left; anything else from the peer is ignored.
    void Execute() override;
    bool IsClientSendable() const override { return true; }

    int32_t GetUnit() const { return unit_; }
    int32_t GetAward() const { return award_; }

private:
    int32_t unit_ = -1;
    int32_t award_ = -1;
};

QV_REGISTER_CLASS(MedalData)

}  // namespace QV_Net
