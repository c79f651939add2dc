#pragma once
// An object's bytes as a packet carries them, and the one object of the
// class T that bytes read back to (null when the read refuses them).
#include <cstdint>
#include <vector>

#include "core/archive.h"
#include "core/counted_ref.h"
#include "network/packet.h"

namespace net_test {

inline std::vector<uint8_t> WireBytes(QV_Util::Object* object) {
    QV_Util::Ref<QV_Net::Packet> packet(new QV_Net::Packet(object));
    return packet->GetBytes();
}

template <class T>
QV_Util::Ref<T> ReadBack(const std::vector<uint8_t>& bytes) {
    QV_Util::Archive archive;
    if (!archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0) || archive.GetCount() != 1) return {};
    QV_Util::Object* object = archive.GetObject(0);
    if (!object->IsKindOf(&T::StaticClassInfo())) return {};
    return QV_Util::Ref<T>(static_cast<T*>(object));
}

}  // namespace net_test
