// Object archive: stream format, holding rules, files, and hostile input.
#include "core/archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/archive_test_objects.h"
#include "core/temp_folder.h"
#include "platform/win/disk_full.h"

using archive_test::TestSoldier;
using archive_test::TestSquad;
using QV_Util::Archive;
using QV_Util::ClassFactory;
using QV_Util::Object;
using QV_Util::String;
using Bytes = std::vector<uint8_t>;

namespace {

// Little stream builder for hand-made (and broken) archives.
struct StreamBuilder {
    Bytes bytes;
    // These calls return the builder itself, so a stream is written as one chain in field order.
    // Nothing is checked, which lets a test leave out fields or give a length that no bytes
    // follow.
    StreamBuilder& I32(int32_t v) { return Raw(&v, 4); }
    StreamBuilder& I64(int64_t v) { return Raw(&v, 8); }
    StreamBuilder& F32(float v) { return Raw(&v, 4); }
    StreamBuilder& U8(uint8_t v) { return Raw(&v, 1); }
    // A string is its byte count as four bytes, then the bytes with no terminator: "Able" becomes
    // 4, 0, 0, 0 and the four letters on a little-endian machine. An empty string is just the four
    // zero bytes.
    StreamBuilder& Str(const std::string& s) {
        I32(static_cast<int32_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    // Copies the value's bytes as they lie in memory, so numbers come out in the byte order of the
    // machine running the test.
    StreamBuilder& Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    // A TestSoldier's fields after its class name.
    StreamBuilder& SoldierBody(const std::string& name, int32_t rank) {
        // The order must match the one TestSoldier reads: name, rank, morale, serial, alive,
        // nickname. With the name "Able" the body is 8 + 4 + 4 + 8 + 1 + 4 = 29 bytes, and 44 with
        // the class name "TestSoldier" before it.
        return Str(name).I32(rank).F32(0.5f).I64(7).U8(1).Str("");
    }
};

// Returns a new object that nobody holds yet. The caller hands it to an archive or a squad, or
// deletes it itself.
TestSoldier* MakeSoldier(const char* name, int32_t rank) {
    auto* soldier = new TestSoldier();
    soldier->SetName(name);
    soldier->rank = rank;
    soldier->morale = 0.75f;
    // Needs more than 32 bits and is negative, so a serial cut to four bytes or read back without
    // its sign would show.
    soldier->serial = -1234567890123LL;
    soldier->alive = true;
    soldier->nickname = "Doc";
    return soldier;
}

// Tests rely on this order and on there being two objects; the truncation test takes the size of
// "Able" as the first object boundary.
Bytes TwoSoldierStream() {
    Archive archive;
    archive.Add(MakeSoldier("Able", 1));
    archive.Add(MakeSoldier("Baker", 2));
    Bytes bytes;
    EXPECT_TRUE(archive.ToBytes(bytes));
    return bytes;
}

bool Parse(Archive& archive, const Bytes& bytes, int32_t start = 0) {
    return archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), start);
}

class ArchiveFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without its
    // folder.
    void SetUp() override { ASSERT_TRUE(dir_.Ok()); }

    std::string Path(const char* name) const { return dir_.File(name); }
    // A file that can't be opened gives an empty vector, not an error, so callers compare against
    // bytes they know are there.
    static Bytes Load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Opening the stream this way empties an existing file first, so a test can save to the same
    // name again. The stream closes on return, before the archive reads the file.
    static void Save(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    TempFolder dir_;
};

// Writes four bytes fewer than it claims, or four more.
class LyingWriter : public TestSoldier {
public:
    // The error is added to the claimed size, while the bytes written stay those of TestSoldier:
    // -4 claims four too few, 4 claims four too many.
    explicit LyingWriter(int32_t error) : error_(error) {}
    int32_t GetStreamSize() const override { return TestSoldier::GetStreamSize() + error_; }

private:
    int32_t error_;
};

// Reports its deletion.
class Watched : public TestSoldier {
public:
    // The flag is written from the destructor, so it has to live until the object is deleted.
    explicit Watched(bool* deleted) : deleted_(deleted) {}
    ~Watched() override { *deleted_ = true; }

private:
    bool* deleted_;
};

}  // namespace

