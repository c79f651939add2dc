// Markers: the factory's classes and element types by code, a marker's
// dirty and hidden states, the defend arc, and the smoke and fire lines'
// break points for a focus unit of a small battle, with the ground's
// line-of-fire answer stubbed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/options.h"
#include "battlefield/terrain_map.h"
#include "environment/environment.h"
#include "presentation/markers.h"
#include "view/input_controller.h"
#include "battlefield/small_map.h"
#include "simulation/group_fixture.h"
#include "simulation/weapon_rows.h"

namespace {

// Builds markers through MarkerFactory and reads back their class, their elements and the lines
// those elements span. A typical test holds the new marker in a Held, sets its position and
// target, calls Rebuild(0) and then looks at each element's start, end and hidden flag. The
// OrderLines tests depend on more shared state: the focus unit, the rifle's weapon row and the
// stubbed answer must be set before FireLine rebuilds its marker. Globals such as TheOptions,
// TheTerrainMap and the line-of-fire pointer are changed for a test and put back afterwards,
// because later tests in the same program read them too.
std::vector<int> ElementTypes(const Marker& m) {
    std::vector<int> types;
    for (int i = 0; i < m.GetElementCount(); ++i) types.push_back(m.GetElement(i)->GetType());
    return types;
}

// Holds a marker for a test as its users do: one reference.
struct Held {
    explicit Held(Marker* m) : marker(m) {}
    // The factory hands out a marker with a count of 0, so this is its one reference: the marker
    // dies when the Held leaves scope or a test calls Release on it.
    QV_Util::Ref<Marker> marker;
    Marker* operator->() const { return marker.Get(); }
};

// The ground's answer a stub gives: distances in cells, and whether the
// line is clear.
struct Answer {
    // One distance per threshold in rising order, the fourth also marking where a blocked line
    // stops. A 0 means that point was not reached. One cell is 2.5 world units, so 4 cells put a
    // break at x 10.
    float d[4];
    bool clear;
};

// Height is left out, so that a piece's distance is taken on the ground plane alone.
float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

TEST(MarkerFactory, EachCodeGivesItsClassAndElementTypes) {
    struct Case {
        int code;
        const char* cls;
        // One entry per element, in element order, so the length of the list also checks the
        // element count.
        std::vector<int> types;
        bool alpha;
    } cases[] = {
        {0, "MoveOrderLine", {1}, false},
        {1, "MoveOrderLine", {5}, false},
        {2, "MoveOrderLine", {2}, false},
        {3, "MoveOrderLine", {0}, false},
        {4, "FireOrderLine", {3, 4, 2, 5, 6}, false},
        {5, "DefendOrderArc", {0, 0, 0, 0, 0, 0, 0, 0}, false},
        {6, "DefendOrderArc", {8, 8, 8, 8, 8, 8, 8, 8}, false},
        {7, "DefendOrderArc", {3, 3, 3, 3, 3, 3, 3, 3}, false},
        {8, "SmokeOrderLine", {7, 6}, false},
        {9, "SupportOrderReticle", {11}, false},
        {10, "SelectionBorder", {2}, false},
        {11, "MoveTargetArrow", {12}, true},
        {12, "MoveTargetArrow", {13}, true},
        {13, "MoveTargetArrow", {14}, true},
        {14, "FireTargetReticle", {15}, true},
        {15, "FireTargetReticle", {16}, true},
        {16, "FireTargetReticle", {17}, true},
    };
    for (const Case& c : cases) {
        Marker* made = MarkerFactory::CreateMarker(c.code);
        ASSERT_NE(made, nullptr) << c.code;
        // Read before Held takes its reference; afterwards the count would be 1.
        EXPECT_EQ(made->GetRefCount(), 0) << "the caller adds its reference";
        Held m(made);
        EXPECT_EQ(std::string(m->GetClassInfo()->GetClassName().GetNarrow()), c.cls) << c.code;
        EXPECT_EQ(std::string(m->GetClassInfo()->GetParent()->GetClassName().GetNarrow()), "Marker");
        EXPECT_EQ(m->GetType(), c.code);
        EXPECT_EQ(ElementTypes(*m.marker), c.types) << c.code;
        for (int i = 0; i < m->GetElementCount(); ++i) {
            EXPECT_EQ(m->GetElement(i)->IsAlphaBlended(), c.alpha) << c.code;
            EXPECT_STREQ(m->GetElement(i)->GetClassInfo()->GetClassName().GetNarrow(), "WorldMarkerElement");
        }
        EXPECT_TRUE(m->IsDirty());
        EXPECT_FALSE(m->IsHidden());
    }
    // Marker codes run from 0 to 16 and element types from 0 to 17. One step past either end must
    // give null rather than some default kind.
    EXPECT_EQ(MarkerFactory::CreateMarker(17), nullptr);
    EXPECT_EQ(MarkerFactory::CreateMarker(-1), nullptr);
    EXPECT_EQ(MarkerElementController::CreateElement(18), nullptr);
    EXPECT_EQ(MarkerElementController::CreateElement(-1), nullptr);
}

TEST(MarkerFactory, AMarkerKeepsTheElementsOfTheMapStateItWasMadeIn) {
    QV_AI::AIOptionsC* saved = TheOptions;
    QV_AI::AIOptionsC options;
    // The global points at a local here, so it has to be put back before the test returns. The
    // checks between are EXPECTs, which do not leave the function early.
    TheOptions = &options;
    options.overlay_map_shown = 1;
    Held onMap(MarkerFactory::CreateMarker(4));
    // The flag changes between the two creations and onMap is examined only afterwards, which
    // shows that its elements are chosen when it is made and do not follow the flag later.
    options.overlay_map_shown = 0;
    Held onGround(MarkerFactory::CreateMarker(4));
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(onMap->GetElement(i)->GetClassInfo()->GetClassName().GetNarrow(), "OverlayMapMarkerElement");
        EXPECT_STREQ(onGround->GetElement(i)->GetClassInfo()->GetClassName().GetNarrow(), "WorldMarkerElement");
    }
    // The same element type takes a target size four times as large on the overlay map, 10 against
    // 2.5.
    EXPECT_EQ(onMap->GetElement(0)->GetTargetSize(), 10.0f);
    EXPECT_EQ(onGround->GetElement(0)->GetTargetSize(), 2.5f);
    TheOptions = saved;
}

