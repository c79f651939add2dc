#include <gtest/gtest.h>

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
    EXPECT_EQ(Pass(0.1f, 1), (std::vector<Call>{{"plain", 1, 0.1f}, {"clump", 1, 0.1f}}));
    disabledClump.SetEnabled(true);
    EXPECT_EQ(Pass(0.1f, 0), (std::vector<Call>{{"clump", 0, 0.1f}, {"disabledClump", 0, 0.1f}}));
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

}  // namespace