TEST(Archive, RoundTripRebuildsClassesNamesFieldsAndOrder) {
    Archive out;
    auto* squad = new TestSquad();
    squad->SetName("1st Squad");
    squad->leader.SetName("Sgt");
    squad->leader.rank = 5;
    squad->AddMember(MakeSoldier("Able", 1));
    squad->AddMember(MakeSoldier("Baker\xe9", 2));  // code page 1252 survives
    out.Add(MakeSoldier("Charlie", 3));
    out.Add(squad);
    Bytes bytes;
    ASSERT_TRUE(out.ToBytes(bytes));
    // The size worked out beforehand must equal the bytes really written, nested leader and
    // members included.
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), out.GetStreamSize());

    Archive in;
    ASSERT_TRUE(Parse(in, bytes));
    ASSERT_EQ(in.GetCount(), 2);
    ASSERT_TRUE(in.GetObject(0)->IsKindOf(&TestSoldier::StaticClassInfo()));
    const auto* charlie = static_cast<TestSoldier*>(in.GetObject(0));
    EXPECT_EQ(charlie->GetName(), String("Charlie"));
    EXPECT_EQ(charlie->rank, 3);
    EXPECT_EQ(charlie->morale, 0.75f);
    EXPECT_EQ(charlie->serial, -1234567890123LL);
    EXPECT_TRUE(charlie->alive);
    EXPECT_EQ(charlie->nickname, String("Doc"));
    ASSERT_EQ(in.GetObject(1)->GetClassInfo(), &TestSquad::StaticClassInfo());
    const auto* squadIn = static_cast<TestSquad*>(in.GetObject(1));
    EXPECT_EQ(squadIn->GetName(), String("1st Squad"));
    EXPECT_EQ(squadIn->leader.rank, 5);
    ASSERT_EQ(squadIn->members.size(), 2u);
    EXPECT_EQ(squadIn->members[1]->GetName(), String("Baker\xe9"));
    // Comparing two Strings made from the same bytes would pass even if both were converted
    // wrongly. Looking at the sixth character pins byte 0xe9 to the one right Unicode value.
    EXPECT_EQ(squadIn->members[1]->GetName()[5], u'\u00e9');

    Bytes again;
    ASSERT_TRUE(in.ToBytes(again));
    // Comparing whole streams also covers the fields not checked one by one above, such as the
    // leader's name and the members' ranks.
    EXPECT_EQ(again, bytes);
}

TEST(Archive, EveryRegisteredClassWritesExactlyItsStreamSize) {
    // Walks the registry instead of a fixed list, so a newly registered class is tested without a
    // change here.
    for (const String& name : ClassFactory::GetNames()) {
        QV_Util::MakeFunction make = ClassFactory::FindMake(name);
        Object* object = make ? make() : nullptr;
        if (!object)
            continue;  // abstract
        SCOPED_TRACE(name.GetNarrow());
        // A name that isn't empty makes the size depend on the text, so a class that leaves the
        // name out of its stream size is caught.
        object->SetName("named");
        Archive archive;
        archive.Add(object);
        Bytes bytes;
        ASSERT_TRUE(archive.ToBytes(bytes));
        // The object is still valid here because the archive that holds it lives to the end of
        // this pass of the loop.
        EXPECT_EQ(static_cast<int32_t>(bytes.size()), object->GetStreamSize());
        Archive reread;
        ASSERT_TRUE(Parse(reread, bytes));
        ASSERT_EQ(reread.GetCount(), 1);
        EXPECT_EQ(reread.GetObject(0)->GetClassInfo(), object->GetClassInfo());
        Bytes again;
        ASSERT_TRUE(reread.ToBytes(again));
        EXPECT_EQ(again, bytes);
    }
}

