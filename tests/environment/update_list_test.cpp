/*
 * Checks which objects a global update pass calls, and in what order, by letting small test
 * objects log each call they get. Objects join the list when constructed and leave it when
 * destroyed, so each test shapes the list through its local variables and their scopes. Pass
 * empties the shared log, runs one pass and returns what was logged. List and log are both global,
 * so an object left alive elsewhere could turn up in these results.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "environment/update_list.h"

namespace {

struct Call {
    std::string name;
    int phase;
    float seconds;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;

class Recorder : public Updateable {
public:
    Recorder(int priority, const char* name) : Updateable(priority, name) {}
    void Update(float seconds) override {
        // The phase is read during the call, so the log also shows that the pass publishes its
        // phase to the objects it runs.
        g_calls.push_back({Name(), Updateable::CurrentPhase, seconds});
    }
};

std::vector<Call> Pass(float seconds, int phase) {
    g_calls.clear();
    Updateable::UpdateAll(seconds, phase);
    return g_calls;
}

TEST(UpdateList, PhaseOneRunsEveryEnabledObjectInPriorityOrder) {
    Recorder input(-4000, "input"), devices(-6000, "devices"), controller(-5000, "controller");
    Recorder a(3, "a"), b(3, "b");
    // Built as -4000, -6000, -5000, the three must come back sorted; a and b tie at 3 and keep
    // their creation order.
    EXPECT_EQ(Pass(0.067f, 1), (std::vector<Call>{{"devices", 1, 0.067f},
                                                  {"controller", 1, 0.067f},
                                                  {"input", 1, 0.067f},
                                                  {"a", 1, 0.067f},
                                                  {"b", 1, 0.067f}}));
}

TEST(UpdateList, PhaseZeroRunsOnlyEnabledPhaseZeroObjects) {
    Recorder plain(0, "plain"), clump(0, "clump"), disabledClump(0, "disabledClump");
    clump.SetRunsInPhase0(true);
    disabledClump.SetRunsInPhase0(true);
    disabledClump.SetEnabled(false);
    EXPECT_EQ(Pass(0.1f, 0), (std::vector<Call>{{"clump", 0, 0.1f}}));
    // Running in phase 0 does not take clump out of phase 1, while a disabled object stays out of
    // both.
    EXPECT_EQ(Pass(0.1f, 1), (std::vector<Call>{{"plain", 1, 0.1f}, {"clump", 1, 0.1f}}));
    disabledClump.SetEnabled(true);
    EXPECT_EQ(Pass(0.1f, 0), (std::vector<Call>{{"clump", 0, 0.1f}, {"disabledClump", 0, 0.1f}}));
}

// Objects that run when asked: never in phase 1; called in list order in
// the phase-0 pass after the ask, once; one asked during a pass for a place after the running object
// runs in that pass, one before it in the next; a disabled one keeps its
// ask; one destroyed while asked is not called.
class Asker : public Recorder {
public:
    Asker(int priority, const char* name) : Recorder(priority, name) { SetRunsInPhase0WhenAsked(); }
    void Update(float seconds) override {
        Recorder::Update(seconds);
        if (CurrentPhase == 0)
            for (Updateable* other : asks) other->AskPhase0();
    }
    std::vector<Updateable*> asks;
};

TEST(UpdateList, PhaseZeroRunsAskingObjectsOnlyWhenAsked) {
    Asker early(-1, "early"), a(0, "a"), b(0, "b"), late(5, "late");
    EXPECT_TRUE(Pass(0.1f, 0).empty());
    late.AskPhase0();
    // This pass must neither run late nor use up its ask, which the phase-0 pass below still
    // serves.
    EXPECT_TRUE(Pass(0.1f, 1).empty());
    a.AskPhase0();
    EXPECT_EQ(Pass(0.1f, 0), (std::vector<Call>{{"a", 0, 0.1f}, {"late", 0, 0.1f}}));
    EXPECT_TRUE(Pass(0.1f, 0).empty());

    // When b (0) runs, late (5) is still ahead and runs in the same pass; early (-1) is already
    // behind and b itself is running, so both wait for the next one.
    b.asks = {&early, &late, &b};
    b.AskPhase0();
    EXPECT_EQ(Pass(0.1f, 0), (std::vector<Call>{{"b", 0, 0.1f}, {"late", 0, 0.1f}}));
    // Left in place, the asks would go out again on b's next run and bring late into that pass
    // too.
    b.asks.clear();
    EXPECT_EQ(Pass(0.1f, 0), (std::vector<Call>{{"early", 0, 0.1f}, {"b", 0, 0.1f}}));

    a.SetEnabled(false);
    a.AskPhase0();
    EXPECT_TRUE(Pass(0.1f, 0).empty());
    a.SetEnabled(true);
    EXPECT_EQ(Pass(0.1f, 0), (std::vector<Call>{{"a", 0, 0.1f}}));
    {
        Asker gone(0, "gone");
        gone.AskPhase0();
    }
    EXPECT_TRUE(Pass(0.1f, 0).empty());
}

TEST(UpdateList, DestroyedObjectsLeaveTheList) {
    Updateable* before = Updateable::Head();
    {
        Recorder first(-9999, "first");
        EXPECT_EQ(Updateable::Head(), &first);
        EXPECT_EQ(Pass(1.0f, 1), (std::vector<Call>{{"first", 1, 1.0f}}));
    }
    EXPECT_EQ(Updateable::Head(), before);
    EXPECT_TRUE(Pass(1.0f, 1).empty());
}

// The order holds through objects leaving the end of the list: among
// equal priorities creation order, else ascending priority.
TEST(UpdateList, ObjectsJoiningAfterTheLastLeftKeepPriorityOrder) {
    Recorder a(1, "a");
    auto b = std::make_unique<Recorder>(5, "b");
    auto c = std::make_unique<Recorder>(5, "c");
    // c is the end of the list when it goes, so d has to be placed behind b, the new end.
    c.reset();
    Recorder d(5, "d");
    EXPECT_EQ(Pass(1.0f, 1), (std::vector<Call>{{"a", 1, 1.0f}, {"b", 1, 1.0f}, {"d", 1, 1.0f}}));
    b.reset();
    auto e = std::make_unique<Recorder>(7, "e");
    Recorder f(3, "f"), g(5, "g");
    // With e (7) gone from the end, h (6) must follow g (5), while i (1) goes right behind a.
    e.reset();
    Recorder h(6, "h"), i(1, "i");
    EXPECT_EQ(Pass(1.0f, 1), (std::vector<Call>{{"a", 1, 1.0f},
                                                {"i", 1, 1.0f},
                                                {"f", 1, 1.0f},
                                                {"d", 1, 1.0f},
                                                {"g", 1, 1.0f},
                                                {"h", 1, 1.0f}}));
}

}  // namespace