TEST(Marker, PointsMakeItDirtyOnlyWhenAWordChangesAndHidingIsNotCounted) {
    Held m(MarkerFactory::CreateMarker(0));
    m->SetPosition({1, 2, 3});
    m->SetTarget({4, 5, 6});
    // Rebuild clears the dirty state that a new marker starts with, so the checks below see only
    // what the later setters do.
    m->Rebuild(0);
    EXPECT_FALSE(m->IsDirty());
    m->SetPosition({1, 2, 3});
    m->SetTarget({4, 5, 6});
    EXPECT_FALSE(m->IsDirty()) << "the same values";
    m->SetTarget({4, 5, 6.5f});
    EXPECT_TRUE(m->IsDirty());
    m->Rebuild(0);
    // -0.0f + 2 is exactly 2, the same word as before, so this counts as no change.
    m->SetPosition({1, -0.0f + 2, 3});
    EXPECT_FALSE(m->IsDirty());
    m->SetTarget({4, 5, 6.5f});
    m->SetPosition({1, 2, 3});
    EXPECT_FALSE(m->IsDirty());
    Held zero(MarkerFactory::CreateMarker(0));
    zero->SetPosition({0, 0, 0});
    zero->Rebuild(0);
    // -0.0f == 0.0f holds for floats, but the sign bit differs. A comparison by value would miss
    // this change; one by word sees it.
    zero->SetPosition({-0.0f, 0, 0});
    EXPECT_TRUE(zero->IsDirty()) << "-0 differs from 0 in its word";

    MarkerElement* e = m->GetElement(0);
    // Hidden is a flag and not a depth: two calls to Hide are undone by one Show, on the marker
    // and its element alike.
    m->Hide();
    m->Hide();
    EXPECT_TRUE(m->IsHidden());
    EXPECT_TRUE(e->IsHidden());
    m->Show();
    EXPECT_FALSE(m->IsHidden());
    EXPECT_FALSE(e->IsHidden()) << "one show after two hides shows it again";
}