TEST(Archive, WriterThatMissesItsStreamSizeFailsWithoutOverrun) {
    // With -4 and -1 the object writes past the room it asked for; with 4 it leaves part of that
    // room unfilled. Both must fail, and the output must stay empty instead of holding half a
    // stream.
    for (int32_t error : {-4, -1, 4}) {
        Archive archive;
        archive.Add(new LyingWriter(error));
        Bytes bytes;
        EXPECT_FALSE(archive.ToBytes(bytes)) << error;
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(Archive, AddHoldsEachObjectOnce) {
    Archive archive;
    EXPECT_FALSE(archive.Add(nullptr));
    auto* soldier = new TestSoldier();
    EXPECT_TRUE(archive.Add(soldier));
    EXPECT_FALSE(archive.Add(soldier));
    EXPECT_EQ(archive.GetCount(), 1);
    // The refused second Add must not take another reference; with a count of 2 the object would
    // outlive its archive.
    EXPECT_EQ(soldier->GetRefCount(), 1);
    EXPECT_EQ(archive.GetObject(0), soldier);
    EXPECT_EQ(archive.GetObject(1), nullptr);
    // This index is -1 when seen as a signed number, so a signed "index < count" test would let it
    // through.
    EXPECT_EQ(archive.GetObject(0xffffffffu), nullptr);
}

TEST(Archive, ClearedObjectsCanBeAddedAgain) {
    Archive archive;
    auto* first = new TestSoldier();
    auto* second = new TestSoldier();
    // The count of first goes to 1 here, 2 after Add, 1 after Clear, and 2 again after the next
    // Add. The refused duplicate leaves it at 2.
    first->AddRef();  // held here too, so Clear does not delete it
    EXPECT_TRUE(archive.Add(first));
    EXPECT_TRUE(archive.Add(second));
    archive.Clear();
    EXPECT_EQ(archive.GetCount(), 0);
    EXPECT_TRUE(archive.Add(first));
    EXPECT_FALSE(archive.Add(first));
    EXPECT_EQ(archive.GetCount(), 1);
    EXPECT_EQ(first->GetRefCount(), 2);
    // Reading a stream empties the archive the same way.
    Bytes bytes = TwoSoldierStream();
    ASSERT_TRUE(Parse(archive, bytes));
    // Parsing dropped first along with the rest, so it is accepted again and lands behind the two
    // soldiers read, at index 2.
    EXPECT_TRUE(archive.Add(first));
    EXPECT_EQ(archive.GetCount(), 3);
    EXPECT_EQ(archive.GetObject(2), first);
    first->Release();
}

TEST(Archive, FromBytesReleasesTheObjectsHeldBefore) {
    Archive archive;
    bool keptDeleted = false;
    bool droppedDeleted = false;
    auto* kept = new Watched(&keptDeleted);
    // This reference keeps the object alive while the archive lets go of it; the other Watched has
    // no second holder and must be deleted by the parse.
    kept->AddRef();  // held elsewhere too
    archive.Add(kept);
    archive.Add(new Watched(&droppedDeleted));
    Bytes bytes = TwoSoldierStream();
    ASSERT_TRUE(Parse(archive, bytes));
    EXPECT_EQ(archive.GetCount(), 2);
    EXPECT_TRUE(droppedDeleted);
    EXPECT_FALSE(keptDeleted);
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_NE(archive.GetObject(0), kept);
    // Gives up the last reference. Were the archive still holding one, the object would not be
    // deleted here.
    kept->Release();
    EXPECT_TRUE(keptDeleted);
}

TEST(Archive, StartOffsetAtOrPastTheEndParsesNothing) {
    Bytes bytes = TwoSoldierStream();
    const int32_t size = static_cast<int32_t>(bytes.size());
    // An offset outside the data, even a negative one, counts as an empty stream and succeeds. A
    // negative size, tested below, is an error instead.
    for (int32_t start : {size, size + 1, -1}) {
        Archive archive;
        EXPECT_TRUE(Parse(archive, bytes, start)) << start;
        EXPECT_EQ(archive.GetCount(), 0);
    }
    Archive empty;
    EXPECT_TRUE(empty.FromBytes(nullptr, 0, 0));
    EXPECT_FALSE(empty.FromBytes(bytes.data(), -1, 0));
}

TEST(Archive, EmptyAndNegativeLengthStringsReadEmptyAndTakeFourBytes) {
    for (int32_t length : {0, -1, -100000}) {
        StreamBuilder s;
        // The name and the nickname are bare length fields with no text. If a negative length
        // moved the read position, rank would not come out as 42 nor serial as 9.
        s.Str("TestSoldier").I32(length).I32(42).F32(1.0f).I64(9).U8(0).I32(length);
        Archive archive;
        ASSERT_TRUE(Parse(archive, s.bytes)) << length;
        const auto* soldier = static_cast<TestSoldier*>(archive.GetObject(0));
        EXPECT_TRUE(soldier->GetName().Empty());
        EXPECT_EQ(soldier->rank, 42);
        EXPECT_EQ(soldier->serial, 9);
        EXPECT_TRUE(soldier->nickname.Empty());
    }
}

TEST(Archive, ZeroByteEndsTheTextButNotTheString) {
    StreamBuilder s;
    // The explicit length 5 keeps the zero byte and "cd" in the std::string. The reader must step
    // over all five bytes although the text ends after "Ab", or rank would be read from the wrong
    // place.
    s.Str("TestSoldier").Str(std::string("Ab\0cd", 5)).I32(3).F32(0).I64(0).U8(0).Str("");
    Archive archive;
    ASSERT_TRUE(Parse(archive, s.bytes));
    const auto* soldier = static_cast<TestSoldier*>(archive.GetObject(0));
    EXPECT_EQ(soldier->GetName(), String("Ab"));
    EXPECT_EQ(soldier->rank, 3);
}

TEST(Archive, UnknownClassAsSecondObjectFailsWithOneObjectHeld) {
    StreamBuilder s;
    s.Str("TestSoldier").SoldierBody("Able", 1);
    s.Str("Nobody").SoldierBody("Baker", 2);
    s.Str("TestSoldier").SoldierBody("Charlie", 3);
    Archive archive;
    EXPECT_FALSE(Parse(archive, s.bytes));
    // Reading stops at the unknown name: the soldier behind it is well formed but is not picked
    // up.
    ASSERT_EQ(archive.GetCount(), 1);
    EXPECT_EQ(archive.GetObject(0)->GetName(), String("Able"));
}

TEST(Archive, TruncatedStreamsKeepOnlyWholeObjects) {
    Bytes bytes = TwoSoldierStream();
    TestSoldier* able = MakeSoldier("Able", 1);
    const size_t first = static_cast<size_t>(able->GetStreamSize());
    // Never added to an archive, so it is deleted directly.
    delete able;
    for (size_t length = 0; length <= bytes.size(); ++length) {
        // A copy of exactly that length, so the sanitizer sees any overread.
        Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        Archive archive;
        bool ok = Parse(archive, cut);
        // A cut stream is valid where it ends between objects: at nothing, after "Able", or at the
        // full length. Elsewhere the parse fails but keeps the objects completed before the cut.
        bool boundary = length == 0 || length == first || length == bytes.size();
        EXPECT_EQ(ok, boundary) << length;
        EXPECT_EQ(archive.GetCount(), length >= bytes.size() ? 2 : length >= first ? 1 : 0) << length;
    }
}

TEST(Archive, CorruptedStreamsNeverReadPastTheEnd) {
    Archive source;
    auto* squad = new TestSquad();
    squad->AddMember(MakeSoldier("Able", 1));
    squad->AddMember(new TestSquad());
    source.Add(squad);
    source.Add(MakeSoldier("Baker", 2));
    Bytes bytes;
    ASSERT_TRUE(source.ToBytes(bytes));
    for (size_t at = 0; at < bytes.size(); ++at) {
        // As the top byte of a little-endian length these values give a zero, a huge, the most
        // negative and a slightly negative range. For example, 0x7f turns the class name length 11
        // into 2130706443.
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7f}, uint8_t{0x80}, uint8_t{0xff}}) {
            Bytes bad = bytes;
            bad[at] = value;
            Archive archive;
            // Either result is fine, since a changed byte in a rank or a name still leaves a valid
            // stream.
            if (Parse(archive, bad)) {
                // Whatever parsed must write back and parse again the same.
                Bytes again;
                ASSERT_TRUE(archive.ToBytes(again));
                Archive reread;
                EXPECT_TRUE(Parse(reread, again));
                EXPECT_EQ(reread.GetCount(), archive.GetCount());
            }
        }
    }
}

