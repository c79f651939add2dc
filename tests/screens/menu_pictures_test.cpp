// The installed menu pictures against the places the screens draw them and
// take clicks: a player must read each label and click where it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "kit/texture.h"

namespace {

namespace fs = std::filesystem;

struct Box {
    int left, top, right, bottom;  // inclusive
};

class MenuPictures : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("QOVA_GAME_DIR");
        if (!dir || !fs::exists(fs::path(dir) / "menus")) GTEST_SKIP() << "no built installation";
        game_ = dir;
    }
    std::unique_ptr<kit::Image> Read(const std::string& file) const {
        auto image = kit::ReadBmp((game_ / file).string());
        EXPECT_NE(image, nullptr) << file;
        return image;
    }
    fs::path game_;
};

int Sum(const kit::Image& image, int x, int y) {
    const uint8_t* p = image.Pixel(x, y);
    return p[0] + p[1] + p[2];
}

// Rows of the box holding a pixel brighter than `above`, in the longest
// unbroken run: the height of a light label's letters.
int LabelHeight(const kit::Image& image, const Box& box, int above) {
    int best = 0, run = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        bool lit = false;
        for (int x = box.left; x <= box.right && !lit; ++x) lit = Sum(image, x, y) > above;
        run = lit ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// The briefing popup lies at (251, 259); its OK button at (685, 477) -
// (703, 496). Below the sheet's rule, everything dark is the button, and
// its word is drawn on it.
TEST_F(MenuPictures, TheBriefingsOkIsDrawnWhereItIsClicked) {
    auto sheet = Read("menus/Common/Briefing_InGame_QOVA.bmp");
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->width, 773 - 251);
    ASSERT_EQ(sheet->height, 509 - 259);
    const Box ok{685 - 251, 477 - 259, 703 - 251, 496 - 259};
    int darkOutside = 0, lightInside = 0, darkInside = 0;
    for (int y = 212; y <= 237; ++y)
        for (int x = 16; x <= 505; ++x) {
            const bool inside = x >= ok.left && x <= ok.right && y >= ok.top && y <= ok.bottom;
            const int sum = Sum(*sheet, x, y);
            if (!inside) darkOutside += sum < 300;
            else if (sum < 300) ++darkInside;
            else ++lightInside;
        }
    EXPECT_EQ(darkOutside, 0);
    EXPECT_GT(darkInside, 150);
    EXPECT_GT(lightInside, 20);
}

// The five buttons at rest (in the background) and lit (their own
// pictures, drawn in the same place): labels at least 10 pixels high.
TEST_F(MenuPictures, TheMainMenusLabelsAreReadable) {
    auto menu = Read("menus/MainMenu/Main_Screen_QOVA.bmp");
    ASSERT_TRUE(menu);
    const struct {
        int left, top, right, bottom;
        const char* lit;
    } buttons[] = {{201, 666, 290, 704, "Green_Button"},
                   {332, 666, 421, 704, "Blue_Button"},
                   {465, 666, 554, 704, "Grey_Button"},
                   {599, 666, 688, 704, "Yellow_Button"},
                   {733, 666, 822, 704, "Red_Button"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.lit);
        // Light letters on the dark face, three quarters or more of the way
        // to the label's colour.
        EXPECT_GE(LabelHeight(*menu, {b.left + 3, b.top + 3, b.right - 3, b.bottom - 3}, 547), 10);
        auto lit = Read(std::string("menus/Gizmos/") + b.lit + ".bmp");
        ASSERT_TRUE(lit);
        // The yellow face is light, its label dark: measured inverted.
        const bool dark = std::string(b.lit) == "Yellow_Button";
        int best = 0, run = 0;
        for (int y = 3; y < lit->height - 3; ++y) {
            bool letter = false;
            for (int x = 3; x < lit->width - 3 && !letter; ++x)
                letter = dark ? Sum(*lit, x, y) < 250 : Sum(*lit, x, y) > 600;
            run = letter ? run + 1 : 0;
            best = std::max(best, run);
        }
        EXPECT_GE(best, 10);
    }
}

