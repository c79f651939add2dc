// The soldier detail page.
#include "screens/soldier_detail_screen.h"

#include <string>

#include "ai/player_manager.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "core/bitmap.h"
#include "core/font.h"
#include "core/texture.h"
#include "core/util_library.h"
#include "network/medal_data.h"
#include "network/net_manager.h"
#include "screens/debriefing_screen.h"
#include "screens/screen_trace.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "ui/drawing.h"
#include "ui/gadget.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

namespace {

// Seconds from the click on the back arrow to the change of screen; HandleInput starts the count
// and Update runs it down while the screen fades.
constexpr float kBackSeconds = 0.45f;
constexpr float kFieldScale = 0.3f;
constexpr float kStatisticsScale = 0.4f;
constexpr float kCountScale = 0.4f;
// The last row of the award tables. GiveAwards refuses this kind, and Render shows 0 as its number
// left.
constexpr int32_t kWoundKind = 5;

constexpr QV_UI::Rect kScreen{0, 0, 1024, 768};
constexpr QV_UI::Rect kAwardPicture{30, 251, 167, 397};
// Indexed by gadget id, with the two side switches taking entries 0 and 1 by side, so the order
// here has to follow the ids.
constexpr QV_UI::Rect kFixedRects[11] = {
    {800, 180, 850, 229}, {868, 180, 918, 229}, {64, 400, 99, 428},   {101, 400, 136, 428},
    {269, 665, 351, 708}, {981, 496, 1006, 532}, {981, 534, 1006, 570}, {839, 459, 958, 471},
    {850, 471, 863, 479}, {803, 488, 962, 612},  {930, 463, 962, 482}};
// This point lies inside kAwardPicture, so Render has to draw the number after the picture or it
// would be covered.
constexpr float kCountX = 50.0f, kCountY = 386.0f;

// The icon grid.
constexpr int32_t kIconLefts[4] = {801, 842, 883, 924};
// Slot n stands in column n % 4 and row n / 4: slot 6 is column 2, row 1, at 883, 285. The steps
// are uneven (35, then 34), hence a table.
constexpr int32_t kIconTops[5] = {250, 285, 319, 353, 387};
constexpr int32_t kIconWidth = 38, kIconHeight = 31;

// A row's place, and its items from there.
constexpr int32_t kRowLeft = 214, kRowTop = 253, kRowStep = 31;
// Offsets from kRowLeft: the first bar is the health, the other six are the attributes. Bar 3 of
// row 1 starts at 214 + 201 = 415, with its top at 253 + 31 + 3 = 287.
constexpr int32_t kBarLefts[1 + SoldierDetailScreen::AttributeBars] = {123, 149, 175, 201, 227, 253, 279};
// The bar is 25 - 3 = 22 high, the same as kBlockSize, so a full block is drawn unscaled and
// SetBarLevel can cut picture and place by the same share.
constexpr int32_t kBarWidth = 22, kBarTop = 3, kBarBottom = 25;
constexpr int32_t kBlockSize = 22;
constexpr int32_t kStatisticsX[3] = {346, 394, 442};
constexpr int32_t kMiniatureLeft = 455, kMiniatureTop = 4, kMiniatureRight = 469, kMiniatureBottom = 25;
// A miniature is 14 wide, which leaves a gap of 3. A sixth one would span 540 to 554, still inside
// the award button's 453 to 555.
constexpr int32_t kMiniatureStep = 17;

// The order has to match the block codes, because drawBar uses them as indexes into the pictures
// loaded from here.
const char* const kBlockFiles[4] = {"Gizmos\\Blue_Block.bmp", "Gizmos\\Green_Block.bmp", "Gizmos\\Red_Block.bmp",
                                    "Gizmos\\Surrender_Icon.bmp"};
// In army code order, the same as the columns of the award tables; the code serves directly as the
// flag gadget's image index.
const char* const kFlagFiles[SoldierDetailScreen::Armies] = {
    "Gizmos\\US_Flag.bmp", "Gizmos\\British_Flag.bmp", "Gizmos\\Canadien_Flag.bmp", "Gizmos\\French_Flag.bmp",
    "Gizmos\\German_Flag.bmp"};

// Large pictures and miniatures by kind and army (0 US, 1 British,
// 2 Canadian, 3 French, 4 German).
const char* const kAwardFiles[SoldierDetailScreen::AwardKinds][SoldierDetailScreen::Armies] = {
    {"A_MOH.bmp", "BR_Victoria_Cross.bmp", "CA_Victoria_Cross.bmp", "FR_Legion.bmp", "G_Knights_Cross.bmp"},
    {"A_DSC.bmp", "BR_DCM.bmp", "CA_DCM.bmp", "FR_Croix.bmp", "G_German_Cross.bmp"},
    {"A_Silver_Star.bmp", "BR_Military_Cross.bmp", "CA_Military_Medal.bmp", "FR_Comb_Cross.bmp",
     "G_Inf_Assault_Badge.bmp"},
    {"A_Bronze_Star.bmp", "BR_Military_Medal.bmp", "CA_1935_45.bmp", "FR_Free_Vol.bmp", "G_IronCross_1.bmp"},
    {"A_Army_Comm.bmp", "BR_FG_Star.bmp", "CA_FG_Star.bmp", "FR_WW2_Com.bmp", "G_IronCross_2.bmp"},
    {"A_Purple_Heart.bmp", "BR_1939_45.bmp", "CA_GRV.bmp", "FR_Wound.bmp", "G_Wound_Badge.bmp"}};
const char* const kMiniatureFiles[SoldierDetailScreen::AwardKinds][SoldierDetailScreen::Armies] = {
    {"Mini_MOH.bmp", "Mini_VC.bmp", "Mini_VC.bmp", "Mini_Legion.bmp", "Mini_KC.bmp"},
    {"Mini_DSC.bmp", "Mini_BR_DSM.bmp", "Mini_BR_DSM.bmp", "Mini_Croix.bmp", "Mini_GC.bmp"},
    {"Mini_SS.bmp", "Mini_Military_Cross.bmp", "Mini_Military_Medal.bmp", "Mini_Comb_Cross.bmp", "Mini_AB.bmp"},
    {"Mini_BS.bmp", "Mini_Military_Medal.bmp", "Mini_1939_45.bmp", "Mini_Free_French.bmp", "Mini_IC1.bmp"},
    {"Mini_ArmyC.bmp", "Mini_FR_GE_Star.bmp", "Mini_FR_GE_Star.bmp", "Mini_WW2_Comm.bmp", "Mini_IC2.bmp"},
    {"Mini_PH.bmp", "Mini_1939_45.bmp", "Mini_GRV.bmp", "Mini_WoundBar.bmp.bmp", "Mini_WB.bmp"}};

// The insignia sets in image order, and the set of each nation code 0-7.
const char* const kInsigniaSets[7] = {"us", "br", "cn", "fr", "h", "ss", "fj"};
const char* const kRankNames[8] = {"pvt", "cpl", "sgt", "ssgt", "msgt", "2lt", "1lt", "cpt"};
// Nation 6 has no insignia set, and nation 7 takes the last one, so a nation code must not be used
// as a set number directly.
constexpr int32_t kNationSets[8] = {0, 1, 2, 3, 4, 5, -1, 6};

// The six attribute values in the soldier record's order (experience
// first), and the last battle's change of each: the five change records
// follow one another in the career record, the fourth value has none.
int32_t AttributeValue(const soldier& man, int32_t n) {
    // The index n is not checked here; it has to be an entry of kBarValues, from 0 to 5.
    const unit_facts& f = man.facts;
    const int32_t values[SoldierDetailScreen::AttributeBars] = {
        f.experience, f.marksmanship, f.skill_11, f.skill_12, f.close_combat_skill, f.weapon_handling};
    return values[n];
}
// Index 3 yields 0, so DrawRows draws that bar as unchanged whatever its value.
int32_t AttributeChange(const soldier& man, int32_t n) {
    const unit_facts& f = man.facts;
    const int32_t changes[SoldierDetailScreen::AttributeBars] = {f.skill_gains[0], f.skill_gains[1], f.skill_gains[2],
                                                                 0, f.skill_gains[3], f.values_44[0]};
    return changes[n];
}
// The bars left to right show the values in this order.
constexpr int32_t kBarValues[SoldierDetailScreen::AttributeBars] = {4, 0, 1, 2, 3, 5};

QV_Util::String Number(int32_t value) { return QV_Util::String(std::to_string(value).c_str()); }

// May yield null. Those who use the result test it before placing or drawing, so a picture that
// did not load is left out.
QV_Util::Bitmap* Picture(const char* fileName) {
    return QV_UI::LoadBitmap(QV_Util::String(fileName), 0);
}

// Null when the id holds no gadget or one that is not a text field, so callers have to test the
// result.
QV_UI::TextEdit* Field(const GameWindowClass& window, int32_t id) {
    return dynamic_cast<QV_UI::TextEdit*>(window.GetGadget(id));
}

// The member count a group type's record keeps (counted from its twelve
// member slots when the table was loaded).
int32_t TypeMemberCount(int32_t type) {
    // A table that is not loaded or a type outside it counts as 0 members, which ShowGroupType
    // then shows as the number 0.
    if (!Group_data_base || type < 0 || type >= Group_data_base->count) return 0;
    return Group_data_base->rows[type][180];
}

void ShowGadget(QV_UI::Gadget* gadget, bool shown) {
    if (!gadget) return;
    if (shown) gadget->Show();
    else gadget->Hide();
}

}  // namespace