TEST(Archive, HugeLengthsAndCountsFailBeforeAllocating) {
    StreamBuilder hugeName;
    // The length field ends at byte 19, so adding 0x7fffffff to that position would overflow 32
    // bits. The length has to be compared with the bytes left.
    hugeName.Str("TestSoldier").I32(0x7fffffff);
    StreamBuilder hugeClass;
    hugeClass.I32(0x7ffffff0).Str("x");
    StreamBuilder hugeCount;
    // A squad is its name, its leader with class name, a member count, then the members. Here the
    // count claims a billion members and no bytes follow.
    hugeCount.Str("TestSquad").Str("").Str("TestSoldier").SoldierBody("", 0).I32(1000000000);
    for (const Bytes* bytes : {&hugeName.bytes, &hugeClass.bytes, &hugeCount.bytes}) {
        Archive archive;
        EXPECT_FALSE(Parse(archive, *bytes));
        EXPECT_EQ(archive.GetCount(), 0);
    }
}

TEST(Archive, NestedObjectOfTheWrongClassFails) {
    StreamBuilder s;
    // TestSquad is a registered class, but it stands where the leader's "TestSoldier" belongs. The
    // outer squad is then not held either.
    s.Str("TestSquad").Str("").Str("TestSquad").SoldierBody("", 0).I32(0);
    Archive archive;
    EXPECT_FALSE(Parse(archive, s.bytes));
    EXPECT_EQ(archive.GetCount(), 0);
}