// The host lobby draws no text of its own: its background carries the line
// under the title, which must hold before and after a player has joined:
// "NEXT opens while a player is in the game", in the menus' lettering
// (DejaVu Sans 20 pixels, centred on x 507, its top at y 180). Every pixel
// a letter covers whole is light in the picture, and none is light where
// no letter reaches.
TEST_F(MenuPictures, TheHostLobbysLineUnderTheTitleHoldsWhetherAPlayerHasJoinedOrNot) {
    auto lobby = Read("menus/Multiplayer/Multiplayer_Host_QOVA.bmp");
    ASSERT_TRUE(lobby);
    auto font = gdi::Font::Create((game_ / "fonts" / "DejaVuSans.ttf").string(), 20, false);
    ASSERT_TRUE(font);
    const std::string line = "NEXT opens while a player is in the game";
    int width = 0, cell = 0;
    for (char ch : line) {
        int cx = 0;
        font->CharExtent(char16_t(ch), &cx, &cell);
        width += cx;
    }
    gdi::Canvas letters(width, font->CellHeight());
    for (int pen = 0; char ch : line) {
        int cx = 0;
        font->CharExtent(char16_t(ch), &cx, &cell);
        font->DrawChar(letters, char16_t(ch), pen, 0);
        pen += cx;
    }
    const int left = int(507 - width / 2.0 + 0.5), top = 180;
    int covered = 0, dark = 0, stray = 0;
    for (int y = 170; y <= 215; ++y)
        for (int x = 250; x <= 770; ++x) {
            const int gx = x - left, gy = y - top;
            const int coverage = gx >= 0 && gy >= 0 && gx < letters.width && gy < letters.height ? letters.At(gx, gy) : 0;
            const bool light = Sum(*lobby, x, y) > 400;
            if (coverage >= 192) {
                ++covered;
                dark += !light;
            } else if (coverage == 0) {
                stray += light;
            }
        }
    ASSERT_GT(covered, 300);
    EXPECT_LE(dark, covered / 50);
    EXPECT_LE(stray, covered / 50);
}

// The result pictures fill their gadgets' rectangles, (55, 199) - (454,
// 244) and (55, 424) - (454, 469), pixel for pixel: a picture scaled into
// them loses a row, which can be a letter's bar. The number sockets hold
// the largest victory score, 9999, in the page's font ("Tahoma" 20 at the
// game's 120 pixels an inch) at the fields' scale 0.7, ending at x 150.
TEST_F(MenuPictures, TheDebriefingsPicturesFitTheirPlacesAndItsSocketsFourDigits) {
    for (const char* side : {"Allied", "Axis"})
        for (const char* outcome : {"Major_Defeat", "Minor_Defeat", "Draw", "Minor_Victory", "Major_Victory"}) {
            SCOPED_TRACE(std::string(side) + " " + outcome);
            auto result = Read(std::string("menus/Debriefing/") + side + "_" + outcome + ".bmp");
            ASSERT_TRUE(result);
            EXPECT_EQ(result->width, 454 - 55);
            EXPECT_EQ(result->height, 244 - 199);
        }
    auto page = Read("menus/Debriefing/Debrief_Screen_QOVA.bmp");
    ASSERT_TRUE(page);
    auto font = gdi::Font::Create((game_ / "fonts" / "DejaVuSans.ttf").string(), 20 * 120 / 72, false);
    ASSERT_TRUE(font);
    int nine = 0, cell = 0;
    font->CharExtent(u'9', &nine, &cell);
    const int needed = int(4 * nine * 0.7f) + 1;
    for (int y : {265, 302, 339, 376, 489, 526, 563, 600}) {
        SCOPED_TRACE(y);
        int paper = 0;
        for (int x = 149; x >= 0 && Sum(*page, x, y) > 600; --x) ++paper;
        EXPECT_GE(paper, needed);
    }
}

