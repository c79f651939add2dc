// Lock-step frames and packets, with bytes from a hostile peer.
#include "network/frame.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive.h"
#include "core/command_run.h"
#include "core/counted_ref.h"
#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "network/packet.h"
#include "network/packet_bytes.h"
#include "network/seed_and_ping.h"
#include "win/debug.h"

namespace {

using packet_bytes::Append;
using packet_bytes::Bytes;
using packet_bytes::FrameHead;
using packet_bytes::Int32;
using QV_Net::ClientFrame;
using QV_Net::Event;
using QV_Net::Frame;
using QV_Net::HostFrame;
using QV_Net::Packet;
using QV_Net::Ping;
using QV_Net::SeedRandom;
using QV_Util::Archive;
using QV_Util::Ref;

// The frame a received packet gives, or null.
template <class T>
Ref<T> FrameOf(const Bytes& bytes) {
    // Exact size on the heap, so a read past the end is seen.
    std::vector<uint8_t> copy(bytes);
    Packet packet(copy.data(), static_cast<int32_t>(copy.size()));
    QV_Util::Object* object = packet.GetObject();
    if (!object || !object->IsKindOf(&T::StaticClassInfo())) return {};
    return Ref<T>(static_cast<T*>(object));
}

// Turns of a frame's events, in order, with their classes' first letters.
std::string Listing(const Frame& frame) {
    std::string text;
    for (int32_t i = 0; i < frame.Count(); ++i) {
        const Event* e = frame.Get(i);
        text += static_cast<char>(e->GetClassInfo()->GetClassName()[0]);
        text += std::to_string(e->GetTurn()) + " ";
    }
    return text;
}

// A client frame carrying a seed, a ping question and a ping answer.
Bytes ThreeEventClientFrame(int32_t count = 3) {
    Bytes b = FrameHead("ClientFrame", count, 4, 30);
    Append(b, packet_bytes::Seed(7, 0, 1));
    Append(b, packet_bytes::Ping(1, 0, 2));
    Append(b, packet_bytes::Ping(-1, 0, 3));
    b.push_back(0);
    return b;
}

TEST(Frame, AnEmptyHostFrameIsItsEventPartAndACount) {
    Ref<HostFrame> frame(new HostFrame);
    EXPECT_EQ(frame->GetPhase(), -1);
    EXPECT_EQ(frame->GetTurn(), -2);
    EXPECT_EQ(frame->GetPlayer(), -3);
    frame->SetPhase(4);
    frame->SetTurn(20);
    Packet packet(frame.Get());
    const Bytes bytes = packet.GetBytes();
    EXPECT_EQ(bytes, FrameHead("HostFrame", 0));
    // "HostFrame" (13) + empty name (4) + event part (16), then the count.
    EXPECT_EQ(bytes.size(), 13u + 4 + 16 + 4);
    EXPECT_EQ(frame->GetStreamSize(), 37);
}

TEST(Frame, AClientFrameWritesCountEventsAndItsByteAndReadsThemBack) {
    Ref<ClientFrame> frame(new ClientFrame);
    frame->SetPhase(4);
    frame->SetTurn(30);
    Ref<SeedRandom> seed(new SeedRandom(0, 1, -1, 7));
    frame->Push(seed.Get());
    frame->Push(Ref<Ping>(new Ping(0, 2, 0, 1)).Get());
    frame->Push(Ref<Ping>(new Ping(0, 3, 0, -1)).Get());
    frame->Push(nullptr);
    EXPECT_EQ(frame->Count(), 3);
    EXPECT_EQ(seed->GetRefCount(), 2);

    Packet packet(frame.Get());
    const Bytes bytes = packet.GetBytes();
    EXPECT_EQ(bytes, ThreeEventClientFrame());
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), frame->GetStreamSize());
    EXPECT_EQ(bytes.back(), 0);

    Ref<ClientFrame> back = FrameOf<ClientFrame>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(Listing(*back), "S1 P2 P3 ");
    EXPECT_EQ(back->GetTurn(), 30);
    EXPECT_EQ(back->GetTrailer(), 0);
    EXPECT_EQ(static_cast<const Ping*>(back->Get(2))->GetCounter(), -1);
    EXPECT_EQ(back->Dump(), QV_Util::String("Frame 30 contents: SeedRandom, turn 1.Ping, turn 2.Ping, turn 3."));
}