TEST(Marker, TheListHoldsLiveMarkersAndTheirElementsNewestFirst) {
    // Codes 10 and 9 have one element each, so the element list can be followed in step with the
    // marker list.
    Held a(MarkerFactory::CreateMarker(10));
    Held b(MarkerFactory::CreateMarker(9));
    // New markers go in at the head. The list is shared by the whole program, and the null checks
    // at the end hold only if no earlier test left a marker alive.
    EXPECT_EQ(Marker::First(), b.marker.Get());
    EXPECT_EQ(Marker::First()->Next(), a.marker.Get());
    EXPECT_EQ(MarkerElement::First(), b->GetElement(0));
    EXPECT_EQ(MarkerElement::First()->Next(), a->GetElement(0));
    // The marker holds the sole reference to its element, so the element leaves its own list when
    // the marker goes.
    EXPECT_EQ(a->GetElement(0)->GetRefCount(), 1);
    // Dropping the last reference destroys b, which takes both b and its element off the heads of
    // their lists.
    b.marker.Release();
    EXPECT_EQ(Marker::First(), a.marker.Get());
    EXPECT_EQ(MarkerElement::First(), a->GetElement(0));
    a.marker.Release();
    EXPECT_EQ(Marker::First(), nullptr);
    EXPECT_EQ(MarkerElement::First(), nullptr);
}

TEST(MarkerKinds, ReticleAndArrowAreSquaresOfTwiceTheTargetSizeOnTheTarget) {
    Held reticle(MarkerFactory::CreateMarker(16));
    reticle->SetPosition({0, 0, 0});
    reticle->SetTarget({30, 4, 50});
    // The reticle ignores the position and is centred on the target, running along z from 50 - 2.5
    // to 50 + 2.5.
    reticle->Rebuild(0);
    const MarkerElement* r = reticle->GetElement(0);
    EXPECT_EQ(r->GetStart().x, 30.0f);
    EXPECT_EQ(r->GetStart().y, 4.0f);
    EXPECT_EQ(r->GetStart().z, 47.5f);
    EXPECT_EQ(r->GetEnd().z, 52.5f);
    EXPECT_TRUE(r->IsDirty()) << "its strip is rebuilt before the next draw";

    Held arrow(MarkerFactory::CreateMarker(11));
    arrow->SetPosition({0, 9, 0});
    // The way from (0, 0) to (30, 40) is 50 long, giving the direction (0.6, 0.8). Times the size
    // of 2.5 that is (1.5, 2), taken off the target for the start and added for the end.
    arrow->SetTarget({30, 4, 40});  // the way is (0.6, 0.8)
    arrow->Rebuild(0);
    const MarkerElement* a = arrow->GetElement(0);
    EXPECT_NEAR(a->GetStart().x, 30 - 1.5f, 1e-5);
    EXPECT_NEAR(a->GetStart().z, 40 - 2.0f, 1e-5);
    EXPECT_NEAR(a->GetEnd().x, 30 + 1.5f, 1e-5);
    EXPECT_NEAR(a->GetEnd().z, 40 + 2.0f, 1e-5);
    // The height comes from the target, 4, and not from the position's 9.
    EXPECT_EQ(a->GetEnd().y, 4.0f);
}

