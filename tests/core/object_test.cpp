// Object base: type tests, names, reference counting, the live list and the
// class factory.
#include "core/object.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/archive.h"

#include "core/archive_test_objects.h"

using archive_test::TestSoldier;
using archive_test::TestSquad;
using QV_Util::ClassFactory;
using QV_Util::Object;
using QV_Util::String;

namespace {

// Small classes exercise the object base, its list of live objects and the factory that makes
// objects by class name. Tracked reports its own deletion through a flag, while MacroBase and
// MacroMade go through the factory macros and an archive round trip. The live list and the
// factory's table are shared by the whole process, so the tests compare counts before and after
// instead of expecting fixed totals.
class Tracked : public Object {
    QV_DECLARE_CLASS(Tracked)

public:
    explicit Tracked(bool* deleted = nullptr) : deleted_(deleted) {}
    ~Tracked() override {
        if (deleted_)
            *deleted_ = true;
    }

private:
    // Not owned, and may be null; otherwise the flag must outlive the object, as the destructor
    // writes to it.
    bool* deleted_;
};

// The class record names TestSoldier as parent although the C++ base is Object. IsKindOf follows
// the records, so a true answer alone does not prove that a C++ cast is valid.
QV_DEFINE_CLASS(Tracked, "Tracked", TestSoldier)

// Made with the factory macros, as game classes are.
class MacroBase : public Object {
    QV_DECLARE_FACTORY_CLASS(MacroBase)
};
class MacroMade : public MacroBase {
    QV_DECLARE_FACTORY_CLASS(MacroMade)
};
// Both names get a factory entry, but MacroBase is defined as abstract below, so its entry yields
// null instead of an object.
QV_REGISTER_CLASS(MacroBase)
QV_REGISTER_CLASS(MacroMade)
QV_DEFINE_ABSTRACT_FACTORY_CLASS(MacroBase, "MacroBase", Object)
QV_DEFINE_FACTORY_CLASS(MacroMade, "MacroMade", MacroBase)

bool Listed(const Object* object) {
    // Compares addresses only and never reads through the pointer passed in.
    for (const Object* o = Object::FirstLive(); o; o = o->NextLive()) {
        if (o == object)
            return true;
    }
    return false;
}

// Every link pair agrees and the head has no previous object.
void ExpectLiveListConsistent() {
    const Object* head = Object::FirstLive();
    if (head) {
        EXPECT_EQ(head->PrevLive(), nullptr);
    }
    for (const Object* o = head; o; o = o->NextLive()) {
        if (o->NextLive()) {
            // A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_EQ(o->NextLive()->PrevLive(), o);
        }
    }
}

}  // namespace

TEST(Object, IsKindOfWalksTheParentChain) {
    Tracked tracked;
    EXPECT_TRUE(tracked.IsKindOf(&Tracked::StaticClassInfo()));
    EXPECT_TRUE(tracked.IsKindOf(&TestSoldier::StaticClassInfo()));
    EXPECT_TRUE(tracked.IsKindOf(&Object::StaticClassInfo()));
    EXPECT_FALSE(tracked.IsKindOf(&TestSquad::StaticClassInfo()));
    // A null record matches nothing, although the parent chain itself ends in null.
    EXPECT_FALSE(tracked.IsKindOf(nullptr));
    EXPECT_EQ(tracked.GetClassInfo()->GetClassName(), String("Tracked"));
    EXPECT_EQ(Object::StaticClassInfo().GetParent(), nullptr);
}

TEST(Object, MatchNameIsExactAndCaseSensitive) {
    TestSoldier soldier;
    // The soldier has no name yet, and an empty name matches it.
    EXPECT_EQ(soldier.MatchName(String()), &soldier);
    soldier.SetName("Baker");
    EXPECT_EQ(soldier.MatchName("Baker"), &soldier);
    EXPECT_EQ(soldier.MatchName("baker"), nullptr);
    EXPECT_EQ(soldier.MatchName("Bake"), nullptr);
    // The new name is the object's own current one, which has to survive being replaced by itself.
    soldier.SetName(soldier.GetName());
    EXPECT_EQ(soldier.GetName(), String("Baker"));
    // The last part is the five letters of "Baker", so the size grows with the name.
    EXPECT_EQ(soldier.GetMemorySize(), 44 + 5);
}

