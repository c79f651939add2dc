/*
 * Checks the order in which a global list of renderables is drawn. An object joins the list when
 * it is constructed and leaves it when destroyed; negative priorities belong to the pass before
 * the world, the others to the pass after it. Recorders append their names to the shared log
 * g_drawn, and DrawBoth clears it, runs both passes with a marker between them and returns a copy.
 * As the list is global, the recorders of one test must be gone before the next begins.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "environment/recording_renderable.h"

namespace {

std::vector<std::string> g_drawn;

class Recorder : public RecordingRenderable {
public:
    Recorder(int priority, const char* name) : RecordingRenderable(priority, name, g_drawn) {}
};

// Destroys itself, or another recorder, when drawn.
class Destroyer : public Recorder {
public:
    // The victim is given by the address of its owner, so the owner becomes null as well, and the
    // victim may be this very object.
    Destroyer(int priority, const char* name, std::unique_ptr<Recorder>* victim)
        : Recorder(priority, name), victim_(victim) {}
    void Render() override {
        Recorder::Render();
        // Must come last: when the victim is this object, no member may be touched after the
        // reset.
        victim_->reset();
    }

private:
    std::unique_ptr<Recorder>* victim_;
};

std::vector<std::string> DrawBoth() {
    g_drawn.clear();
    Renderable::RenderPreWorld();
    g_drawn.push_back("|world|");
    Renderable::RenderPostWorld();
    return g_drawn;
}

using Names = std::vector<std::string>;

TEST(RenderList, EqualPrioritiesKeepCreationOrder) {
    Recorder a(5, "a"), b(5, "b"), c(5, "c");
    Recorder later(5, "later"), front(4, "front");
    EXPECT_EQ(DrawBoth(), (Names{"|world|", "front", "a", "b", "c", "later"}));
}

TEST(RenderList, NegativePrioritiesDrawBeforeTheWorld) {
    Recorder cursor(10001, "cursor"), windows(10000, "windows");
    Recorder land(-900, "land"), sky(-1000, "sky"), zero(0, "zero"), minus1(-1, "minus1");
    EXPECT_EQ(DrawBoth(), (Names{"sky", "land", "minus1", "|world|", "zero", "windows", "cursor"}));
}

TEST(RenderList, HiddenObjectKeepsItsPlace) {
    Recorder a(1, "a"), b(1, "b"), c(1, "c");
    b.SetVisible(false);
    EXPECT_EQ(DrawBoth(), (Names{"|world|", "a", "c"}));
    b.SetVisible(true);
    EXPECT_EQ(DrawBoth(), (Names{"|world|", "a", "b", "c"}));
}

TEST(RenderList, DestroyingHeadAndLastLeavesListSound) {
    Renderable* before = Renderable::Head();
    // The very low priority puts both at the head; of the two equals, the first created leads.
    auto a = std::make_unique<Recorder>(-7777, "a");
    auto b = std::make_unique<Recorder>(-7777, "b");
    EXPECT_EQ(Renderable::Head(), a.get());
    a.reset();
    EXPECT_EQ(Renderable::Head(), b.get());
    b.reset();
    EXPECT_EQ(Renderable::Head(), before);
    EXPECT_EQ(DrawBoth(), (Names{"|world|"}));
}

TEST(RenderList, NameHoldsAtMost29Characters) {
    Recorder r(0, "0123456789012345678901234567890123456789");
    EXPECT_EQ(std::string(r.Name()), "01234567890123456789012345678");
    Recorder empty(0, nullptr);
    EXPECT_EQ(std::string(empty.Name()), "");
}

TEST(RenderList, ObjectsMayDestroyThemselvesOrTheNextDuringAPass) {
    std::unique_ptr<Recorder> next = std::make_unique<Recorder>(2, "next");
    Destroyer killsNext(1, "killsNext", &next);
    Recorder last(3, "last");
    // The pass must not hold on to a pointer to the next object across Render, since that object
    // is gone when Render returns.
    EXPECT_EQ(DrawBoth(), (Names{"|world|", "killsNext", "last"}));
    EXPECT_EQ(next, nullptr);

    std::unique_ptr<Recorder> self;
    self = std::make_unique<Destroyer>(1, "self", &self);
    Recorder after(1, "after");
    // killsNext now resets an owner that is already null, which does nothing. An object destroyed
    // inside its own Render must not cut off those behind it.
    EXPECT_EQ(DrawBoth(), (Names{"|world|", "killsNext", "self", "after", "last"}));
    EXPECT_EQ(self, nullptr);
}

}  // namespace