SoldierDetailScreen::SoldierDetailScreen() : GameWindowClass(false) {
    SetFlags(QV_UI::WindowModal | QV_UI::WindowShowsCursor);
    // The empty mark is -1 because 0 is a real group index; the getters may be asked before the
    // first opening.
    for (auto& side : groupSlots_)
        for (int32_t& slot : side) slot = -1;
    for (int32_t& row : rowSoldiers_) row = -1;
    for (auto& row : drawnBlocks_)
        for (int32_t& block : row) block = NoBlock;
}

SoldierDetailScreen& SoldierDetailScreen::Get() {
    static SoldierDetailScreen screen;
    return screen;
}

// Maps nation and rank to an image index of the insignia gadget, with 1 + 8 * set + rank as in
// BuildRows. Nation 7 with rank 2 gives 1 + 48 + 2 = 51. Index 0 means no insignia: BuildRows sets
// no image there.
int32_t SoldierDetailScreen::InsigniaSlot(int32_t nation, int32_t rank) {
    if (nation < 0 || nation > 7 || rank < 0 || rank > 7) return 0;
    const int32_t set = kNationSets[nation];
    return set < 0 ? 0 : 1 + 8 * set + rank;
}

// Cuts a block to a level from 0 to 999 by lowering the top of both its place and its source, so
// the bar stands on its bottom edge. It works from the current destRect, so the bitmap must be
// placed afresh before each call, or the bar would shrink again.
void SoldierDetailScreen::SetBarLevel(QV_Util::Bitmap& bitmap, int32_t level) {
    // Above 999 both rectangles stay as the caller set them, which in drawBar means a full block.
    if (level > 999) return;
    if (level < 0) level = 0;
    const float share = static_cast<float>(level) / 999.0f;
    const int32_t bottom = bitmap.destRect.bottom;
    const int32_t height = bottom - bitmap.destRect.top;
    // Both cuts drop the fraction, so they may differ by a pixel. For level 499 and height 22 the
    // place keeps 10 rows (10.98), while the source starts at row 11 (11.01) and keeps 11.
    bitmap.destRect.top = bottom - static_cast<int32_t>(static_cast<float>(height) * share);
    bitmap.sourceRect =
        QV_Util::PixelRect{0, static_cast<int32_t>((1.0f - share) * kBlockSize), kBlockSize, kBlockSize};
    bitmap.dirty = true;
}