TEST(Frame, ListOperationsAreFirstInFirstOut) {
    Ref<HostFrame> frame(new HostFrame);
    Ref<Ping> first(new Ping(0, 5, 0, 1));
    frame->Push(first.Get());
    frame->Push(Ref<Ping>(new Ping(0, 6, 0, 1)).Get());
    EXPECT_EQ(frame->Front(), first.Get());
    EXPECT_TRUE(frame->Pop());
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(frame->Front()->GetTurn(), 6);
    frame->Clear();
    EXPECT_FALSE(frame->Pop());
    EXPECT_EQ(frame->Get(0), nullptr);
}

TEST(Frame, AbstractFrameNameMakesNothing) {
    EXPECT_EQ(QV_Util::ClassFactory::FindMake("Frame")(), nullptr);
    EXPECT_EQ(QV_Util::ClassFactory::FindMake("Packet"), nullptr);
    EXPECT_EQ(HostFrame::StaticClassInfo().GetParent(), &Frame::StaticClassInfo());
    EXPECT_EQ(Frame::StaticClassInfo().GetParent(), &Event::StaticClassInfo());
}

// Frames a peer should not send end their list early; the events before stay.
TEST(Frame, HostileListsKeepTheEventsBeforeTheStop) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* listing;
    };
    std::vector<Case> cases;
    // A host frame of three: a ping at turn 1, the given bytes, a ping at turn 3.
    const auto between = [](const Bytes& middle) {
        Bytes b = FrameHead("HostFrame", 3);
        Append(b, packet_bytes::Ping(1, 0, 1));
        Append(b, middle);
        Append(b, packet_bytes::Ping(1, 0, 3));
        return b;
    };
    const auto eventPart = [](const char* className) {
        Bytes b;
        packet_bytes::EventPart(b, className, 0, 2, 0);
        return b;
    };
    cases.push_back({"second names an unknown class", between(eventPart("NoSuchEvent")), "P1 "});
    cases.push_back({"an object that makes nothing", between(eventPart("Event")), "P1 "});
    {
        Bytes b = FrameHead("HostFrame", 5);
        Append(b, packet_bytes::Ping(1, 0, 1));
        Append(b, packet_bytes::Seed(4, 0, 2));
        cases.push_back({"count above the events present", b, "P1 S2 "});
    }
    {
        Bytes b = FrameHead("HostFrame", 2'000'000'000);
        Append(b, packet_bytes::Ping(1, 0, 1));
        cases.push_back({"count of two thousand million", b, "P1 "});
    }
    {
        Bytes b = FrameHead("HostFrame", 0);
        Append(b, packet_bytes::Ping(1, 0, 1));
        cases.push_back({"events after a count of 0", b, ""});
    }
    {
        Bytes b = FrameHead("HostFrame", -4);
        cases.push_back({"a negative count", b, ""});
    }
    for (const Case& c : cases) {
        Archive archive;
        std::vector<uint8_t> copy(c.bytes);
        archive.FromBytes(copy.data(), static_cast<int32_t>(copy.size()), 0);
        ASSERT_GE(archive.GetCount(), 1) << c.what;
        auto* frame = static_cast<HostFrame*>(archive.GetObject(0));
        ASSERT_TRUE(frame->IsKindOf(&HostFrame::StaticClassInfo())) << c.what;
        EXPECT_EQ(Listing(*frame), c.listing) << c.what;
    }
}

