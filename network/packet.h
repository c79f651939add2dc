#pragma once
// Packets: what is handed to and taken from the session layer. A packet is
// its objects back to back exactly as the archive writes them, with no
// header; the first object's class name is the message type. The game puts
// exactly one object in every packet: a frame or a ping.
#include <cstdint>
#include <vector>

#include "core/archive.h"
#include "core/object.h"

namespace QV_Net {

class Packet : public QV_Util::Object {
    QV_DECLARE_CLASS(Packet)
public:
    // The packet holds a reference to object; nothing is flattened yet.
    explicit Packet(QV_Util::Object* object);
    // Parses bytes received from the other machine. They are hostile: the
    // parse ends at an unknown class name or a read past the end, keeping
    // the objects read before it. Only frames (of events) and pings are
    // built: a packet naming any other class is refused whole, logged once.
    Packet(const uint8_t* bytes, int32_t length);

    // The object when the packet holds exactly one, else null.
    QV_Util::Object* GetObject() const;
    // False when the bytes did not parse to their end: the sender wrote
    // something no machine of this game writes.
    bool IsReadable() const { return readable_; }
    // Flattens every object into a new buffer the packet owns until the next
    // call; empty when an object does not write its stream size.
    const std::vector<uint8_t>& GetBytes();

private:
    QV_Util::Archive archive_;
    std::vector<uint8_t> bytes_;
    bool readable_ = true;
};

}  // namespace QV_Net
