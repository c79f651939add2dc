// Lock-step frames: their event lists and their guarded reading.
#include "network/frame.h"

#include "core/counted_ref.h"

QV_DEFINE_ABSTRACT_FACTORY_CLASS(QV_Net::Frame, "Frame", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::HostFrame, "HostFrame", QV_Net::Frame)
QV_DEFINE_FACTORY_CLASS(QV_Net::ClientFrame, "ClientFrame", QV_Net::Frame)

namespace QV_Net {

namespace {

constexpr int32_t kCountBytes = 4;
// The fewest bytes any event takes: a one-letter class name, the empty
// object name and the event part. Fewer left cannot hold another event.
constexpr int32_t kSmallestEventBytes = 4 + 1 + 4 + 16;

// Frames being read on this thread. The game never nests frames; a peer
// that does would recurse once per nesting, so a frame met inside a frame
// reads no list of its own and the outer frame refuses it.
thread_local int t_framesReading = 0;

struct ReadingFrame {
    ReadingFrame() { ++t_framesReading; }
    ~ReadingFrame() { --t_framesReading; }
    ReadingFrame(const ReadingFrame&) = delete;
    ReadingFrame& operator=(const ReadingFrame&) = delete;
};

// Reads one event by its class name. Null ends the list: an unknown name,
// a class that makes nothing or a failed read; a class that is not an
// event, or is a frame, is refused before anything is built, and with it
// the whole frame.
QV_Util::Ref<Event> ReadListedEvent(QV_Util::Archive& archive) {
    QV_Util::String className;
    archive.ReadString(className);
    QV_Util::CreateFunction create = archive.Failed() ? nullptr : QV_Util::ClassFactory::Find(className);
    if (!create)
        return {};
    static const QV_Util::ClassKinds listed({&Event::StaticClassInfo()}, {&Frame::StaticClassInfo()});
    if (!listed.Accepts(className)) {
        archive.Refuse(className);
        return {};
    }
    QV_Util::Ref<QV_Util::Object> object(create(archive));
    if (!object || archive.Failed() || !object->IsKindOf(&Event::StaticClassInfo()))
        return {};
    return QV_Util::Ref<Event>(static_cast<Event*>(object.Get()));
}

}  // namespace

Frame::~Frame() = default;

void Frame::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    Clear();
    if (t_framesReading > 0)
        return;
    ReadingFrame reading;
    // The count is the peer's word only: the bytes bound the loop.
    const int32_t count = archive.ReadInt32();
    for (int32_t i = 0; i < count && !archive.Failed() && archive.Remaining() >= kSmallestEventBytes; ++i) {
        QV_Util::Ref<Event> event = ReadListedEvent(archive);
        if (!event)
            break;
        Push(event.Get());
    }
}

void Frame::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    archive.WriteInt32(Count());
    for (int32_t i = 0; i < Count(); ++i)
        Get(i)->Write(archive);
}

int32_t Frame::GetMemorySize() const {
    int32_t size = Event::GetMemorySize() + kCountBytes;
    for (int32_t i = 0; i < Count(); ++i)
        size += Get(i)->GetMemorySize() + static_cast<int32_t>(sizeof(Event*));
    return size;
}

int32_t Frame::GetStreamSize() const {
    int32_t size = Event::GetStreamSize() + kCountBytes;
    for (int32_t i = 0; i < Count(); ++i)
        size += Get(i)->GetStreamSize();
    return size;
}

QV_Util::String Frame::Dump() const {
    return QV_Util::String("Frame ") + QV_Util::String(static_cast<long long>(GetTurn())) +
           QV_Util::String(" contents: ") + events_.DumpEvents();
}

void ClientFrame::Read(QV_Util::Archive& archive) {
    Frame::Read(archive);
    trailer_ = archive.ReadByte();
}

void ClientFrame::Write(QV_Util::Archive& archive) const {
    Frame::Write(archive);
    archive.WriteByte(trailer_);
}

int32_t ClientFrame::GetMemorySize() const { return Frame::GetMemorySize() + 1; }

int32_t ClientFrame::GetStreamSize() const { return Frame::GetStreamSize() + 1; }

}  // namespace QV_Net