TEST(Object, LastReleaseDeletes) {
    bool deleted = false;
    // On the heap, because the last Release deletes it. The count starts at 0: nobody owns a new
    // object until the first AddRef.
    auto* tracked = new Tracked(&deleted);
    EXPECT_EQ(tracked->GetRefCount(), 0);
    tracked->AddRef();
    tracked->AddRef();
    tracked->Release();
    EXPECT_FALSE(deleted);
    tracked->Release();
    EXPECT_TRUE(deleted);
}

TEST(Object, LiveListStaysConsistentWhateverTheDeletionOrder) {
    // Removal at the middle, the head and the tail.
    const int orders[][3] = {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
    for (const auto& order : orders) {
        Object* objects[3] = {new TestSoldier(), new TestSoldier(), new TestSoldier()};
        // New objects go in at the head, so the three stand in the list as 2, 1, 0. The order {1,
        // 2, 0} therefore starts in the middle, {2, 0, 1} at the head, and {0, 1, 2} behind the
        // other two.
        EXPECT_EQ(Object::FirstLive(), objects[2]);
        for (int index : order) {
            delete objects[index];
            ExpectLiveListConsistent();
            for (int other = 0; other < 3; ++other) {
                // Passes over objects deleted in earlier rounds, already set to null, and the one
                // just deleted, whose pointer is cleared only after this loop.
                if (objects[other] && other != index) {
                    EXPECT_TRUE(Listed(objects[other]));
                }
            }
            objects[index] = nullptr;
        }
    }
}

TEST(ClassFactory, RegisteringAPresentNameKeepsTheFirstEntry) {
    int32_t count = ClassFactory::GetCount();
    // Differs from the registered function, so the Find below shows which of the two was kept.
    auto other = [](QV_Util::Archive&) -> Object* { return nullptr; };
    ClassFactory::Register("TestSoldier", other, nullptr);
    EXPECT_EQ(ClassFactory::GetCount(), count);
    EXPECT_EQ(ClassFactory::Find("TestSoldier"), &archive_test::CreateAndRead<TestSoldier>);
    // 0 says that nothing was added, as the class is already registered.
    EXPECT_EQ(TestSoldier::RegisterClass(), 0);
    EXPECT_EQ(ClassFactory::GetCount(), count);
}

TEST(ClassFactory, LooksUpNamesExactly) {
    EXPECT_NE(ClassFactory::Find("TestSquad"), nullptr);
    EXPECT_EQ(ClassFactory::Find("testsquad"), nullptr);
    EXPECT_EQ(ClassFactory::Find("TestSqua"), nullptr);
    // Tracked has a record but is not read by name.
    EXPECT_EQ(ClassFactory::Find("Tracked"), nullptr);
    // The base is registered but abstract: it makes no object.
    QV_Util::Archive archive;
    QV_Util::CreateFunction create = ClassFactory::Find("Object");
    // An abstract class differs from an unknown name: Find does give a function, and it is that
    // function which returns null.
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(archive), nullptr);
}