// A frame carries events and no frame: a class of another kind is refused
// before it is built, and the whole frame with it.
TEST(Frame, AClassOfAnotherKindRefusesTheWholeFrame) {
    Bytes nested = FrameHead("HostFrame", 1);
    Append(nested, packet_bytes::Ping(1, 0, 2));
    Bytes scenario;
    packet_bytes::Text(scenario, "scenario");
    Append(scenario, Bytes(12, 0));
    Bytes selection;
    packet_bytes::Selection(selection, {0}, 0, -1);
    const std::pair<const char*, Bytes> middles[] = {
        {"HostFrame", nested}, {"scenario", scenario}, {"SelectList", selection}};
    for (const auto& [name, middle] : middles) {
        Bytes b = FrameHead("HostFrame", 3);
        Append(b, packet_bytes::Ping(1, 0, 1));
        Append(b, middle);
        Append(b, packet_bytes::Ping(1, 0, 3));
        Archive archive;
        std::vector<uint8_t> copy(b);
        win::DebugOutputCapture log;
        EXPECT_FALSE(archive.FromBytes(copy.data(), static_cast<int32_t>(copy.size()), 0)) << name;
        EXPECT_EQ(archive.GetCount(), 0) << name;
        EXPECT_EQ(archive.Refused(), QV_Util::String(name));
        EXPECT_EQ(log.Text(), std::string("Archive: refused an object of class \"") + name +
                                  "\", which this reader does not accept.\n");
        EXPECT_FALSE(FrameOf<HostFrame>(b)) << name;
    }
}

// A packet carries one frame or one ping: any other class is refused unbuilt.
TEST(Packet, OnlyFramesAndPingsAreBuilt) {
    Bytes selection;
    packet_bytes::Selection(selection, {0}, 0, -1);
    const std::pair<const char*, Bytes> refused[] = {{"SeedRandom", packet_bytes::Seed(3)},
                                                     {"SelectList", selection}};
    for (const auto& [name, bytes] : refused) {
        std::vector<uint8_t> copy(bytes);
        Packet packet(copy.data(), static_cast<int32_t>(copy.size()));
        EXPECT_EQ(packet.GetObject(), nullptr) << name;
    }
    const Bytes ping = packet_bytes::Ping(1);
    Packet accepted(ping.data(), static_cast<int32_t>(ping.size()));
    EXPECT_NE(accepted.GetObject(), nullptr);
}

TEST(Frame, AClientFrameReadsItsByteWhereTheListStopped) {
    // Five promised, three present: the list stops with one byte left,
    // which is the frame's own.
    Ref<ClientFrame> frame = FrameOf<ClientFrame>(ThreeEventClientFrame(5));
    ASSERT_TRUE(frame);
    EXPECT_EQ(Listing(*frame), "S1 P2 P3 ");
    EXPECT_EQ(frame->GetTrailer(), 0);
}

// Frames nested deeper than any stack could follow read in constant depth.
TEST(Frame, DeeplyNestedFramesDoNotRecurse) {
    Bytes b;
    constexpr int kDepth = 200'000;
    for (int i = 0; i < kDepth; ++i) Append(b, FrameHead("HostFrame", 1));
    // The outer frame refuses the frame in it, and itself with it.
    std::vector<uint8_t> copy(b);
    Packet packet(copy.data(), static_cast<int32_t>(copy.size()));
    EXPECT_EQ(packet.GetObject(), nullptr);
}

// Reads a frame from the bytes after a test class name and keeps it, so a
// frame whose read ran past the end can be looked at (the archive drops a
// top-level object whose read failed).
Ref<HostFrame> g_probed;
QV_Util::Object* ProbeFrame(Archive& archive) {
    g_probed = new HostFrame;
    g_probed->Read(archive);
    return nullptr;
}
const int32_t kProbeRegistered = (QV_Util::ClassFactory::Register("FrameProbe", &ProbeFrame, nullptr), 0);