int32_t SoldierDetailScreen::GetGroupSlot(int32_t side, int32_t slot) const {
    if (side < 0 || side > 1 || slot < 0 || slot >= IconSlots) return -1;
    return groupSlots_[side][slot];
}

QV_UI::Gadget* SoldierDetailScreen::GetIcon(int32_t side, int32_t slot) const {
    if (side < 0 || side > 1 || slot < 0 || slot >= IconSlots) return nullptr;
    return icons_[side][slot].Get();
}

// The kinds are 0 the row's background field, 1 the weapon, 2 the insignia and 3 the award button.
QV_UI::Gadget* SoldierDetailScreen::GetRowGadget(int32_t row, int32_t which) const {
    if (row < 0 || row >= Rows || which < 0 || which > 3) return nullptr;
    return rowGadgets_[which][row].Get();
}

QV_UI::Gadget* SoldierDetailScreen::GetSelector(int32_t slot) const {
    return slot >= 0 && slot < IconSlots ? selectors_[slot].Get() : nullptr;
}

// Also -1 for a row in use whose man belongs to the other side, since FillRows records no soldier
// for it.
int32_t SoldierDetailScreen::GetRowSoldier(int32_t row) const {
    return row >= 0 && row < rowCount_ ? rowSoldiers_[row] : -1;
}

// 0 can stand for "no picture" because BuildRows numbers the pictures from 1.
int32_t SoldierDetailScreen::GetWeaponPicture(int32_t weapon) const {
    const auto found = weaponPictures_.find(weapon);
    return found == weaponPictures_.end() ? 0 : found->second;
}

int32_t SoldierDetailScreen::GetDrawnBlock(int32_t row, int32_t bar) const {
    // Bar 0 is the health and the attributes follow from 1, so a bar equal to AttributeBars is
    // still valid.
    if (row < 0 || row >= Rows || bar < 0 || bar > AttributeBars) return NoBlock;
    return drawnBlocks_[row][bar];
}

const std::vector<int32_t>& SoldierDetailScreen::GetDrawnMiniatures(int32_t row) const {
    // The result is a reference, so the empty list has to outlive the call.
    static const std::vector<int32_t> none;
    return row >= 0 && row < Rows ? drawnMiniatures_[row] : none;
}

// Gives out ids in the order of creation, so the order of the building steps in Open decides which
// id a gadget gets.
QV_UI::Gadget* SoldierDetailScreen::NewGadget(QV_UI::Gadget* gadget) {
    SetGadget(gadget, nextGadgetId_++);
    return gadget;
}

// Worked out from shownPlayer_ at each call and not stored, so changing the player changes the
// side for the whole screen. Callers that index by it check for 0 or 1 first.
int32_t SoldierDetailScreen::ShownSide() const { return QAI::CPlayerManager::GetPlayerSide(shownPlayer_); }

