// Chat lines: their wire form, the lines a peer may not send, which
// machine keeps a line, and the history's capacity.
#include "network/chat.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive.h"
#include "core/counted_ref.h"
#include "network/link_seam.h"
#include "network/net_manager.h"
#include "network/packet_bytes.h"
#include "network/wire_round_trip.h"

namespace {

using packet_bytes::Bytes;
using QV_Net::Chat;
using QV_Net::ChatHistory;
using QV_Util::Ref;

// Builds the expected bytes field by field, without Chat's own writer, so the tests can also make
// lines that a peer should not send. The default phase 0 and turn -1 are those of a new Chat.
Bytes ChatBytes(int32_t sender, const std::string& text, int32_t target, int32_t phase = 0, int64_t turn = -1) {
    Bytes b;
    packet_bytes::EventPart(b, "Chat", phase, turn, sender);
    packet_bytes::Text(b, text);
    packet_bytes::Int32(b, target);
    return b;
}

// One machine that executes frames on its own; local player 1 when it
// stands for the client.
class OneMachine : public net_test::Machine {
public:
    // The base takes the opposite flag, so false makes the host and true the client.
    explicit OneMachine(bool client) : Machine(!client) {
        seam.networkGame = false;
        seam.multiplayer = client;
    }
    // Queues the lines and runs the frame that carries them.
    void Execute(const std::vector<Ref<Chat>>& lines) {
        for (const Ref<Chat>& line : lines) manager.Enqueue(line.Get());
        // A failed assertion returns from Execute only; the calling test goes on.
        ASSERT_TRUE(RunFrame());
    }
};

class ChatHistoryTest : public ::testing::Test {
protected:
    // The history is static and outlives each test, so it is emptied on both sides. Lowering the
    // capacity does not drop lines by itself, which is why TearDown clears as well.
    void SetUp() override {
        ChatHistory::Clear();
        ChatHistory::SetCapacity(5);
    }
    void TearDown() override {
        ChatHistory::Clear();
        ChatHistory::SetCapacity(0);
    }

    // The texts come oldest first, as index 0 is the oldest line kept.
    static std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < ChatHistory::Count(); ++i) texts.push_back(ChatHistory::Get(i)->GetText().GetNarrow());
        return texts;
    }
    static std::vector<Ref<Chat>> Lines(int first, int count) {
        std::vector<Ref<Chat>> lines;
        for (int i = first; i < first + count; ++i)
            lines.emplace_back(new Chat(0, ("line " + std::to_string(i)).c_str(), Chat::kEverybody));
        return lines;
    }
};

}  // namespace

TEST(ChatWire, TextAndTargetFollowTheEventPartAndTheTimeStaysHome) {
    Ref<Chat> line(new Chat(1, "Move up!", Chat::kEverybody));
    EXPECT_EQ(line->GetPhase(), 0);
    EXPECT_EQ(line->GetTurn(), -1);
    EXPECT_EQ(line->GetPlayer(), 1);
    EXPECT_EQ(line->GetTime(), -1);
    EXPECT_TRUE(line->IsClientSendable());
    const Bytes bytes = net_test::WireBytes(line.Get());
    EXPECT_EQ(bytes, ChatBytes(1, "Move up!", -2));
    // "Chat", the empty name, the event's 16 bytes; the text, its count
    // and the target.
    EXPECT_EQ(line->GetStreamSize(), 8 + 4 + 16 + 8 + 8);
    // The sum is 44: the class name takes a 4-byte count and 4 characters, the empty name a count
    // alone, and the event's 16 bytes are phase 4, turn 8 and sender 4.
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), line->GetStreamSize());

    Ref<Chat> back = net_test::ReadBack<Chat>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetText(), QV_Util::String("Move up!"));
    EXPECT_EQ(back->GetTarget(), -2);
    EXPECT_EQ(back->GetPlayer(), 1);
    EXPECT_EQ(back->GetTime(), -1);

    // An empty line is a count of 0 and no characters.
    Ref<Chat> empty(new Chat(-1, "", 0));
    const Bytes emptyBytes = net_test::WireBytes(empty.Get());
    EXPECT_EQ(emptyBytes, ChatBytes(-1, "", 0));
    EXPECT_EQ(empty->GetStreamSize(), 8 + 4 + 16 + 8);
    Ref<Chat> emptyBack = net_test::ReadBack<Chat>(emptyBytes);
    ASSERT_TRUE(emptyBack);
    EXPECT_EQ(emptyBack->GetText().Length(), 0);
}