TEST(MarkerKinds, AnArcHasEightPiecesAtTheTargetsDistanceSevenAndAHalfDegreesApart) {
    Held arc(MarkerFactory::CreateMarker(5));
    const Vec3 s{100, 5, 100};
    arc->SetPosition(s);
    arc->SetTarget({100, 5, 60});  // 40 along -z: heading 0
    arc->Rebuild(0);
    ASSERT_EQ(arc->GetElementCount(), 8);
    const float degree = 3.14159265f / 180.0f;
    // Elements come in pairs, the even one on the +x side and the odd one on the other. Pair i
    // covers 7.5 * i to 7.5 * (i + 1) degrees, so the first pair meets at heading 0 and the last,
    // i = 3, runs from 22.5 to 30, making 60 degrees in all.
    for (int i = 0; i < 4; ++i) {
        for (int side : {0, 1}) {
            const MarkerElement* e = arc->GetElement(2 * i + side);
            const float sign = side == 0 ? 1.0f : -1.0f;
            EXPECT_NEAR(Horizontal(e->GetStart(), s), 40.0f, 1e-3) << i;
            EXPECT_NEAR(Horizontal(e->GetEnd(), s), 40.0f, 1e-3) << i;
            // Headings grow from -z toward +x.
            const float from = std::atan2(e->GetStart().x - s.x, -(e->GetStart().z - s.z));
            const float to = std::atan2(e->GetEnd().x - s.x, -(e->GetEnd().z - s.z));
            EXPECT_NEAR(from, sign * 7.5f * float(i) * degree, 1e-4) << i << " " << side;
            EXPECT_NEAR(to, sign * 7.5f * float(i + 1) * degree, 1e-4) << i << " " << side;
        }
    }
}

// A squad of the unit fixture's battle; its first rifleman is the focus unit.
class OrderLines : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        // New elements start at the camera, which an earlier test of the
        // program may have left anywhere; the lines here start at the origin.
        SetEnvironmentCamera(0, 0, 0);
        controller_ = std::make_unique<InputControllerClass>(nullptr);
        squad_ = Build(3001);
        focus_ = squad_->first_team->first_member;
        focus_->scen_init_unit();
        FocusedUnit = focus_;
        // Replaces the real ground query, so that break points depend on stub_ alone; TearDown
        // puts line_of_fire back for later tests.
        FireOrderLine::lineOfFire = &Stub;
        // The default answer is a clear line that reaches no threshold.
        stub_ = {{}, true};
    }
    void TearDown() override {
        FireOrderLine::lineOfFire = &line_of_fire;
        // The controller goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        controller_.reset();
        GroupFixture::TearDown();
    }

    // Static because Stub is called through a plain function pointer and has no fixture object to
    // read from.
    static inline Answer stub_;
    static bool Stub(const Vec3&, const Vec3&, int, int, float* d1, float* d2, float* d3, float* d4, uint32_t t1,
                     uint32_t t2, uint32_t t3, int32_t t4) {
        // The thresholds are checked on each call, so a fire line asking with other values fails
        // even where the stubbed distances would give the right ends.
        EXPECT_EQ(t1, 200u);
        EXPECT_EQ(t2, 500u);
        EXPECT_EQ(t3, 750u);
        EXPECT_EQ(t4, 1000);
        *d1 = stub_.d[0], *d2 = stub_.d[1], *d3 = stub_.d[2], *d4 = stub_.d[3];
        return stub_.clear;
    }

    void SetRifle(int fireType, int minimum, int maximum) {
        WeaponRow& rifle = Weapon_data_base->rows[kRifle];
        rifle[weapon_pos::fire_type] = fireType;
        rifle[weapon_pos::min_range] = minimum;
        // The same maximum goes to all ammunition types, so the result does not depend on which
        // one the focus unit has loaded.
        for (int t = 0; t < AmmoTypes; ++t) rifle[weapon_pos::max_range + t] = maximum;
    }

    // The pieces' ends along x of a fire line from the origin to (x, 0, 0),
    // and which pieces are shown.
    struct Pieces {
        float end[5];
        bool shown[5];
    };
    // Each call makes a fresh marker and copies out what it needs, as the marker is destroyed on
    // return. The rifle row, stub_ and FocusedUnit must already be set.
    Pieces FireLine(float x) {
        Held line(MarkerFactory::CreateMarker(4));
        line->SetPosition({0, 0, 0});
        line->SetTarget({x, 0, 0});
        line->Rebuild(0);
        Pieces p{};
        for (int i = 0; i < 5; ++i) {
            p.end[i] = line->GetElement(i)->GetEnd().x;
            p.shown[i] = !line->GetElement(i)->IsHidden();
            // The five pieces must join without a gap, so four break points and the target
            // describe the whole line.
            const float start = i == 0 ? 0.0f : p.end[i - 1];
            EXPECT_EQ(line->GetElement(i)->GetStart().x, start) << "piece " << i << " starts where the last ends";
        }
        return p;
    }

    std::unique_ptr<InputControllerClass> controller_;
    full_group* squad_ = nullptr;
    soldier* focus_ = nullptr;
};