// Builds all gadgets first, then loads the pictures, and only then picks the side and the first
// group, since ShowSide and SelectGroup work on the finished icons, rows and selectors. Close
// undoes this, and a second call while open does nothing.
void SoldierDetailScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    weaponPictures_.clear();
    actionCountdown_ = 1.0f;
    chosenAction_ = -1;
    selectedKind_ = 0;
    QV_UI::BitmapRef background(Picture("SoldierDetail\\Soldier_Detail_QOVA.bmp"));
    if (background) QV_UI::PlaceBitmap(*background, kScreen);
    SetBitmap(0, background.Get());

    // Set before the gadgets are built, because BuildFixedGadgets asks ShownSide which switch to
    // mark.
    shownPlayer_ = QAI::CPlayerManager::GetLocalPlayerIndex();
    BuildFixedGadgets();
    // Starting over at each opening keeps the dynamic ids from growing from one opening to the
    // next.
    nextGadgetId_ = FirstDynamicGadget;
    BuildGroupIcons();
    BuildRows();
    for (int32_t slot = 0; slot < IconSlots; ++slot) {
        auto* selector = new QV_UI::Gadget;
        // One selector per slot serves both sides, since their icons share the same places. It
        // stays disabled; HandleInput reads the click from the icon.
        selector->SetRectLTRB(kIconLefts[slot % 4], kIconTops[slot / 4], kIconLefts[slot % 4] + kIconWidth,
                              kIconTops[slot / 4] + kIconHeight);
        selector->SetImage(0, "InGame\\Selector.bmp", QV_Util::TextureColourKey);
        selector->Disable();
        selector->Hide();
        selectors_[slot] = NewGadget(selector);
    }
    for (int32_t row = 0; row < Rows; ++row) {
        const int32_t left = kRowLeft, top = kRowTop + kRowStep * row;
        auto* award = new QV_UI::Button;
        // The button is given no picture; it covers the part of the row where DrawRows puts the
        // miniatures.
        award->SetRectLTRB(left + 453, top, left + 555, top + 28);
        rowGadgets_[3][row] = NewGadget(award);
    }

    for (int32_t army = 0; army < Armies; ++army)
        for (int32_t kind = 0; kind < AwardKinds; ++kind) {
            const std::string folder = "Medals\\";
            // The file tables are indexed by kind and then army, the loaded pictures by army and
            // then kind.
            awardPictures_[army][kind] = Picture((folder + kAwardFiles[kind][army]).c_str());
            if (awardPictures_[army][kind]) QV_UI::PlaceBitmap(*awardPictures_[army][kind], kAwardPicture);
            // Not placed here, unlike the large picture: one miniature serves many rows, so
            // DrawRows places it anew for each drawing.
            awardMiniatures_[army][kind] = Picture((folder + kMiniatureFiles[kind][army]).c_str());
        }
    for (int32_t block = 0; block < 4; ++block) blocks_[block] = Picture(kBlockFiles[block]);

    names_.clear();
    // Has to come before SelectGroup, because it hides the selectors of the shown side's filled
    // slots and would take away the one just shown.
    ShowSide(ShownSide());
    SelectGroup(0);
    StartFade(0, QV_UI::kScreenFadeSeconds);
    SetOpen(true);
    ScreenTrace("screen SoldierDetailScreen 14");
}

void SoldierDetailScreen::BuildFixedGadgets() {
    const int32_t side = ShownSide();
    for (int32_t s = 0; s < 2; ++s) {
        auto* sideSwitch = new QV_UI::Switch;
        sideSwitch->SetRect(kFixedRects[s]);
        const QV_Util::String picture(s == 0 ? "Gizmos\\Side_Selection_0.bmp" : "Gizmos\\Side_Selection_1.bmp");
        // State 3 is the one ShowPlayerSide gives to the shown side. State 0, which the other
        // side's switch gets, is given no picture.
        sideSwitch->SetImage(1, picture, 0);
        sideSwitch->SetImage(3, picture, 0);
        SetGadget(QV_UI::GadgetRef(sideSwitch).Get(), s == 0 ? Side0Switch : Side1Switch);
    }
    // Comes after the loop because it finds both switches by id and passes over one that is not
    // there yet.
    ShowPlayerSide(side);

    for (int32_t id : {PreviousKindButton, NextKindButton}) {
        QV_UI::GadgetRef arrow(new QV_UI::Button);
        arrow->SetRect(kFixedRects[id]);
        arrow->SetImage(1, id == PreviousKindButton ? "Gizmos\\Scroll_Arrow_L.bmp" : "Gizmos\\Scroll_Arrow_R.bmp", 0);
        arrow->SetClickSound("ClickB.wav");
        SetGadget(arrow.Get(), id);
    }
    QV_UI::GadgetRef back(new QV_UI::Button);
    back->SetRect(kFixedRects[BackButton]);
    back->SetImage(2, "Gizmos\\Back_Arrow.bmp", 0);
    back->SetImage(1, "Gizmos\\Back_Arrow.bmp", 0);
    back->SetOverSound("highbeep.wav");
    back->SetClickSound("ClickD.wav");
    SetGadget(back.Get(), BackButton);
    for (int32_t id : {DescriptionUpButton, DescriptionDownButton}) {
        QV_UI::GadgetRef scroll(new QV_UI::Button);
        scroll->SetRect(kFixedRects[id]);
        scroll->SetImage(1, id == DescriptionUpButton ? "Gizmos\\Scroll_Arrow_Up.bmp" : "Gizmos\\Scroll_Arrow_Down.bmp",
                         0);
        scroll->SetClickSound("ClickD.wav");
        SetGadget(scroll.Get(), id);
    }
    for (int32_t id : {TypeNameField, MemberCountField, DescriptionField}) {
        QV_UI::Ref<QV_UI::TextEdit> field(new QV_UI::TextEdit);
        field->SetFont(DefaultFont20);
        field->SetTextScale(kFieldScale);
        field->SetColor(0, 0, 0, 255);
        field->SetAlignment(id == MemberCountField ? 1 : 0);
        field->SetRect(kFixedRects[id]);
        field->SetText(QV_Util::String(), true);
        // The fields only display text; the description is scrolled by its two buttons through
        // HandleInput.
        field->Disable();
        SetGadget(field.Get(), id);
    }
    QV_UI::GadgetRef flag(new QV_UI::Gadget);
    flag->SetRect(kFixedRects[FlagGadget]);
    for (int32_t army = 0; army < Armies; ++army) flag->SetImage(army, kFlagFiles[army], 0);
    flag->SetImageIndex(0);
    SetGadget(flag.Get(), FlagGadget);
}

