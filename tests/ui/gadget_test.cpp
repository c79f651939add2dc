// Gadgets: hit tests, clicks, sounds, button and switch images, radio groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap.h"
#include "services/audio.h"
#include "ui/gadget.h"
#include "ui/radio.h"

namespace {

using QV_UI::Button;
using QV_UI::Gadget;
using QV_UI::Radio;
using QV_UI::Switch;
using QV_Util::String;

// Names of the 2D sounds played, in playing order. The whole file shares it, so the fixture
// empties it before each test that reads it.
std::vector<std::string> g_sounds;

class Gadgets : public ::testing::Test {
protected:
    void SetUp() override {
        g_sounds.clear();
        // The audio code keeps this pointer and appends to the list until TearDown passes null, so
        // recording ends with the test.
        ListSounds2DForTest(&g_sounds);
    }
    void TearDown() override { ListSounds2DForTest(nullptr); }

    // Press at one point, release at another, as the window sends them.
    static void Click(Gadget& g, int x0, int y0, int x1, int y1) {
        // Old flags go first, so WasLeftClicked afterwards speaks for this click alone. With the
        // same point given twice the second move changes nothing and a plain click is left.
        g.ClearClicks();
        g.MouseMove(x0, y0);
        g.LeftButtonDown();
        g.MouseMove(x1, y1);
        g.LeftButtonUp();
    }
};

TEST_F(Gadgets, HitRectangleIncludesAllFourEdges) {
    Gadget g;
    g.SetRectLTRB(10, 20, 30, 40);
    const int inside[][2] = {{10, 20}, {30, 40}, {10, 40}, {30, 20}, {20, 30}};
    // Each point is one pixel past one edge while its other coordinate is in range, so a failure
    // names the edge. For x the range is 10 to 30: 30 is in, 31 is out.
    const int outside[][2] = {{9, 30}, {31, 30}, {20, 19}, {20, 41}};
    for (auto& p : inside) {
        g.MouseMove(p[0], p[1]);
        EXPECT_TRUE(g.IsMouseOver()) << p[0] << "," << p[1];
    }
    for (auto& p : outside) {
        g.MouseMove(p[0], p[1]);
        EXPECT_FALSE(g.IsMouseOver()) << p[0] << "," << p[1];
    }
    // The hit rectangle alone can be narrowed.
    g.SetHitRect({10, 20, 15, 25});
    // (20, 30) was inside the full rectangle above. It now misses the hit range of 10 to 15 by 20
    // to 25, while GetRect still returns the unchanged rectangle.
    g.MouseMove(20, 30);
    EXPECT_FALSE(g.IsMouseOver());
    EXPECT_EQ(g.GetRect(), (QV_UI::Rect{10, 20, 30, 40}));
}

TEST_F(Gadgets, ClickNeedsPressAndReleaseOver) {
    Gadget g;
    g.SetRectLTRB(0, 0, 10, 10);
    g.SetClickSound(String("click.wav"));
    Click(g, 50, 50, 5, 5);  // press outside, release inside
    EXPECT_FALSE(g.WasLeftClicked());
    Click(g, 5, 5, 50, 50);  // press inside, release outside
    EXPECT_FALSE(g.WasLeftClicked());
    EXPECT_TRUE(g_sounds.empty());

    // Out and back in between press and release still counts.
    g.ClearClicks();
    g.MouseMove(5, 5);
    g.LeftButtonDown();
    // Leaving with the button down does not drop the press. Only the place of the press and of the
    // release count, and the two points may differ.
    g.MouseMove(50, 50);
    g.MouseMove(6, 6);
    g.LeftButtonUp();
    EXPECT_TRUE(g.WasLeftClicked());
    EXPECT_EQ(g_sounds, std::vector<std::string>{"click.wav"});
    g.ClearClicks();
    EXPECT_FALSE(g.WasLeftClicked());

    // The mouse is still over the gadget from the move to (6, 6), so the right button needs no
    // move of its own. The left flag was cleared just before, which lets the last check show that
    // a right click leaves it alone.
    g.RightButtonDown();
    g.RightButtonUp();
    EXPECT_TRUE(g.WasRightClicked());
    EXPECT_FALSE(g.WasLeftClicked());
}

TEST_F(Gadgets, SoundsPlayOnEntryAndClickUnlessMuted) {
    Gadget g;
    g.SetRectLTRB(0, 0, 10, 10);
    g.SetOverSound(String("over.wav"));
    g.SetClickSound(String("click.wav"));
    g.SetRightClickSound(String("right.wav"));
    g.MouseMove(5, 5);
    g.MouseMove(6, 6);  // still over: no second over sound
    g.LeftButtonDown();
    g.LeftButtonUp();
    g.RightButtonDown();
    g.RightButtonUp();
    EXPECT_EQ(g_sounds, (std::vector<std::string>{"over.wav", "click.wav", "right.wav"}));

    g_sounds.clear();
    g.Mute();
    // Moves off first, so that the move inside Click is a fresh entry, which would play the over
    // sound if the gadget were not muted. Muting silences the click but still records it.
    g.MouseMove(50, 50);
    Click(g, 5, 5, 5, 5);
    EXPECT_TRUE(g.WasLeftClicked());
    EXPECT_TRUE(g_sounds.empty());
}

TEST_F(Gadgets, DisabledGadgetIgnoresTheMouse) {
    Gadget g;
    g.SetRectLTRB(0, 0, 10, 10);
    g.SetOverSound(String("over.wav"));
    g.MouseMove(5, 5);
    // A press is pending when the gadget is disabled. Disable drops both the over and the held
    // state at once, without waiting for a mouse event.
    g.LeftButtonDown();
    g.Disable();
    EXPECT_FALSE(g.IsMouseOver());
    EXPECT_FALSE(g.IsLeftHeld());
    g.MouseMove(50, 50);
    g.MouseMove(5, 5);
    g.LeftButtonDown();
    g.LeftButtonUp();
    EXPECT_FALSE(g.WasLeftClicked());
    EXPECT_EQ(g_sounds.size(), 1u);  // only the entry before it was disabled
    // Enable returns the state before the call: false for the disabled gadget, then true because
    // it is already enabled.
    EXPECT_FALSE(g.Enable());
    EXPECT_TRUE(g.Enable());
}

TEST_F(Gadgets, ImageListGrowsAndShrinks) {
    Gadget g;
    // Setting entry 2 of an empty list makes three entries, of which 0 and 1 hold null. Reading
    // past the end, as with entry 3, gives null as well.
    g.SetImage(2, String("a.bmp"), 0);
    EXPECT_EQ(g.GetImageCount(), 3);
    EXPECT_EQ(g.GetImage(0), nullptr);
    EXPECT_EQ(g.GetImage(1), nullptr);
    ASSERT_NE(g.GetImage(2), nullptr);
    EXPECT_EQ(g.GetImage(3), nullptr);
    EXPECT_EQ(g.GetImage(2)->GetRefCount(), 1);
    // An empty name drops the picture but keeps its entry, so the count stays 3. Only
    // SetImageCount shortens the list.
    g.SetImage(2, String(), 0);
    EXPECT_EQ(g.GetImage(2), nullptr);
    EXPECT_EQ(g.GetImageCount(), 3);
    g.SetImageCount(1);
    EXPECT_EQ(g.GetImageCount(), 1);
    g.SetImageCount(5);
    EXPECT_EQ(g.GetImageCount(), 5);
}

// Button image by state: (enabled, over, held, entry 2 set, entry 4 set) -> image.
TEST_F(Gadgets, ButtonImageFollowsState) {
    struct Case {
        bool enabled, over, held, over2, over4;
        int image;
    } cases[] = {
        {true, false, false, true, true, 0},   // normal
        {true, true, true, true, true, 1},     // pressed
        {true, true, false, true, true, 2},    // over
        {true, true, false, false, true, 0},   // over without an over image
        {false, false, false, true, true, 3},  // disabled
        {false, true, false, true, true, 4},   // disabled, over
        {false, true, false, true, false, 3},  // disabled, over, no entry 4
    };
    for (const Case& c : cases) {
        Button b;
        b.SetRectLTRB(0, 0, 10, 10);
        // Setting entry 3 grows the list to four, so without over2 entry 2 exists but is null, and
        // without over4 the list ends before entry 4. Both count as having no picture: the button
        // falls back from 2 to 0 and from 4 to 3.
        for (int i : {0, 1, 3}) b.SetImage(i, String("x.bmp"), 0);
        if (c.over2) b.SetImage(2, String("over.bmp"), 0);
        if (c.over4) b.SetImage(4, String("dover.bmp"), 0);
        // Disabled before the mouse moves, so image 4 has to come from a move made while the
        // button is disabled.
        if (!c.enabled) b.Disable();
        b.MouseMove(c.over ? 5 : 50, 5);
        if (c.held) b.LeftButtonDown();
        // The state calls above only record state; this call picks the image from it. A held
        // button has had no release yet, which is why no case reports a click.
        b.Update(0.1f);
        EXPECT_EQ(b.GetImageIndex(), c.image)
            << c.enabled << c.over << c.held << c.over2 << c.over4;
        EXPECT_FALSE(b.WasLeftClicked());
    }
    // A locked image stays where its owner put it.
    Button locked;
    // Without the lock, Update would give this enabled button, with no mouse over it, image 0.
    locked.SetImageIndex(3);
    locked.LockImage(true);
    locked.Update(0.1f);
    EXPECT_EQ(locked.GetImageIndex(), 3);
}

// The image index is the state, 0 for off and 1 for on, plus 2 while disabled. So on and disabled
// shows 3, off and disabled shows 2, and enabling brings back the plain index.
TEST_F(Gadgets, SwitchFlipsOnClickAndKeepsStateWhileDisabled) {
    Switch s;
    s.SetRectLTRB(0, 0, 10, 10);
    EXPECT_EQ(s.GetImageIndex(), 0);
    Click(s, 5, 5, 5, 5);
    s.Update(0.1f);
    EXPECT_EQ(s.GetImageIndex(), 1);
    s.Disable();
    s.Update(0.1f);
    EXPECT_EQ(s.GetImageIndex(), 3);
    Click(s, 5, 5, 5, 5);  // ignored while disabled
    s.Update(0.1f);
    EXPECT_EQ(s.GetImageIndex(), 3);
    s.Enable();
    s.Update(0.1f);
    // Back at 1 and not 0, which shows that the click made while disabled did not flip the state
    // behind the disabled image.
    EXPECT_EQ(s.GetImageIndex(), 1);
    Click(s, 5, 5, 5, 5);
    s.Update(0.1f);
    EXPECT_EQ(s.GetImageIndex(), 0);
    s.Disable();
    s.Update(0.1f);
    EXPECT_EQ(s.GetImageIndex(), 2);
    s.Enable();
    s.Update(0.1f);
    EXPECT_EQ(s.GetImageIndex(), 0);
}

// A group of three choices, each 10 wide and 20 apart: x runs 0 to 10, 20 to 30 and 40 to 50.
// Choice 0 starts out selected.
class Radios : public Gadgets {
protected:
    void SetUp() override {
        Gadgets::SetUp();
        // Images and click sound are set before the rectangles, because SetChoiceRect makes a
        // missing choice from what the group holds.
        radio.SetImage(0, String("off.bmp"), 8);
        radio.SetImage(1, String("on.bmp"), 8);
        radio.SetClickSound(String("click.wav"));
        for (int i = 0; i < 3; ++i) radio.SetChoiceRect(i, i * 20, 0, i * 20 + 10, 10);
        // Brings the choices' images and enabled states in line with the selection, which the
        // tests rely on from their first line.
        radio.Update(0.1f);
    }
    // One input pass: clicks cleared, press and release at the choice.
    void ClickChoice(int n) {
        // Aims at the middle of the choice: for 2 that is x 45, within 40 to 50. No Update
        // follows, so a test can see what the release alone has changed.
        radio.ClearClicks();
        radio.MouseMove(n * 20 + 5, 5);
        radio.LeftButtonDown();
        radio.LeftButtonUp();
    }
    Radio radio;
};

TEST_F(Radios, ChoicesAreMadeFromTheGroupTemplate) {
    // Only two pictures were set, yet the count is 3: the group's image index is the selected
    // choice, so its list has an entry for each choice.
    EXPECT_EQ(radio.GetImageCount(), 3);
    Switch* c = radio.GetChoice(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetImageCount(), 2);
    EXPECT_NE(c->GetImage(0), radio.GetImage(0));  // its own bitmaps
    EXPECT_EQ(c->GetClickSound(), String("click.wav"));
    EXPECT_EQ(c->GetRect(), (QV_UI::Rect{40, 0, 50, 10}));
    // Selected choice 0 shows "on" and is disabled; the others are enabled.
    EXPECT_EQ(radio.GetChoice(0)->GetImageIndex(), 1);
    // A lone switch that is on and disabled shows image 3. The group keeps its selected choice at
    // 1, and 3 is left for when the whole group is disabled.
    EXPECT_FALSE(radio.GetChoice(0)->IsEnabled());
    EXPECT_EQ(c->GetImageIndex(), 0);
    EXPECT_TRUE(c->IsEnabled());
}

TEST_F(Radios, ClickingAnotherChoiceSelectsIt) {
    ClickChoice(2);
    EXPECT_TRUE(radio.WasLeftClicked());
    EXPECT_EQ(radio.GetImageIndex(), 2);
    // One sound for one click: the group and its choice do not both play it.
    EXPECT_EQ(g_sounds, std::vector<std::string>{"click.wav"});
    radio.Update(0.1f);
    EXPECT_EQ(radio.GetChoice(2)->GetImageIndex(), 1);
    EXPECT_EQ(radio.GetChoice(0)->GetImageIndex(), 0);
    EXPECT_TRUE(radio.GetChoice(0)->IsEnabled());

    // The next pass without a click reports none.
    radio.ClearClicks();
    // A release without a press in this pass must not count as a click.
    radio.LeftButtonUp();
    EXPECT_FALSE(radio.WasLeftClicked());
}

TEST_F(Radios, ReselectingTheSelectedChoiceChangesNothing) {
    ClickChoice(1);
    // The choices take on the new selection here, so the second click meets choice 1 as the
    // selected one.
    radio.Update(0.1f);
    g_sounds.clear();
    ClickChoice(1);
    EXPECT_FALSE(radio.WasLeftClicked());
    EXPECT_EQ(radio.GetImageIndex(), 1);
    EXPECT_TRUE(g_sounds.empty());
    radio.Update(0.1f);
    EXPECT_EQ(radio.GetChoice(1)->GetImageIndex(), 1);
}

TEST_F(Radios, DisabledGroupShowsDisabledImagesAndTakesNoClicks) {
    radio.Disable();
    radio.Update(0.1f);
    // Selected choice: 1 plus 2 for disabled. The others show 0 plus 2.
    EXPECT_EQ(radio.GetChoice(0)->GetImageIndex(), 3);
    EXPECT_EQ(radio.GetChoice(1)->GetImageIndex(), 2);
    ClickChoice(1);
    EXPECT_FALSE(radio.WasLeftClicked());
    EXPECT_EQ(radio.GetImageIndex(), 0);
    radio.Enable();
    radio.Update(0.1f);
    EXPECT_EQ(radio.GetChoice(0)->GetImageIndex(), 1);
    EXPECT_TRUE(radio.GetChoice(1)->IsEnabled());
}

TEST_F(Radios, MutingReachesChoicesMadeBeforeAndAfter) {
    radio.Mute();
    // Made after Mute, to show that a new choice takes over the muted state. Its rectangle keeps
    // the spacing of 20, so ClickChoice(3) hits it at x 65.
    radio.SetChoiceRect(3, 60, 0, 70, 10);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(radio.GetChoice(i)->IsMuted()) << i;
    ClickChoice(3);
    EXPECT_EQ(radio.GetImageIndex(), 3);
    EXPECT_TRUE(g_sounds.empty());
    radio.Unmute();
    EXPECT_FALSE(radio.GetChoice(3)->IsMuted());
}

TEST_F(Radios, RightClickDoesNotSelect) {
    radio.ClearClicks();
    // Over choice 1, which is not selected, so a wrong selection would show in the index.
    radio.MouseMove(25, 5);
    radio.RightButtonDown();
    radio.RightButtonUp();
    EXPECT_TRUE(radio.WasRightClicked());
    EXPECT_EQ(radio.GetImageIndex(), 0);
}

TEST(CountedRef, AddsOnStoreAndReleasesOnDropOrReplace) {
    Gadget* a = new Gadget;
    Gadget* b = new Gadget;
    // Keeps b alive past the inner block, so its count can still be read there. A new object
    // starts at 0 and the first reference makes it 1.
    QV_UI::GadgetRef keepB(b);
    {
        QV_UI::GadgetRef r(a);
        EXPECT_EQ(a->GetRefCount(), 1);
        // Releasing before adding would take the count from 1 to 0 here and delete the object
        // being stored.
        r = a;  // the same object: no change
        EXPECT_EQ(a->GetRefCount(), 1);
        QV_UI::GadgetRef copy = r;
        EXPECT_EQ(a->GetRefCount(), 2);
        // Release returns the count that is left and empties the reference, so the end of the
        // block does not release a twice.
        EXPECT_EQ(copy.Release(), 1);
        r = b;  // releases a (deleted), holds b
        EXPECT_EQ(b->GetRefCount(), 2);
    }
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(keepB.Release(), 0);
    QV_UI::GadgetRef empty;
    EXPECT_EQ(empty.Release(), 0);
}

TEST(CountedRef, ReplacingWithAnObjectOwnedByTheOldOneIsSafe) {
    // The radio alone keeps its choice alive; replacing the radio by the
    // choice must not free the choice first.
    Radio* radio = new Radio;
    radio->SetChoiceRect(0, 0, 0, 10, 10);
    QV_UI::GadgetRef r(radio);
    // The choice has to be counted before the radio is released: 1 goes to 2, then the dying radio
    // drops its own hold and leaves 1. The other way round the choice would be freed with the
    // radio.
    r = radio->GetChoice(0);
    EXPECT_EQ(r->GetRefCount(), 1);
    EXPECT_EQ(r->GetClassInfo()->GetClassName(), String("Switch"));
}

TEST(GadgetClasses, ClassRecordsNameTheirParents) {
    struct Row {
        const QV_Util::ClassInfo& info;
        const char* name;
        const char* parent;
    } rows[] = {
        {Gadget::StaticClassInfo(), "Gadget", "Object"},
        {Button::StaticClassInfo(), "Button", "Gadget"},
        {Switch::StaticClassInfo(), "Switch", "Gadget"},
        {Radio::StaticClassInfo(), "Radio", "Gadget"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.info.GetClassName(), String(r.name));
        EXPECT_EQ(r.info.GetParent()->GetClassName(), String(r.parent));
    }
    // Having a class record does not make a class known to the factory.
    EXPECT_EQ(QV_Util::ClassFactory::Find(String("Gadget")), nullptr);
}

}  // namespace