// Each side's name stands whole inside its own panel over its result
// picture: no frame (a row lit right across the panel, at x 300, where no
// letter reaches) runs between the name's first and last rows of letters.
TEST_F(MenuPictures, TheDebriefingsSideNamesAreNotCrossedByTheirPanels) {
    auto page = Read("menus/Debriefing/Debrief_Screen_QOVA.bmp");
    ASSERT_TRUE(page);
    // From the row captions of the side above (or the title's rule) down
    // to the side's result picture at (55, 199) or (55, 424).
    const struct {
        const char* side;
        int top, bottom;
    } names[] = {{"ALLIED FORCES", 145, 198}, {"AXIS FORCES", 392, 423}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.side);
        std::vector<int> frames;
        int first = -1, last = -1, letters = 0;
        for (int y = n.top; y <= n.bottom; ++y) {
            if (Sum(*page, 300, y) > 500) {
                frames.push_back(y);
                continue;
            }
            bool letter = false;
            for (int x = 55; x <= 150 && !letter; ++x) letter = Sum(*page, x, y) > 500;
            if (!letter) continue;
            if (first < 0) first = y;
            last = y;
            ++letters;
        }
        EXPECT_GE(letters, 8);
        for (int y : frames) EXPECT_FALSE(y > first && y < last) << "a frame at row " << y;
    }
}

// The debriefing's plate behind Save game and Next battle, (353, 710) -
// (661, 768), at rest and with either button lit: its frame closes above
// the screen's bottom edge, so under each button the last two rows are
// dark and a light row of the frame lies just above them.
TEST_F(MenuPictures, TheDebriefingsPlateClosesAboveTheScreensBottomEdge) {
    for (const char* file : {"Camp_Ops_Plate.bmp", "Next_Battle_DS.bmp", "Save_Game_DS.bmp"}) {
        SCOPED_TRACE(file);
        auto plate = Read(std::string("menus/Gizmos/") + file);
        ASSERT_TRUE(plate);
        ASSERT_EQ(plate->width, 661 - 353);
        ASSERT_EQ(plate->height, 768 - 710);
        for (int x : {2, 79, 229, 305}) {
            SCOPED_TRACE(x);
            EXPECT_LT(Sum(*plate, x, 57), 300);
            EXPECT_LT(Sum(*plate, x, 56), 300);
            int frame = -1;
            for (int y = 55; y >= 40 && frame < 0; --y)
                if (Sum(*plate, x, y) > 500) frame = y;
            EXPECT_GE(frame, 50);
        }
    }
}

// The scenario selection's realism pictures are as large as their place,
// (59, 425) - (248, 488): scaled down into it, a picture loses a column,
// which can be the last stroke of "100%".
TEST_F(MenuPictures, TheRealismPicturesFitTheirPlace) {
    for (const char* percent : {"0", "25", "50", "75", "100"}) {
        SCOPED_TRACE(percent);
        auto realism = Read(std::string("menus/Gizmos/Realism_") + percent + ".bmp");
        ASSERT_TRUE(realism);
        EXPECT_EQ(realism->width, 248 - 59);
        EXPECT_EQ(realism->height, 488 - 425);
    }
}

// Until a battle is chosen the jump-map picture, (791, 449) - (971, 629),
// is hidden: the background there says so rather than lying black.
TEST_F(MenuPictures, TheScenarioSelectionsMapPlaceSaysNoBattleIsChosen) {
    auto page = Read("menus/GameScreen/Scenario_Selection_QOVA.bmp");
    ASSERT_TRUE(page);
    EXPECT_GE(LabelHeight(*page, {791, 449, 970, 628}, 300), 8);
}

// The lobbies draw their chat lines in black from (213, 250) on: the chat
// area under them is light paper, (211, 248) - (801, 580) all bright.
TEST_F(MenuPictures, TheLobbiesChatLinesLieOnLightPaper) {
    for (const char* file : {"Multiplayer_Host_QOVA.bmp", "Multiplayer_Join_QOVA.bmp"}) {
        SCOPED_TRACE(file);
        auto lobby = Read(std::string("menus/Multiplayer/") + file);
        ASSERT_TRUE(lobby);
        int dark = 0;
        for (int y = 248; y <= 580; y += 4)
            for (int x = 211; x <= 801; x += 4) dark += Sum(*lobby, x, y) < 500;
        EXPECT_EQ(dark, 0);
    }
}