// Marks the shown side's switch and disables it, so only the other side can be chosen. A side
// other than 0 or 1 leaves both switches enabled.
void SoldierDetailScreen::ShowPlayerSide(int32_t side) {
    for (int32_t s = 0; s < 2; ++s) {
        QV_UI::Gadget* sideSwitch = GetGadget(s == 0 ? Side0Switch : Side1Switch);
        if (!sideSwitch) continue;
        if (s == side) {
            sideSwitch->SetState(3);
            sideSwitch->Disable();
        } else {
            sideSwitch->SetState(0);
            sideSwitch->Enable();
        }
    }
}

// Hands out the slots of each side in group table order. With groups 0 and 2 on side 0 and group 1
// on side 1, side 0 gets 0 and 2 in its slots 0 and 1, and side 1 gets 1 in its slot 0. The filled
// slots therefore have no gaps, which ShowSide relies on.
void SoldierDetailScreen::BuildGroupIcons() {
    int32_t used[2] = {0, 0};
    for (int32_t g = 0; g < MaxGroups; ++g) {
        const full_group* group = group_table[g];
        // A group with no type row has no icon number, and a side other than 0 or 1 would index
        // outside the two grids.
        if (!group || (group->side != 0 && group->side != 1) || group->type_row == -1) continue;
        const int32_t side = group->side;
        // The grid holds 20 groups a side; later ones get no icon.
        const int32_t slot = used[side];
        if (slot >= IconSlots) continue;
        ++used[side];
        const std::string file = std::string(side == 0 ? "USGroupIcons\\" : "GEGroupIcons\\") +
                                 std::to_string(GroupTypeTable::GetIconNumber(group->type_row)) + ".bmp";
        auto* icon = new QV_UI::Gadget;
        const int32_t left = kIconLefts[slot % 4], top = kIconTops[slot / 4];
        icon->SetRectLTRB(left, top, left + kIconWidth, top + kIconHeight);
        icon->SetImage(0, QV_Util::String(file.c_str()), 0);
        icons_[side][slot] = NewGadget(icon);
        groupSlots_[side][slot] = g;
    }
}

void SoldierDetailScreen::BuildRows() {
    for (int32_t row = 0; row < Rows; ++row) {
        const int32_t left = kRowLeft, top = kRowTop + kRowStep * row;
        auto* field = new QV_UI::Gadget;
        field->SetRectLTRB(left, top, left + 560, top + 29);
        field->SetImage(0, "SoldierDetail\\Stats_Field.bmp", 0);
        rowGadgets_[0][row] = NewGadget(field);
        auto* insignia = new QV_UI::Gadget;
        insignia->SetRectLTRB(left + 4, top + 5, left + 13, top + 23);
        // Fills images 1 to 56 (7 sets of 8 ranks); the formula has to stay the same as in
        // InsigniaSlot.
        for (int32_t set = 0; set < 7; ++set)
            for (int32_t rank = 0; rank < 8; ++rank)
                insignia->SetImage(1 + 8 * set + rank,
                                   QV_Util::String((std::string("Ranks\\") + kInsigniaSets[set] + "_" +
                                                    kRankNames[rank] + ".bmp")
                                                       .c_str()),
                                   0);
        rowGadgets_[2][row] = NewGadget(insignia);
    }
    for (int32_t row = 0; row < Rows; ++row) {
        const int32_t left = kRowLeft, top = kRowTop + kRowStep * row;
        auto* weapon = new QV_UI::Gadget;
        weapon->SetRectLTRB(left + 16, top + 11, left + 121, top + 26);
        rowGadgets_[1][row] = NewGadget(weapon);
    }
    // Each new weapon gets the next number, and its picture is set under that number in every row,
    // so one number is good for whichever row the soldier lands in.
    int32_t next = 1;
    for (int32_t u = 0; u < MaxUnits; ++u) {
        const soldier* man = unit_table[u];
        if (!man || man->is_vehicle_unit()) continue;
        int32_t slot = 0;
        int32_t weapon = man->weapon_in_slot(0);
        // The second slot stands in when the first is empty. The assignment also moves slot to 1,
        // so that the display code below is taken from the same slot as the weapon.
        if (weapon < 0) weapon = man->weapon_in_slot(slot = 1);
        // The first soldier found with a weapon decides its picture; later ones with the same
        // weapon add nothing.
        if (weapon < 0 || weaponPictures_.count(weapon)) continue;
        const QV_Util::String file(("Guns\\" + std::to_string(man->weapon_display_code(slot)) + ".bmp").c_str());
        for (int32_t row = 0; row < Rows; ++row) rowGadgets_[1][row]->SetImage(next, file, 0);
        weaponPictures_[weapon] = next++;
    }
}

void SoldierDetailScreen::ShowSide(int32_t side) {
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t slot = 0; slot < IconSlots; ++slot) {
            QV_UI::Gadget* icon = icons_[s][slot].Get();
            if (s == side) {
                // Filled slots run from 0 without gaps, so the first empty one ends this side. The
                // other side has no such stop, and its icons are hidden one by one.
                if (groupSlots_[s][slot] < 0 || !icon) break;
                icon->Enable();
                icon->Show();
                SetSelector(slot, false);
            } else if (icon) {
                icon->Disable();
                icon->Hide();
            }
        }
}