TEST_F(ArchiveFileTest, EmptyArchiveFileIsExactlyTheHeader) {
    Archive archive;
    ASSERT_TRUE(archive.WriteFile(String(Path("empty.sav").c_str())));
    EXPECT_EQ(Load(Path("empty.sav")), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    Archive reread;
    EXPECT_TRUE(reread.ReadFile(String(Path("empty.sav").c_str())));
    EXPECT_EQ(reread.GetCount(), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);  // no temporary left
}

TEST_F(ArchiveFileTest, FileRoundTripAndHeaderChecks) {
    Bytes stream = TwoSoldierStream();
    struct Case {
        Bytes header;
        bool ok;
    };
    // The rows sit on both sides of the limits: 9 passes and 10 fails in byte 0, 99 passes and 100
    // fails in byte 4. A refused header leaves the archive empty.
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, true},
        {{9, 0xff, 0xff, 0xff, 99, 1, 0, 0}, true},  // only bytes 0 and 4 count
        {{0, 0, 0, 0, 0, 0, 0, 0}, true},
        {{10, 0, 0, 0, 0, 0, 0, 0}, false},
        {{1, 0, 0, 0, 100, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Bytes file = c.header;
        file.insert(file.end(), stream.begin(), stream.end());
        Save(Path("game.sav"), file);
        Archive archive;
        EXPECT_EQ(archive.ReadFile(String(Path("game.sav").c_str())), c.ok);
        EXPECT_EQ(archive.GetCount(), c.ok ? 2 : 0);
    }
}

TEST_F(ArchiveFileTest, MissingShortAndUnparsableFilesFail) {
    Archive archive;
    EXPECT_FALSE(archive.ReadFile(String(Path("missing.sav").c_str())));
    // Seven bytes, one short of the header.
    Save(Path("short.sav"), Bytes{1, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(archive.ReadFile(String(Path("short.sav").c_str())));

    // An unknown class after a good object: false, the good object kept.
    StreamBuilder s;
    // The two numbers form the 8-byte file header; the object stream starts after them.
    s.I32(1).I32(0).Str("TestSoldier").SoldierBody("Able", 1).Str("Nobody");
    Save(Path("bad.sav"), s.bytes);
    EXPECT_FALSE(archive.ReadFile(String(Path("bad.sav").c_str())));
    ASSERT_EQ(archive.GetCount(), 1);
    EXPECT_EQ(archive.GetObject(0)->GetName(), String("Able"));
}

TEST_F(ArchiveFileTest, FailedWriteLeavesTheOldFileWhole) {
    Archive good;
    good.Add(MakeSoldier("Able", 1));
    ASSERT_TRUE(good.WriteFile(String(Path("options.sav").c_str())));
    Bytes before = Load(Path("options.sav"));
    ASSERT_EQ(before.size(), 8u + static_cast<size_t>(good.GetStreamSize()));

    Archive bad;
    // This write fails because of the object, not the disk, and the old file must still be
    // untouched.
    bad.Add(new LyingWriter(-4));
    EXPECT_FALSE(bad.WriteFile(String(Path("options.sav").c_str())));
    EXPECT_EQ(Load(Path("options.sav")), before);
    EXPECT_FALSE(good.WriteFile(String(Path("no/such/folder/options.sav").c_str())));

    // The disk fills up part-way through a bigger archive.
    Archive big;
    for (int i = 0; i < 200; ++i) big.Add(MakeSoldier("Baker", i));
    {
        // The limit lies above the old file's size but far below what 200 soldiers need. Writing
        // straight over the old file would already have destroyed it by then. The braces end the
        // full disk before the file is loaded again.
        DiskFull full(before.size() + 10);
        EXPECT_FALSE(big.WriteFile(String(Path("options.sav").c_str())));
    }
    EXPECT_EQ(Load(Path("options.sav")), before);
    // One entry means that neither failed write left a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST(Archive, ObjectsNestedTooDeepFailInsteadOfExhaustingTheStack) {
    // Squads whose single member is the next squad, depth levels deep.
    auto nested = [](int depth) {
        StreamBuilder s;
        for (int i = 0; i < depth; ++i) {
            s.Str("TestSquad").Str("").Str("TestSoldier").SoldierBody("", i);
            // The member count comes last in a squad, so the next squad's bytes simply follow it.
            // That lets a flat loop build any depth without recursion; the innermost squad gets a
            // count of 0.
            s.I32(i + 1 < depth ? 1 : 0);
        }
        return s.bytes;
    };
    // The leader nested in each squad is one level more: 63 squads fit in 64.
    Archive fits;
    // Squad number n sits at level n and its leader at n + 1, so 63 squads reach level 64 and 64
    // squads would reach 65.
    ASSERT_TRUE(Parse(fits, nested(63)));
    ASSERT_EQ(fits.GetCount(), 1);
    int depth = 1;
    // Follows the single members down to the squad that has none, counting squads from 1.
    for (auto* squad = static_cast<TestSquad*>(fits.GetObject(0)); !squad->members.empty(); ++depth)
        squad = static_cast<TestSquad*>(squad->members[0]);
    EXPECT_EQ(depth, 63);

    // 64 is the first depth past the limit; 100000 is deep enough to show whether the reader stops
    // early or keeps recursing.
    for (int tooDeep : {64, 100000}) {
        Archive archive;
        EXPECT_FALSE(Parse(archive, nested(tooDeep))) << tooDeep;
        EXPECT_EQ(archive.GetCount(), 0) << tooDeep;
        EXPECT_TRUE(archive.Failed()) << tooDeep;
    }
    // The limit is per stream: a later stream starts at the top again.
    Archive again;
    // Runs after the failed parses, so any nesting level left over from them would make this one
    // fail.
    EXPECT_TRUE(Parse(again, nested(63)));
}