// Green, light green, yellow, orange and black pieces end at these x.
TEST_F(OrderLines, FireLineBreakPoints) {
    const Answer kClear{{0, 0, 0, 0}, true};
    struct Case {
        const char* what;
        int fireType, minimum, maximum;
        float target;
        Answer answer;
        // Ends never decrease. A piece whose end equals the one before has no length: {0, 0, 0, 0,
        // 20} is black all the way, and {0, 0, 0, 200, 300} is orange to 200 and then black.
        float ends[5];
    } cases[] = {
        {"mortar closer than its minimum range: all black", 3, 30, 200, 20, kClear, {0, 0, 0, 0, 20}},
        {"mortar between its ranges: all orange", 3, 30, 200, 100, kClear, {0, 0, 0, 100, 100}},
        {"mortar beyond its longest range: orange to it, black beyond", 3, 30, 200, 300, kClear, {0, 0, 0, 200, 300}},
        {"rifle over open ground: all green", 0, 0, 200, 100, kClear, {100, 100, 100, 100, 100}},
        {"rifle past its range over open ground: black from the range on", 0, 0, 80, 100, kClear,
         {80, 80, 80, 80, 100}},
        {"obstruction passing each threshold, then blocked",
         0, 0, 200, 100, {{4, 8, 12, 16}, false}, {10, 20, 30, 40, 100}},
        {"the first threshold only: light green to the target", 0, 0, 200, 100, {{8, 0, 0, 0}, true},
         {20, 100, 100, 100, 100}},
        {"blocked before any threshold: green to the block, black beyond",
         0, 0, 200, 100, {{0, 0, 0, 24}, false}, {60, 60, 60, 60, 100}},
        {"a threshold beyond the rifle's range: cut there", 0, 0, 50, 100, {{24, 0, 0, 0}, true},
         {50, 50, 50, 50, 100}},
    };
    for (const Case& c : cases) {
        SetRifle(c.fireType, c.minimum, c.maximum);
        stub_ = c.answer;
        const Pieces p = FireLine(c.target);
        for (int i = 0; i < 5; ++i) {
            // The distances 4, 8, 12 and 16 cells become 10, 20, 30 and 40. A first threshold at
            // 24 cells would lie at 60, but a maximum range of 50 pulls all four breaks back to
            // 50.
            EXPECT_NEAR(p.end[i], c.ends[i], 1e-4) << c.what << ": piece " << i;
            // Pieces without length still count as shown; colours that do not appear are
            // collapsed, not hidden.
            EXPECT_TRUE(p.shown[i]) << c.what;
        }
    }
}