void SoldierDetailScreen::SetSelector(int32_t slot, bool shown) {
    // Lets callers pass selectedSlot_ while it is -1, that is, with no group selected.
    if (slot < 0 || slot >= IconSlots) return;
    ShowGadget(selectors_[slot].Get(), shown);
}

// Makes the group in a slot of the shown side the selected one and refreshes rows and type texts.
// An empty or invalid slot returns before anything changes, so the earlier selection stays.
void SoldierDetailScreen::SelectGroup(int32_t slot) {
    const int32_t side = ShownSide();
    if (side < 0 || side > 1 || slot < 0 || slot >= IconSlots) return;
    const int32_t g = groupSlots_[side][slot];
    const full_group* group = group_at(g);
    if (!group || !icons_[side][slot]) return;
    // The old selector goes off before the new one comes on; the other way round, choosing the
    // same slot again would hide it.
    SetSelector(selectedSlot_, false);
    SetSelector(slot, true);
    selectedSlot_ = slot;
    // Set before FillRows, which finds its group through this member.
    selectedGroup_ = g;
    selectedType_ = group->type_row;
    FillRows();
    ShowGroupType(selectedType_);
    ScreenTrace("soldier detail group " + std::to_string(g) + " " + GroupTypeTable::GetName(selectedType_) + ", " +
                std::to_string(rowCount_) + " rows");
}

void SoldierDetailScreen::FillRows() {
    rowCount_ = 0;
    names_.clear();
    for (int32_t row = 0; row < Rows; ++row) {
        rowSoldiers_[row] = -1;
        // Stops before kind 3: the award buttons are not hidden with the rest, and GiveAwards
        // looks only at rows below rowCount_.
        for (int32_t which = 0; which < 3; ++which) ShowGadget(rowGadgets_[which][row].Get(), false);
    }
    const full_group* group = group_at(selectedGroup_);
    if (!group) return;
    const int32_t side = ShownSide();
    for (const soldier* man = group->first_unit; man && rowCount_ < Rows; man = man->next_in_group) {
        // Vehicle units take no row, so a row number is not a place in the group: with a vehicle
        // first and two men after it, the men get rows 0 and 1.
        if (man->is_vehicle_unit()) continue;
        const int32_t row = rowCount_++;
        ShowGadget(rowGadgets_[0][row].Get(), true);
        if (man->side != side) continue;
        // The index is kept and not the pointer; DrawRows and GiveAwards look the unit up again
        // and test for null.
        rowSoldiers_[row] = man->index;
        QV_Util::String name;
        man->get_name(name);
        names_.push_back(name.ToUpper());
        QV_UI::Gadget* insignia = rowGadgets_[2][row].Get();
        insignia->SetImageIndex(InsigniaSlot(man->nation, man->facts.rank));
        insignia->Show();
        int32_t weapon = man->weapon_in_slot(0);
        // The same fallback as in BuildRows, so the number found is the one stored there. A man
        // with no weapon keeps a negative value, which is not in the map, and his weapon gadget
        // stays hidden.
        if (weapon < 0) weapon = man->weapon_in_slot(1);
        const auto picture = weaponPictures_.find(weapon);
        if (picture != weaponPictures_.end()) {
            rowGadgets_[1][row]->SetImageIndex(picture->second);
            rowGadgets_[1][row]->Show();
        }
    }
}

void SoldierDetailScreen::ShowGroupType(int32_t type) {
    QV_UI::TextEdit* name = Field(*this, TypeNameField);
    QV_UI::TextEdit* count = Field(*this, MemberCountField);
    QV_UI::TextEdit* description = Field(*this, DescriptionField);
    QV_UI::Gadget* flag = GetGadget(FlagGadget);
    if (!name || !count || !description || !flag) return;
    // A negative type means no group is selected: the texts are emptied and the flag is hidden, so
    // nothing of the previous group remains.
    if (type < 0) {
        name->SetText(QV_Util::String(), true);
        count->SetText(QV_Util::String(), true);
        description->SetText(QV_Util::String(), true);
        flag->Hide();
        return;
    }
    flag->SetImageIndex(GroupTypeTable::GetArmyCode(type));
    flag->Show();
    name->SetText(QV_Util::String(GroupTypeTable::GetName(type)), true);
    count->SetText(Number(TypeMemberCount(type)), true);
    description->SetText(QV_Util::String(GroupTypeTable::GetDescription(type)), false);
    // The previous description may have been scrolled down, so the new one starts at its top.
    description->SetFirstVisibleLine(0);
}