// The limits are tried from both sides: 255 characters pass and 256 do not; senders -1, 0 and 1
// pass, while 2, -2 and -3 are refused even with a short text. A refused line reads back as an
// empty reference.
TEST(ChatWire, APeersLineOverTwoHundredFiftyFiveCharactersOrFromNoSenderIsRefused) {
    struct Case {
        int32_t sender;
        size_t length;
        bool read;
    } cases[] = {
        {0, 255, true}, {0, 256, false}, {1, 40, true},  {-1, 0, true},
        {2, 5, false},  {-2, 5, false},  {-3, 5, false}, {1, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sender << " " << c.length);
        const Ref<Chat> line = net_test::ReadBack<Chat>(ChatBytes(c.sender, std::string(c.length, 'a'), -2));
        EXPECT_EQ(static_cast<bool>(line), c.read);
        if (line) { EXPECT_EQ(line->GetText().Length(), static_cast<int>(c.length)); }
    }
}

TEST_F(ChatHistoryTest, ASixthLineDropsTheOldestAndEachIsTimeStamped) {
    OneMachine host(false);
    // All six lines run in one frame, so the limit has to hold within a frame too.
    host.Execute(Lines(1, 6));
    EXPECT_EQ(ChatHistory::Count(), 5u);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"line 2", "line 3", "line 4", "line 5", "line 6"}));
    // The first frame runs at turn 10: ten turns of 67 ms.
    EXPECT_EQ(ChatHistory::Get(0)->GetTime(), 670);
    EXPECT_EQ(ChatHistory::Get(5), nullptr);

    // Lines the history dropped are gone with its reference.
    std::vector<Ref<Chat>> more = Lines(7, 1);
    Chat* kept = ChatHistory::Get(4);
    // Only the history still holds this line: the vector from Lines ended with its statement and
    // the manager has let go of its reference.
    EXPECT_EQ(kept->GetRefCount(), 1);
    host.Execute(more);
    // One reference is the test's own, the other the history's.
    EXPECT_EQ(more[0]->GetRefCount(), 2);
    // The second frame runs at turn 20, and 20 times 67 ms is 1340.
    EXPECT_EQ(more[0]->GetTime(), 1340);
}

TEST_F(ChatHistoryTest, CapacityZeroKeepsNothingAndALowerCapacityActsAtTheNextLine) {
    OneMachine host(false);
    ChatHistory::SetCapacity(0);
    host.Execute(Lines(1, 3));
    EXPECT_EQ(ChatHistory::Count(), 0u);

    ChatHistory::SetCapacity(5);
    host.Execute(Lines(1, 5));
    ChatHistory::SetCapacity(2);
    EXPECT_EQ(ChatHistory::Count(), 5u);
    // One new line on top of five has to drop four at once to get down to 2, so removing a single
    // oldest line per addition would not be enough.
    host.Execute(Lines(6, 1));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"line 5", "line 6"}));

    ChatHistory::Clear();
    EXPECT_EQ(ChatHistory::Count(), 0u);
    EXPECT_EQ(ChatHistory::Get(0), nullptr);
}

// The host's local player is 0 and the client's is 1, so target 1 is kept by the client only, 0 by
// the host only, -2 by both and 5 by neither.
TEST_F(ChatHistoryTest, ALineForOnePlayerIsKeptOnThatPlayersMachineOnly) {
    struct Case {
        int32_t target;
        bool onHost, onClient;
    } cases[] = {{1, false, true}, {0, true, false}, {-2, true, true}, {5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        for (bool client : {false, true}) {
            // Both machines share the one static history, so the line kept in the previous round
            // must go before the count is checked.
            ChatHistory::Clear();
            OneMachine machine(client);
            machine.Execute({Ref<Chat>(new Chat(-1, "notice", c.target))});
            EXPECT_EQ(ChatHistory::Count(), (client ? c.onClient : c.onHost) ? 1u : 0u) << client;
        }
    }
}
