#pragma once
// An order-like event a client may send, told apart by its tag: what the
// lock-step tests queue on both machines.
#include <cstdint>

#include "core/archive.h"
#include "network/event.h"

namespace net_test {

class TestOrder : public QV_Net::Event {
    QV_DECLARE_FACTORY_CLASS(TestOrder)
public:
    TestOrder() = default;
    TestOrder(int32_t phase, int64_t turn, int32_t player, int32_t tag) : Event(phase, turn, player), tag_(tag) {}

    bool IsClientSendable() const override { return true; }
    void Read(QV_Util::Archive& archive) override {
        Event::Read(archive);
        tag_ = archive.ReadInt32();
    }
    void Write(QV_Util::Archive& archive) const override {
        Event::Write(archive);
        archive.WriteInt32(tag_);
    }
    int32_t GetStreamSize() const override { return Event::GetStreamSize() + 4; }

    int32_t GetTag() const { return tag_; }

private:
    int32_t tag_ = 0;
};

QV_REGISTER_CLASS(TestOrder)

}  // namespace net_test