bool SoldierDetailScreen::HandleInput(float seconds) {
    // No input is taken during a fade or once the back arrow was clicked, so the countdown cannot
    // be started twice.
    if (IsFading() || chosenAction_ != -1) return false;
    const bool taken = GameWindowClass::HandleInput(seconds);
    auto clicked = [this](int32_t id) {
        const QV_UI::Gadget* gadget = GetGadget(id);
        return gadget && gadget->WasLeftClicked();
    };
    for (int32_t side = 0; side < 2; ++side) {
        if (!clicked(side == 0 ? Side0Switch : Side1Switch) || ShownSide() == side) continue;
        shownPlayer_ = QAI::CPlayerManager::FindPlayerBySide(side);
        ShowPlayerSide(side);
        selectedKind_ = 0;
        ShowSide(side);
        // The other side's group is not this side's: a side without groups
        // shows no rows and no award picture.
        SetSelector(selectedSlot_, false);
        // Cleared before FillRows so that the old rows vanish even when SelectGroup(0) finds no
        // group on the new side.
        selectedSlot_ = selectedGroup_ = selectedType_ = -1;
        FillRows();
        ShowGroupType(-1);
        SelectGroup(0);
    }
    // The kinds wrap round: back from 0 leads to the last kind, and forward from the last to 0.
    if (clicked(PreviousKindButton)) selectedKind_ = selectedKind_ == 0 ? AwardKinds - 1 : selectedKind_ - 1;
    if (clicked(NextKindButton)) selectedKind_ = selectedKind_ == AwardKinds - 1 ? 0 : selectedKind_ + 1;
    if (clicked(BackButton)) {
        // Only notes the choice; Update changes the screen when the countdown has run out.
        chosenAction_ = BackAction;
        actionCountdown_ = kBackSeconds;
        StartFade(1, QV_UI::kScreenFadeSeconds);
    }
    if (QV_UI::TextEdit* description = Field(*this, DescriptionField)) {
        const int32_t first = description->GetFirstVisibleLine();
        if (clicked(DescriptionUpButton) && first > 0) description->SetFirstVisibleLine(first - 1);
        // Stops when the last line is in view: with 10 lines and 4 visible, the first visible line
        // goes no further than 6.
        if (clicked(DescriptionDownButton) &&
            first < description->GetLineCount() - description->GetVisibleLineCount())
            description->SetFirstVisibleLine(first + 1);
    }
    // Asked again here because a side switch above may have changed the shown player.
    const int32_t side = ShownSide();
    if (side == 0 || side == 1)
        for (int32_t slot = 0; slot < IconSlots; ++slot) {
            const QV_UI::Gadget* icon = icons_[side][slot].Get();
            if (icon && icon->WasLeftClicked()) SelectGroup(slot);
        }
    GiveAwards();
    return taken;
}

// Gives the selected award for each clicked row, only on the local player's own page and only for
// kinds 1 to 4. Kind 0 and the wound kind can be looked at but not given.
void SoldierDetailScreen::GiveAwards() {
    if (shownPlayer_ != QAI::CPlayerManager::GetLocalPlayerIndex() || selectedKind_ <= 0 ||
        selectedKind_ >= kWoundKind || !TheScenario)
        return;
    const int32_t kind = selectedKind_;
    for (int32_t row = 0; row < rowCount_; ++row) {
        const QV_UI::Gadget* button = rowGadgets_[3][row].Get();
        if (!button || !button->WasLeftClicked()) continue;
        // The row's own soldier, whatever stands before him in the group.
        const soldier* man = unit_at(rowSoldiers_[row]);
        if (!man || man->is_vehicle_unit()) continue;
        const int32_t side = man->side;
        // Asked for each row, so an award given to an earlier row in the same pass counts against
        // the next.
        if (TheScenario->medals_left(side, kind) < 1) continue;
        // Booked in the local scenario first; the event is queued only when there is a net
        // manager, so the award also works without one.
        TheScenario->set_medal_allotment(side, man->index, kind, true);
        if (TheNetManager) {
            QV_Util::Ref<QV_Net::Event> medal(
                new QV_Net::MedalData(QAI::CPlayerManager::GetLocalPlayerIndex(), man->index, kind));
            TheNetManager->Enqueue(medal.Get());
        }
    }
}

void SoldierDetailScreen::Render() {
    GameWindowClass::Render();
    // Reset each time, so it tells whether this very pass drew the picture.
    drewAwardPicture_ = false;
    const full_group* group = group_at(selectedGroup_);
    // The army code is used as an array index below, so a code outside the five armies means no
    // picture.
    if (group && group->army_code >= 0 && group->army_code < Armies && selectedKind_ >= 0 &&
        selectedKind_ < AwardKinds) {
        if (QV_Util::Bitmap* picture = awardPictures_[group->army_code][selectedKind_].Get())
            drewAwardPicture_ = QV_UI::DrawBitmap(*picture);
    }
    DrawRows();
    if (DefaultFont20) {
        const int32_t side = ShownSide();
        const int32_t left = TheScenario && selectedKind_ != kWoundKind && (side == 0 || side == 1)
                                 ? TheScenario->medals_left(side, selectedKind_)
                                 : 0;
        QV_UI::SetFontColor(*DefaultFont20, 0, 0, 0, 255);
        QV_UI::DrawFontText(*DefaultFont20, Number(left), kCountX, kCountY, kCountScale, QV_Util::TextCentre);
    }
    // Drawn last so that the fade lies over the picture, the rows and the number as well.
    RenderFade();
}