// A weapon's picture (105 x 15, in the soldier slots and the soldier
// detail's rows) shows the whole name: no letter reaches its right edge.
TEST_F(MenuPictures, EveryWeaponPictureHoldsItsWholeName) {
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(game_ / "menus" / "Guns")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".bmp" || name.find("_MIP") != std::string::npos) continue;
        SCOPED_TRACE(name);
        auto gun = Read("menus/Guns/" + name);
        ASSERT_TRUE(gun);
        ASSERT_EQ(gun->width, 105);
        ASSERT_EQ(gun->height, 15);
        ++pictures;
        for (int y = 0; y < gun->height; ++y)
            for (int x = gun->width - 2; x < gun->width; ++x) EXPECT_GT(Sum(*gun, x, y), 500) << x << ", " << y;
    }
    EXPECT_GT(pictures, 0);
}

// The save popup draws the name from its field's top, (369, 370), a line
// of the "Tahoma" 20 font (at the game's 120 pixels an inch) high at the
// field's scale 0.6: the paper must reach under the whole line.
TEST_F(MenuPictures, TheSavePopupsPaperHoldsALineOfTheName) {
    auto popup = Read("menus/Common/Savegame_Window_QOVA.bmp");
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->width, 688 - 337);
    auto font = gdi::Font::Create((game_ / "fonts" / "DejaVuSans.ttf").string(), 20 * 120 / 72, false);
    ASSERT_TRUE(font);
    const int line = int(font->CellHeight() * 0.6f + 0.999f);
    for (int y = 370; y <= 370 + line; ++y)
        for (int x : {369, 400, 500, 600, 652}) EXPECT_GT(Sum(*popup, x - 337, y - 319), 600) << x << ", " << y;
}

// The options' back arrow, (269, 665) - (351, 708), sits on its plate clear
// of the display panel, with the page's dark between them.
TEST_F(MenuPictures, TheOptionsBackArrowIsClearOfTheDisplayPanel) {
    auto page = Read("menus/Options/OptionsScreen_QOVA.bmp");
    ASSERT_TRUE(page);
    // The panel's frame: its last light row in a column under its switches.
    int panelBottom = 0;
    for (int y = 600; y < 720; ++y)
        if (Sum(*page, 60, y) > 500) panelBottom = y;
    // The plate's frame: its first light row over the arrow's middle.
    int plateTop = 0;
    for (int y = 640; y < 700 && !plateTop; ++y)
        if (Sum(*page, 300, y) > 500) plateTop = y;
    ASSERT_GT(panelBottom, 0);
    ASSERT_GT(plateTop, 0);
    EXPECT_GE(plateTop - panelBottom, 4);
    for (int y = panelBottom + 1; y < plateTop; ++y)
        for (int x = 40; x <= 360; x += 8) EXPECT_LT(Sum(*page, x, y), 400) << x << ", " << y;
}

// The editor's file buttons and its exit are named beside them on the
// background: their lit pictures cover the buttons whole, and so hide no
// name. Inside each button the background is dark; left of it, between the
// file list's page buttons and the button, stands its name.
TEST_F(MenuPictures, TheEditorsFileButtonsAreNamedBesideThem) {
    auto page = Read("menus/Editor/Editor_Screen_QOVA.bmp");
    ASSERT_TRUE(page);
    // Worlds, custom, stock, save, exit: (944, top, 988, bottom).
    const int rows[][2] = {{630, 653}, {654, 679}, {676, 701}, {699, 724}, {724, 749}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        for (int y = r[0] + 3; y <= r[1] - 6; ++y)
            for (int x = 947; x <= 985; ++x) EXPECT_LT(Sum(*page, x, y), 300) << x << ", " << y;
        EXPECT_GE(LabelHeight(*page, {892, r[0] + 2, 942, r[1] - 3}, 500), 6);
    }
    auto lit = Read("menus/Gizmos/Editor_Save.bmp");
    ASSERT_TRUE(lit);
    EXPECT_GT(Sum(*lit, lit->width / 2, lit->height / 2), 400);
}

// Until a world's picture covers it, the editor's map area says what
// fills it, rather than lying black.
TEST_F(MenuPictures, TheEditorsEmptyMapSaysHowToFillIt) {
    auto page = Read("menus/Editor/Editor_Screen_QOVA.bmp");
    ASSERT_TRUE(page);
    EXPECT_GE(LabelHeight(*page, {473, 59, 1006, 592}, 400), 8);
}

}  // namespace
