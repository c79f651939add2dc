// The options screen: the copies it shows, its steppers, radios and
// switches, the music switch acting at once, and what the back arrow
// writes, applies and saves.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "battlefield/mini_data.h"
#include "core/bitmap.h"
#include "kit/texture.h"
#include "presentation/trees.h"
#include "environment/texture_cache.h"
#include "screens/main_menu_screen.h"
#include "screens/options_screen.h"
#include "tests/screens/menus_fixture.h"
#include "ui/text_edit.h"

namespace {

using Options = MenusTest;

// Opens the options screen over a prepared options record, clicks its gadgets at fixed points and
// compares three things: what the gadgets show, what the record holds and what the options file
// holds. The screen edits copies, so a press changes the gadgets while the record stays as it was
// until Leave clicks the back arrow, which writes the record and saves the file. Cases that run
// several rounds close all windows after each, so the next Enter reads the record afresh. Some
// cases also change global texture and tree state and put it back at their end.
OptionsScreen& Screen() { return OptionsScreen::Get(); }

struct Point {
    int x, y;
};
// Inside each gadget, from the screen's layout.
constexpr Point kDrawDown{109, 630}, kDrawUp{197, 630};
constexpr Point kFullDetail{91, 296}, kLowDetail{207, 296};
constexpr Point kTrees{207, 358}, kUnitMarkers{207, 420}, kCasualtyMarkers{207, 480}, kWeather{207, 540};
constexpr Point kMusic{917, 286}, kVehicleSounds{917, 330};
constexpr Point kGunfire{918, 409}, kBirds{918, 455}, kNoAmbience{917, 501};
constexpr Point kGermanEnglish{932, 585}, kFrenchEnglish{932, 637};
constexpr Point kMinDown{552, 313}, kMinUp{640, 313}, kMaxDown{551, 261}, kMaxUp{639, 261};
constexpr Point kBack{310, 686};

class OptionsTest : public Options {
protected:
    void Press(Point p) { Click(p.x, p.y); }
    // The index must name a text field, as the cast is not checked. A gadget that does not exist
    // gives "none", which fails the comparison instead of crashing.
    std::string Field(int index) {
        auto* field = static_cast<QV_UI::TextEdit*>(Screen().GetGadget(index));
        return field ? field->GetText().ToUtf8() : "none";
    }
    bool Enabled(int index) { return Screen().GetGadget(index)->IsEnabled(); }
    // The picture index doubles as the gadget's state: the chosen entry of a radio, or 0 for a
    // switch that is off.
    int State(int index) { return Screen().GetGadget(index)->GetImageIndex(); }
    // The picture a gadget shows now; "" for none (the background shows).
    std::string Face(int index) {
        const QV_UI::Gadget* g = Screen().GetGadget(index);
        // A slot without a picture gives null, which the caller sees as an empty name.
        const QV_Util::Bitmap* image = g->GetImage(g->GetImageIndex());
        return image ? image->fileName.ToUtf8() : "";
    }
    // A stepper has one picture, its pressed face in slot 1; enabled or at
    // the end of its steps it shows the background's.
    void ExpectStepperFaces(int field) {
        // A stepper's gadgets follow its field by index: field + 1 is the minus button, field + 2
        // the plus button. Renumbering them would break this and the stepper case below.
        for (int i : {1, 2}) {
            const QV_UI::Gadget* g = Screen().GetGadget(field + i);
            EXPECT_EQ(Face(field + i), "");
            for (int slot = 0; slot < 5; ++slot) {
                const QV_Util::Bitmap* image = g->GetImage(slot);
                const std::string name = image ? image->fileName.ToUtf8() : "";
                // For field + 1, slot 1 must hold the minus picture and slots 0, 2, 3 and 4
                // nothing; for field + 2 the same holds with the plus picture.
                EXPECT_EQ(name, slot != 1 ? "" : i == 1 ? "Gizmos\\Minus_Down.bmp" : "Gizmos\\Plus_Down.bmp") << slot;
            }
        }
    }
    // The back arrow, then the ticks until the main menu is up.
    void Leave() {
        Press(kBack);
        // The limit of twenty ticks makes a main menu that never arrives a failure rather than a
        // hang. The window count then shows that the options screen has left the stack.
        for (int i = 0; i < 20 && Top() != &MainMenuScreen::Get(); ++i) Tick();
        ASSERT_EQ(Top(), &MainMenuScreen::Get());
        ASSERT_EQ(stack->GetWindowCount(), 1);
    }
};

TEST_F(OptionsTest, ADrawDistanceBetweenTheStepsIsShownKeptAndWrittenBack) {
    // 120 lies between the steps 100 and 150, so a screen that rounded to a step would show, and
    // later write, another number.
    options.draw_distance = 120.0f;
    Enter(Screen());
    EXPECT_EQ(Screen().GetFlags(), 0x18u);
    EXPECT_EQ(Field(OptionsScreen::DrawDistanceField), "120");
    EXPECT_TRUE(Enabled(OptionsScreen::DrawDistanceDown));
    EXPECT_TRUE(Enabled(OptionsScreen::DrawDistanceUp));

    // The three fields: black, right-aligned at 0.7, display only.
    Texts().clear();
    stack->Render();
    // "2" and "300" are the camera's lowest and highest heights in the record. Each text must be
    // drawn exactly once in the frame.
    for (const char* shown : {"120", "2", "300"}) {
        SCOPED_TRACE(shown);
        int found = 0;
        for (const QV_UI::DrawnText& t : Texts()) {
            if (t.text.ToUtf8() != shown) continue;
            ++found;
            EXPECT_FLOAT_EQ(t.scale, 0.7f);
            EXPECT_EQ(t.color, 0xFF000000u);
        }
        EXPECT_EQ(found, 1);
    }
    for (int field : {OptionsScreen::DrawDistanceField, OptionsScreen::CameraMinField, OptionsScreen::CameraMaxField}) {
        auto* edit = static_cast<QV_UI::TextEdit*>(Screen().GetGadget(field));
        EXPECT_FALSE(edit->IsEnabled());
    }

    Press(kDrawDown);
    Press(kDrawUp);
    // One press down and one up end at 120 again, not at a neighbouring step such as 100 or 150.
    EXPECT_EQ(Field(OptionsScreen::DrawDistanceField), "120");
    EXPECT_EQ(Screen().GetSettings().drawDistance, 120);
    // The presses alone write no file; the save comes with the back arrow in Leave.
    EXPECT_FALSE(OptionsFileSaved());
    Leave();
    EXPECT_EQ(options.draw_distance, 120.0f);
    EXPECT_EQ(Saved().draw_distance, 120.0f);
}

TEST_F(OptionsTest, SteppersWalkTheirStepsAndAreDisabledAtTheEnds) {
    struct Click {
        int direction;  // -1 down, 1 up
        int value;
        bool down, up;  // enabled after it
    };
    // Each row opens at one end of its range and walks to the other. A repeated last press, such
    // as the second -1 at 100, shows that a disabled stepper leaves the value alone. The camera
    // minimum climbs by 6 from 2 to 20, then by 5, because its range ends at 25.
    const struct Case {
        const char* name;
        int field;
        Point down, up;
        int opening;
        bool downAtOpening, upAtOpening;
        std::vector<Click> clicks;
    } cases[] = {
        {"draw distance", OptionsScreen::DrawDistanceField, kDrawDown, kDrawUp, 300, true, false,
         {{-1, 250, true, true}, {-1, 200, true, true}, {-1, 150, true, true}, {-1, 100, false, true},
          {-1, 100, false, true}}},
        {"camera minimum", OptionsScreen::CameraMinField, kMinDown, kMinUp, 2, false, true,
         {{1, 8, true, true}, {1, 14, true, true}, {1, 20, true, true}, {1, 25, true, false},
          {1, 25, true, false}, {-1, 20, true, true}, {-1, 14, true, true}, {-1, 8, true, true},
          {-1, 2, false, true}}},
        {"camera maximum", OptionsScreen::CameraMaxField, kMaxDown, kMaxUp, 100, false, true,
         {{1, 150, true, true}, {1, 200, true, true}, {1, 250, true, true}, {1, 300, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting under test gets the row's opening value; the other two get fixed ones, so
        // they are the same whichever row runs.
        options.draw_distance = c.field == OptionsScreen::DrawDistanceField ? float(c.opening) : 100.0f;
        options.camera_min_height = c.field == OptionsScreen::CameraMinField ? c.opening : 2;
        options.camera_max_height = c.field == OptionsScreen::CameraMaxField ? c.opening : 300;
        Enter(Screen());
        EXPECT_EQ(Field(c.field), std::to_string(c.opening));
        EXPECT_EQ(Enabled(c.field + 1), c.downAtOpening);
        EXPECT_EQ(Enabled(c.field + 2), c.upAtOpening);
        ExpectStepperFaces(c.field);
        // Follows the last value shown, which is what the record must hold once the screen is
        // left.
        int value = c.opening;
        for (const Click& k : c.clicks) {
            SCOPED_TRACE(k.value);
            Press(k.direction < 0 ? c.down : c.up);
            EXPECT_EQ(Field(c.field), std::to_string(k.value));
            EXPECT_EQ(Enabled(c.field + 1), k.down);
            EXPECT_EQ(Enabled(c.field + 2), k.up);
            ExpectStepperFaces(c.field);
            value = k.value;
        }
        Leave();
        if (c.field == OptionsScreen::DrawDistanceField) { EXPECT_EQ(options.draw_distance, float(value)); }
        if (c.field == OptionsScreen::CameraMinField) { EXPECT_EQ(options.camera_min_height, value); }
        if (c.field == OptionsScreen::CameraMaxField) { EXPECT_EQ(options.camera_max_height, value); }
        // Also removes the main menu that Leave ended on, so the next row starts from an empty
        // stack.
        stack->CloseAllWindows();
    }
}

TEST_F(OptionsTest, TheAmbienceChoicesMapToTheRecordsValues) {
    // The radio counts from 0 while the record runs from 1 down to -1, so the stored value is 1
    // minus the choice: gunfire is choice 0 and stored as 1, birds 1 and 0, no ambience 2 and -1.
    // The rows together open on each choice and click each one once.
    const struct {
        int stored;
        int shown;   // the radio's choice at opening
        Point click;
        int written;
    } cases[] = {
        {1, 0, kNoAmbience, -1},
        {0, 1, kGunfire, 1},
        {-1, 2, kBirds, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        options.ambience = c.stored;
        Enter(Screen());
        EXPECT_EQ(State(OptionsScreen::AmbienceRadio), c.shown);
        Press(c.click);
        // Checked before leaving: the click has moved the radio, but the record still holds the
        // old value.
        EXPECT_EQ(options.ambience, c.stored);
        Leave();
        EXPECT_EQ(options.ambience, c.written);
        EXPECT_EQ(Saved().ambience, c.written);
        stack->CloseAllWindows();
    }
}

TEST_F(OptionsTest, TheMusicSwitchActsAtOnceWhileTheRecordWaitsForTheBackArrow) {
    options.music = 1;
    Enter(Screen());
    EXPECT_TRUE(is_music_playing());
    Press(kMusic);
    EXPECT_EQ(State(OptionsScreen::MusicSwitch), 0);
    EXPECT_FALSE(is_music_playing());
    EXPECT_EQ(options.music, 1);
    // The record still says 1 here, so these ticks show that the screen's updates do not start the
    // music again from it.
    Ticks(3);
    EXPECT_FALSE(is_music_playing());

    // On again: the tune starts afresh; off once more for the way out.
    device->ClearCalls();
    // The device's calls were cleared just before, so a start found now comes from this press and
    // not from the opening.
    Press(kMusic);
    EXPECT_TRUE(MusicStarted());
    EXPECT_TRUE(is_music_playing());
    Press(kMusic);
    EXPECT_FALSE(is_music_playing());
    EXPECT_EQ(options.music, 1);
    Leave();
    EXPECT_EQ(options.music, 0);
    EXPECT_EQ(Saved().music, 0);
    // The main menu keeps it off.
    Ticks(3);
    EXPECT_FALSE(is_music_playing());
}

TEST_F(OptionsTest, TextureSetAndTreeModelsAreReloadedOnlyWhenTheDetailChanged) {
    const struct {
        const char* name;
        std::vector<Point> clicks;
        bool reloaded;
    } cases[] = {
        {"untouched", {}, false},
        {"there and back", {kLowDetail, kFullDetail}, false},
        {"low", {kLowDetail}, true},
    };
    // The models load only without the tuning's alpha sort.
    const int32_t alphaSort = TreeAlphaSort;
    // A global that other cases share; its old value is put back at the end.
    TreeAlphaSort = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        options.texture_detail = 1;
        // With the models unloaded and the image path set to a made-up word, a reload on leaving
        // shows in both. Without one, both stay exactly as set here.
        UnloadTreeModels();
        kit::SetImagePath("untouched");
        Enter(Screen());
        // The radio runs opposite to the record: full detail is choice 0 and stored as 1, low
        // detail is stored as 0.
        EXPECT_EQ(State(OptionsScreen::TextureDetailRadio), 0);
        for (Point p : c.clicks) Press(p);
        Leave();
        EXPECT_EQ(options.texture_detail, c.reloaded ? 0 : 1);
        EXPECT_EQ(TreeModelsLoaded(), c.reloaded);
        if (c.reloaded) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // the path's prefix.
            EXPECT_EQ(kit::GetImagePath().rfind("textureslr\\;", 0), 0u) << kit::GetImagePath();
        } else {
            EXPECT_EQ(kit::GetImagePath(), "untouched");
        }
        stack->CloseAllWindows();
    }
    // The last row leaves low-detail textures and loaded models behind, which later cases in the
    // same process would otherwise inherit.
    UnloadTreeModels();
    TreeAlphaSort = alphaSort;
    TextureManager::SetQuality(1);
}

TEST_F(OptionsTest, TheBackArrowWritesEveryCopyAndCarriesTheInBattleFlags) {
    // No press below touches these two, so finding them in the record and the file shows that
    // leaving carries them over.
    options.jump_map = 0;
    options.orders_menu = 0;
    Enter(Screen());
    // From the opening values, the presses take the draw distance from 100 to 150, the camera
    // minimum from 2 to 8 and the maximum from 300 to 250.
    for (Point p : {kDrawUp, kLowDetail, kTrees, kUnitMarkers, kCasualtyMarkers, kWeather, kMusic, kVehicleSounds,
                    kBirds, kGermanEnglish, kFrenchEnglish, kMinUp, kMaxDown})
        Press(p);
    // Nothing reaches the record before the back arrow.
    EXPECT_EQ(options.draw_distance, 100.0f);
    EXPECT_EQ(options.trees, 1);
    EXPECT_EQ(options.camera_max_height, 300);
    // Both voice radios stand on choice 1 for English, which the back arrow writes as 0.
    EXPECT_EQ(State(OptionsScreen::GermanVoicesRadio), 1);
    EXPECT_EQ(State(OptionsScreen::FrenchVoicesRadio), 1);
    Leave();
    const QV_AI::AIOptionsC saved = Saved();
    // Record and file are held to the same values, so a setting that was applied but not saved, or
    // saved but not applied, fails under its own trace.
    for (const QV_AI::AIOptionsC* o : std::initializer_list<const QV_AI::AIOptionsC*>{&options, &saved}) {
        SCOPED_TRACE(o == &options ? "record" : "file");
        EXPECT_EQ(o->draw_distance, 150.0f);
        EXPECT_EQ(o->texture_detail, 0);
        EXPECT_EQ(o->trees, 0);
        EXPECT_EQ(o->unit_marks, 0);
        EXPECT_EQ(o->casualty_decals, 0);
        EXPECT_EQ(o->music, 0);
        EXPECT_EQ(o->unit_voices, 0);
        EXPECT_EQ(o->ambience, 0);
        EXPECT_EQ(o->german_voices, 0);
        EXPECT_EQ(o->french_voices, 0);
        EXPECT_EQ(o->camera_min_height, 8);
        EXPECT_EQ(o->camera_max_height, 250);
        EXPECT_EQ(o->jump_map, 0);
        EXPECT_EQ(o->orders_menu, 0);
    }
    // The file keeps it, but its reader never takes it back.
    EXPECT_EQ(options.weather_effects, 0);
    UnloadTreeModels();
    TextureManager::SetQuality(1);
}

}  // namespace