TEST(ClassFactory, MacroClassesCreateFromTheStreamOrNothing) {
    MacroMade original;
    original.SetName("made");
    QV_Util::Archive out;
    original.AddRef();  // on the stack: the archive must not delete it
    out.Add(&original);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(out.ToBytes(bytes));
    // The archive lets go of the original here; from now on only the bytes carry the object.
    out.Clear();
    QV_Util::Archive in;
    ASSERT_TRUE(in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
    ASSERT_EQ(in.GetCount(), 1);
    // The exact class comes back, not merely something of its base's kind.
    EXPECT_EQ(in.GetObject(0)->GetClassInfo(), &MacroMade::StaticClassInfo());
    EXPECT_TRUE(in.GetObject(0)->IsKindOf(&MacroBase::StaticClassInfo()));
    EXPECT_EQ(in.GetObject(0)->GetName(), String("made"));
    // FindMake gives a function that needs no archive; for the abstract base it too returns null.
    EXPECT_EQ(ClassFactory::FindMake("MacroBase")(), nullptr);
}

TEST(ClassFactory, TellsANamesKindWithoutBuildingAndReadersBuildOnlyWhatTheyAccept) {
    EXPECT_TRUE(ClassFactory::IsKindOf("MacroMade", &MacroBase::StaticClassInfo()));
    EXPECT_TRUE(ClassFactory::IsKindOf("MacroMade", &Object::StaticClassInfo()));
    EXPECT_TRUE(ClassFactory::IsKindOf("MacroBase", &MacroBase::StaticClassInfo()));
    EXPECT_FALSE(ClassFactory::IsKindOf("MacroBase", &MacroMade::StaticClassInfo()));
    // An unknown name is of no kind, not even Object's.
    EXPECT_FALSE(ClassFactory::IsKindOf("NoSuchClass", &Object::StaticClassInfo()));

    MacroMade original;
    original.AddRef();  // on the stack: the archive must not delete it
    QV_Util::Archive out;
    out.Add(&original);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(out.ToBytes(bytes));
    out.Clear();
    struct Case {
        const char* what;
        // The first list holds the accepted kinds, the second the exceptions to it; with both
        // empty every class is accepted. MacroMade is a MacroBase, so the third case refuses it
        // only through the exception.
        QV_Util::ClassKinds kinds;
        bool built;
    } cases[] = {
        {"any class", {}, true},
        {"its base", {&MacroBase::StaticClassInfo()}, true},
        {"its base but not itself",
         QV_Util::ClassKinds({&MacroBase::StaticClassInfo()}, {&MacroMade::StaticClassInfo()}),
         false},
        {"another kind only", {&TestSoldier::StaticClassInfo()}, false},
    };
    const auto live_objects = [] {
        int n = 0;
        for (Object* o = Object::FirstLive(); o; o = o->NextLive()) ++n;
        return n;
    };
    for (const Case& c : cases) {
        QV_Util::Archive in;
        // Taken before reading, so that an object built and then thrown away but not freed would
        // show in the count.
        const int live_before = live_objects();
        EXPECT_EQ(in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0, c.kinds), c.built) << c.what;
        EXPECT_EQ(in.GetCount(), c.built ? 1 : 0) << c.what;
        // Names the class that was turned down, and stays empty when the read succeeds.
        EXPECT_EQ(in.Refused(), c.built ? String() : String("MacroMade")) << c.what;
        EXPECT_EQ(live_objects(), live_before + (c.built ? 1 : 0)) << c.what << ": nothing refused is built";
    }
}

TEST(ClassFactory, NamesAreOrderedByCharacterValue) {
    // Registered out of order; by 16-bit character value, case first by
    // value, a prefix before its longer names, and the code-page characters
    // by their Unicode values (the euro sign, 0x80 in code page 1252, is
    // U+20AC and comes after U+00C4).
    for (const char* name : {"ZZ\x80", "ZZb", "ZZ~", "ZZa", "ZZ", "ZZ\xC4", "ZZB"})
        ClassFactory::Register(name, [](QV_Util::Archive&) -> Object* { return nullptr; }, nullptr);
    std::vector<String> names = ClassFactory::GetNames();
    ASSERT_EQ(static_cast<int32_t>(names.size()), ClassFactory::GetCount());
    std::vector<String> probes;
    // Other classes are registered too, so only the probes are picked out. The length check comes
    // first to keep Substring within the name.
    for (const String& name : names)
        if (name.Length() >= 2 && name.Substring(0, 2) == String("ZZ"))
            probes.push_back(name);
    // The last characters rise from B (0x42) through a, b and ~ (0x7E) to U+00C4 and U+20AC.
    // Sorted by raw byte, 0x80 would come before 0xC4.
    const std::vector<String> expected = {String("ZZ"),  String("ZZB"),    String("ZZa"),    String("ZZb"),
                                          String("ZZ~"), String("ZZ\xC4"), String("ZZ\x80")};
    EXPECT_EQ(probes, expected);
}