TEST_F(OrderLines, AFireLineWithoutAFocusUnitStaysHidden) {
    SetRifle(0, 0, 200);
    FocusedUnit = nullptr;
    // FireLine still checks that the pieces join, so even the hidden ones need matching ends, the
    // first starting at x 0.
    const Pieces p = FireLine(100);
    for (bool shown : p.shown) EXPECT_FALSE(shown);
}

TEST_F(OrderLines, ASmokeLineIsGreyWhereTheGroupSeesAndBlackWhereItDoesNot) {
    // Puts the first team at the line's start.
    for (soldier* m = squad_->first_team->first_member; m; m = m->next_in_team) m->position = {0, 0, 0};
    Held line(MarkerFactory::CreateMarker(8));
    line->SetPosition({0, 0, 0});
    line->SetTarget({60, 0, 0});
    line->Rebuild(0);
    const MarkerElement* grey = line->GetElement(0);
    const MarkerElement* black = line->GetElement(1);
    EXPECT_EQ(grey->GetEnd().x, 60.0f) << "seen: one grey piece";
    EXPECT_FALSE(grey->IsHidden());
    EXPECT_TRUE(black->IsHidden());

    // Nobody fit: no team reports, so the distance is 10000, beyond the line.
    for (team* t = squad_->first_team; t; t = t->next_in_group)
        for (soldier* m = t->first_member; m; m = m->next_in_team) m->health = 3;
    // The same marker is used again, so this rebuild must also undo the earlier state, in which
    // black was hidden.
    line->SetTarget({80, 0, 0});
    line->Rebuild(0);
    // A distance of 10000 would put the break far behind the start of an 80 long line, so it is
    // held at x 0 and black covers the whole length.
    EXPECT_EQ(grey->GetEnd().x, 0.0f) << "the break stays at the start, not behind it";
    EXPECT_EQ(black->GetStart().x, 0.0f);
    EXPECT_EQ(black->GetEnd().x, 80.0f);
    EXPECT_FALSE(black->IsHidden());
}

TEST_F(OrderLines, AGroupSeesAPointWhenAFitMemberHasAClearViewAndLeavesItsSightAsItWas) {
    SmallMap small(40);
    small.Build();
    // Points the global at a local map, so it has to be cleared before the test ends and the map
    // goes.
    TheTerrainMap = &small.map;
    // Everyone starts far off, about 113 from the point asked about, and carries a marker value of
    // 777 that would show up any write to obscurement.
    for (team* t = squad_->first_team; t; t = t->next_in_group)
        for (soldier* m = t->first_member; m; m = m->next_in_team) {
            m->position = {90, 0, 90};
            m->fire.obscurement = 777;
        }
    team* first = squad_->first_team;
    // This member stands just 2 from the point, so asking it by mistake would give 2 instead of
    // 50.
    first->first_member->health = 3;
    first->first_member->position = {10, 0, 12};  // unfit: not asked
    first->first_member->next_in_team->position = {40, 0, 50};
    // Starts at a value no query gives, so the 50 below must have been written by the call.
    int32_t distance = -1;
    EXPECT_TRUE(squad_->can_see_point(distance, {10, 0, 10}));
    EXPECT_EQ(distance, 50) << "the seeing member's distance, 30 by 40";
    for (team* t = squad_->first_team; t; t = t->next_in_group)
        for (soldier* m = t->first_member; m; m = m->next_in_team)
            EXPECT_EQ(m->fire.obscurement, 777) << "a display query leaves the battle's state alone";
    // Health 4 counts as unfit just as 3 does. With nobody left to ask, the answer is false and
    // the distance is set to 10000 instead of keeping the earlier 50.
    for (team* t = squad_->first_team; t; t = t->next_in_group)
        for (soldier* m = t->first_member; m; m = m->next_in_team) m->health = 4;
    EXPECT_FALSE(squad_->can_see_point(distance, {10, 0, 10}));
    EXPECT_EQ(distance, 10000);
    TheTerrainMap = nullptr;
}
