// Fuzz target: packets received from the other machine.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "network/chat.h"
#include "network/data_sync.h"
#include "network/file_xfer.h"
#include "network/flow_events.h"
#include "network/frame.h"
#include "network/order_events.h"
#include "network/packet.h"
#include "network/scenario_data.h"
#include "network/seed_and_ping.h"
#include "network/session_events.h"

namespace {

// No order aimed at a point that is not a number gets past the reader.
void CheckOrder(const QV_Util::Object& object) {
    if (!object.IsKindOf(&QV_Net::Order::StaticClassInfo()) ||
        object.IsKindOf(&QV_Net::OrderAttackGroup::StaticClassInfo()))
        return;
    const Vec3& p = static_cast<const QV_Net::PointOrder&>(object).GetPosition();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        std::abort();
}

// No chat line longer than the game sends, or from a sender no machine
// has, gets past the reader.
void CheckChat(const QV_Util::Object& object) {
    if (!object.IsKindOf(&QV_Net::Chat::StaticClassInfo()))
        return;
    const auto& chat = static_cast<const QV_Net::Chat&>(object);
    if (chat.GetText().Length() > QV_Net::Chat::kMaxTextLength || chat.GetPlayer() < -1 || chat.GetPlayer() > 1)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    // An exact-size copy, so any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    QV_Net::Packet packet(bytes.data(), static_cast<int32_t>(bytes.size()));
    QV_Util::Object* object = packet.GetObject();
    if (!object)
        return 0;
    CheckOrder(*object);
    if (object->IsKindOf(&QV_Net::Frame::StaticClassInfo())) {
        const auto* frame = static_cast<const QV_Net::Frame*>(object);
        for (int32_t i = 0; i < frame->Count(); ++i) {
            // A frame holds events only, and never another frame.
            const QV_Net::Event* event = frame->Get(i);
            if (!event || !event->IsKindOf(&QV_Net::Event::StaticClassInfo()) ||
                event->IsKindOf(&QV_Net::Frame::StaticClassInfo()))
                std::abort();
            CheckOrder(*event);
            CheckChat(*event);
        }
        frame->Dump();
    }

    // What was accepted must send again, and read back as the same bytes.
    const std::vector<uint8_t> sent = packet.GetBytes();
    if (static_cast<int32_t>(sent.size()) != object->GetStreamSize())
        std::abort();
    QV_Net::Packet again(sent.data(), static_cast<int32_t>(sent.size()));
    if (!again.GetObject() || again.GetBytes() != sent)
        std::abort();
    return 0;
}
