// Packets: one archive of objects and its flattened bytes.
#include "network/packet.h"

#include "network/frame.h"
#include "network/seed_and_ping.h"

QV_DEFINE_CLASS(QV_Net::Packet, "Packet", QV_Util::Object)

namespace QV_Net {

Packet::Packet(QV_Util::Object* object) { archive_.Add(object); }

Packet::Packet(const uint8_t* bytes, int32_t length) {
    // A part-parsed packet keeps what it read; GetObject decides. Only
    // frames and pings are built.
    static const QV_Util::ClassKinds sent{&Frame::StaticClassInfo(), &Ping::StaticClassInfo()};
    readable_ = archive_.FromBytes(bytes, length, 0, sent);
}

QV_Util::Object* Packet::GetObject() const { return archive_.GetCount() == 1 ? archive_.GetObject(0) : nullptr; }

const std::vector<uint8_t>& Packet::GetBytes() {
    bytes_.clear();
    archive_.ToBytes(bytes_);
    return bytes_;
}

}  // namespace QV_Net
