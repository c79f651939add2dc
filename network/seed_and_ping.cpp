// Seed and ping events.
#include "network/seed_and_ping.h"

#include "core/random.h"

// Gives both events their shared wire form, one int32 behind the event part, and lets SeedRandom
// pass that value to the two generators when it runs.
QV_DEFINE_FACTORY_CLASS(QV_Net::SeedRandom, "SeedRandom", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::Ping, "Ping", QV_Net::Event)

namespace QV_Net {

int32_t LastSeed = 0;

namespace {
constexpr int32_t kValueBytes = 4;
}

void OneValueEvent::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    value_ = archive.ReadInt32();
}

void OneValueEvent::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    archive.WriteInt32(value_);
}

int32_t OneValueEvent::GetMemorySize() const { return Event::GetMemorySize() + kValueBytes; }

int32_t OneValueEvent::GetStreamSize() const { return Event::GetStreamSize() + kValueBytes; }

void SeedRandom::Execute() {
    // The cast keeps the bits, so a negative seed is valid: -1 seeds both with 0xFFFFFFFF.
    SeedCrtRand(static_cast<uint32_t>(value_));
    SeedKitRand(static_cast<uint32_t>(value_));
}

}  // namespace QV_Net