TEST(Frame, AReadPastTheEndKeepsTheEventsBeforeAndDropsTheCutOne) {
    Bytes good = FrameHead("HostFrame", 3);
    Append(good, packet_bytes::Ping(1, 0, 1));
    Append(good, packet_bytes::Seed(4, 0, 2));
    // The probe reads from after the frame's class name "HostFrame".
    good.erase(good.begin(), good.begin() + 13);
    good.insert(good.begin(), {10, 0, 0, 0, 'F', 'r', 'a', 'm', 'e', 'P', 'r', 'o', 'b', 'e'});

    const Bytes ping = packet_bytes::Ping(1, 0, 3);
    Bytes longName = ping;
    longName[0] = 0xe8;  // a class name of 1000 letters
    longName[1] = 0x03;
    const std::vector<std::pair<const char*, Bytes>> thirds = {
        {"counter cut", Bytes(ping.begin(), ping.end() - 2)},
        {"player cut", Bytes(ping.begin(), ping.end() - 7)},
        {"class name longer than the bytes", longName},
    };
    for (const auto& [what, third] : thirds) {
        Bytes bytes = good;
        Append(bytes, third);
        Archive archive;
        EXPECT_FALSE(archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0)) << what;
        ASSERT_TRUE(g_probed) << what;
        EXPECT_EQ(Listing(*g_probed), "P1 S2 ") << what;
        g_probed = nullptr;
    }
    ASSERT_EQ(kProbeRegistered, 0);
}

TEST(Packet, GivesItsOneObjectOnly) {
    Ref<HostFrame> frame = FrameOf<HostFrame>([] {
        Bytes b = FrameHead("HostFrame", 1);
        Append(b, packet_bytes::Seed(11, 0, 40));
        return b;
    }());
    ASSERT_TRUE(frame);
    EXPECT_EQ(Listing(*frame), "S40 ");

    Bytes two = packet_bytes::Ping(1);
    Append(two, packet_bytes::Ping(-1));
    Packet both(two.data(), static_cast<int32_t>(two.size()));
    EXPECT_EQ(both.GetObject(), nullptr);
    EXPECT_EQ(both.GetBytes(), two);

    Packet none(nullptr, 0);
    EXPECT_EQ(none.GetObject(), nullptr);
    EXPECT_TRUE(none.GetBytes().empty());
}

TEST(Packet, CutOrFlippedBytesNeverGiveMoreThanWasSent) {
    const Bytes whole = ThreeEventClientFrame();
    for (size_t length = 0; length < whole.size(); ++length) {
        Ref<ClientFrame> frame = FrameOf<ClientFrame>(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        // Only a cut that leaves whole events and one spare byte parses.
        if (frame) {
            const std::string listing = Listing(*frame);
            EXPECT_EQ(std::string("S1 P2 P3 ").rfind(listing, 0), 0u) << length;
        }
    }
    for (size_t at = 0; at < whole.size(); ++at) {
        for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xff}}) {
            Bytes flipped = whole;
            flipped[at] ^= mask;
            std::vector<uint8_t> copy(flipped);
            Packet packet(copy.data(), static_cast<int32_t>(copy.size()));
            if (QV_Util::Object* object = packet.GetObject()) {
                // Whatever parsed writes back as many bytes as it claims.
                const Bytes again = packet.GetBytes();
                EXPECT_EQ(static_cast<int32_t>(again.size()), object->GetStreamSize()) << at;
            }
        }
    }
}

// qova-archive from the build, beside the demo installation.
CommandRun RunArchiveTool(const std::string& arguments) {
    const std::filesystem::path tool = DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive";
    return RunCommand(tool.string() + " " + arguments);
}

TEST(Packet, ArchiveToolPrintsASavedPacket) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    Bytes b = FrameHead("HostFrame", 2, 4, 20);
    Append(b, packet_bytes::Seed(12345, 0, -1, -1));
    Append(b, packet_bytes::Ping(1, 0, -1, 1));
    {
        std::ofstream out(folder.File("frame.pkt"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    CommandRun run = RunArchiveTool("dump-stream " + folder.File("frame.pkt"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "HostFrame \"\"\n  phase 4\n  turn 20\n  player -3\n  events 2\n"
              "  SeedRandom \"\"\n    phase 0\n    turn -1\n    player -1\n    seed 12345\n"
              "  Ping \"\"\n    phase 0\n    turn -1\n    player 1\n    counter 1\n");

    // Cut short: one line, a non-zero exit.
    b.pop_back();
    {
        std::ofstream out(folder.File("cut.pkt"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    run = RunArchiveTool("dump-stream " + folder.File("cut.pkt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "qova-archive: " + folder.File("cut.pkt") + ": cannot be read as an archive\n");
}

}  // namespace