void SoldierDetailScreen::DrawRows() {
    for (int32_t row = 0; row < Rows; ++row) {
        // Cleared for every row, used or not, so that the getters report only what this pass drew.
        for (int32_t& block : drawnBlocks_[row]) block = NoBlock;
        drawnMiniatures_[row].clear();
    }
    const full_group* group = group_at(selectedGroup_);
    const int32_t army = group && group->army_code >= 0 && group->army_code < Armies ? group->army_code : -1;
    // Draws one bar from a block picture shared by all rows and bars. Place and source are
    // therefore set in full each time before SetBarLevel cuts them; otherwise the cut of the last
    // bar would carry over.
    auto drawBar = [this](int32_t row, int32_t bar, int32_t block, int32_t level) {
        QV_Util::Bitmap* picture = blocks_[block].Get();
        // Noted before the null test, so the block counts as drawn even when its picture did not
        // load.
        drawnBlocks_[row][bar] = block;
        if (!picture) return;
        const int32_t left = kRowLeft + kBarLefts[bar], top = kRowTop + kRowStep * row;
        QV_UI::PlaceBitmap(*picture, {left, top + kBarTop, left + kBarWidth, top + kBarBottom});
        picture->sourceRect = QV_Util::PixelRect{0, 0, kBlockSize, kBlockSize};
        SetBarLevel(*picture, level);
        QV_UI::DrawBitmap(*picture);
    };
    for (int32_t row = 0; row < rowCount_; ++row) {
        const soldier* man = unit_at(rowSoldiers_[row]);
        if (!man) continue;
        const float left = static_cast<float>(kRowLeft), top = static_cast<float>(kRowTop + kRowStep * row);
        if (DefaultFont5 && row < static_cast<int32_t>(names_.size())) {
            QV_UI::SetFontColor(*DefaultFont5, 0, 0, 0, 255);
            QV_UI::DrawFontText(*DefaultFont5, names_[row], left + 24, top + 1, 1.0f, 0);
        }
        if (army >= 0) {
            int32_t x = kRowLeft + kMiniatureLeft;
            const int32_t y = kRowTop + kRowStep * row;
            for (int32_t kind = 0; kind < AwardKinds; ++kind) {
                // An award not held takes no space, so the miniatures close up: a man with only
                // kinds 1 and 4 has them at x 669 and 686.
                if (man->facts.results[kind] < 1) continue;
                drawnMiniatures_[row].push_back(kind);
                if (QV_Util::Bitmap* mini = awardMiniatures_[army][kind].Get()) {
                    QV_UI::PlaceBitmap(*mini, {x, y + kMiniatureTop, x + (kMiniatureRight - kMiniatureLeft),
                                               y + kMiniatureBottom});
                    QV_UI::DrawBitmap(*mini);
                }
                x += kMiniatureStep;
            }
        }
        // Full green for fit, about half red (499 of 999) for wounded, about a quarter (249) for
        // incapacitated, and level 0, a bar of no height, for the rest.
        switch (man->health) {
            case HealthFit: drawBar(row, 0, GreenBlock, 999); break;
            case HealthWounded: drawBar(row, 0, RedBlock, 499); break;
            case HealthIncapacitated: drawBar(row, 0, RedBlock, 249); break;
            default: drawBar(row, 0, RedBlock, 0); break;
        }
        for (int32_t bar = 0; bar < AttributeBars; ++bar) {
            const int32_t value = kBarValues[bar];
            // Value 0 is the experience, shown in the second attribute bar; for a man who
            // surrendered the icon takes its place at full height.
            if (value == 0 && man->surrendered) {
                drawBar(row, 1 + bar, SurrenderIcon, 999);
                continue;
            }
            const int32_t change = AttributeChange(*man, value);
            // The colour tells the last battle's change (blue for a rise, red for a loss, green
            // for none), while the height tells the value itself.
            drawBar(row, 1 + bar, change > 0 ? BlueBlock : change < 0 ? RedBlock : GreenBlock,
                    AttributeValue(*man, value));
        }
        if (DefaultFont20) {
            const int32_t* t = man->facts.statistics;
            // Five counters go into three columns: with 5, 1, 2, 3, 4 in the record, the row shows
            // 7, 6 and 2.
            const int32_t sums[3] = {t[3] + t[4], t[0] + t[1], t[2]};
            QV_UI::SetFontColor(*DefaultFont20, 255, 255, 255, 255);
            for (int32_t k = 0; k < 3; ++k)
                QV_UI::DrawFontText(*DefaultFont20, Number(sums[k]), left + kStatisticsX[k], top + 16, kStatisticsScale,
                                    QV_Util::TextCentre);
        }
    }
}

void SoldierDetailScreen::Update(float seconds) {
    GameWindowClass::Update(seconds);
    if (chosenAction_ == -1) return;
    actionCountdown_ -= seconds;
    // Without a controller the choice stays pending and is tried again at the next update.
    if (actionCountdown_ > 0.0f || !TheInterfaceController) return;
    const int32_t action = chosenAction_;
    // Everything is closed before the push; the other order would close the debriefing screen too.
    TheInterfaceController->CloseAllWindows();
    if (action == BackAction) TheInterfaceController->PushWindow(&DebriefingScreen::Get(), 0);
}

void SoldierDetailScreen::Close() {
    // Keeps a second call from going through the base Close and the releases again.
    if (!IsOpen()) return;
    GameWindowClass::Close();
    for (auto& army : awardPictures_)
        for (auto& picture : army) picture.Release();
    for (auto& army : awardMiniatures_)
        for (auto& picture : army) picture.Release();
    for (auto& block : blocks_) block.Release();
    for (auto& side : icons_)
        for (auto& icon : side) icon.Release();
    for (auto& selector : selectors_) selector.Release();
    for (auto& which : rowGadgets_)
        for (auto& gadget : which) gadget.Release();
    for (auto& side : groupSlots_)
        for (int32_t& slot : side) slot = -1;
    names_.clear();
    selectedSlot_ = -1;
    selectedGroup_ = -1;
    selectedType_ = -1;
    rowCount_ = 0;
    for (int32_t& row : rowSoldiers_) row = -1;
    weaponPictures_.clear();
}
