// The HUD panel's soldier slots: the men of the primary group, up to 12, on
// a 4 x 3 grid at the right of the strip, with their insignia, morale and
// health bars, weapon, round count and grenades.
#include <algorithm>
#include <string>

#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battleui/in_game_panel.h"
#include "core/util_library.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/weapon_rows.h"
#include "view/input_controller.h"

namespace {

// Columns are 108 or 109 pixels apart and slots 105 wide, rows 46 apart and slots 43 high, which
// leaves a gap of 3 or 4 pixels between neighbours.
constexpr int32_t kColumnX[4] = {590, 699, 807, 915};
constexpr int32_t kRowY[3] = {629, 675, 721};
// Text flags: centred, right-aligned, and always linear filtering.
constexpr int32_t kCentred = 1 | 8, kRight = 2 | 8;

// Entry i is loaded as gadget image i + 1, leaving image 0 without a picture for slots with
// nothing to show. The other picture tables here follow the same rule.
const char* const kMoraleImages[8] = {"Gizmos\\D-blue_M.bmp",  "Gizmos\\L-blue_M.bmp", "Gizmos\\D-green_M.bmp",
                                      "Gizmos\\L-green_M.bmp", "Gizmos\\yellow_M.bmp", "Gizmos\\orange_M.bmp",
                                      "Gizmos\\red_M.bmp",     "Gizmos\\red_M.bmp"};
const char* const kHealthImages[4] = {"Gizmos\\green_health.bmp", "Gizmos\\orange_health.bmp",
                                      "Gizmos\\red_health.bmp", "Gizmos\\black_health.bmp"};
const char* const kAmmoImages[5] = {"Gizmos\\AP.bmp", "Gizmos\\HE.bmp", "Gizmos\\HT.bmp", "Gizmos\\SK.bmp",
                                    "Gizmos\\SC.bmp"};
// The insignia sets in image order (army categories 0-5, then 7).
const char* const kInsigniaSets[7] = {"us", "br", "cn", "fr", "h", "ss", "fj"};
const char* const kRankNames[8] = {"pvt", "cpl", "sgt", "ssgt", "msgt", "2lt", "1lt", "cpt"};

// The ammunition type the slot shows: the one chosen for the unit, else
// the one loaded in the weapon in use, else 0.
int32_t ShownAmmoType(const soldier& unit) {
    // A type chosen for the unit wins even when another is loaded. The result is never negative,
    // so it can be passed on to rounds_left as it is.
    if (unit.forced_ammo >= 0) return unit.forced_ammo;
    const int32_t loaded = unit.current_ammo_type();
    return loaded >= 0 ? loaded : 0;
}

int32_t MoraleImage(const soldier& unit) {
    // Death is tested first and overrides the stored morale state. Otherwise state 0 shows image
    // 1, and an unknown state shows none.
    if (unit.health == HealthDead) return 8;
    return known_morale(unit.morale_state) ? unit.morale_state + 1 : 0;
}

// The insignia image of a rank in the army category's set; 0 for none.
int32_t InsigniaImage(int32_t armyCategory, int32_t rank) {
    // The table has eight ranks to a set, so any other rank gets no insignia instead of one from
    // the next set.
    if (rank < 0 || rank > 7) return 0;
    int32_t set = -1;
    if (armyCategory >= 0 && armyCategory <= 5) set = armyCategory;
    if (armyCategory == 7) set = 6;
    // Category 7 with rank 2 gives 8 * 6 + 2 + 1 = 51, the image BuildSoldierMonitors loads from
    // fj_sgt. Category 6 has no set and gives 0.
    return set < 0 ? 0 : 8 * set + rank + 1;
}

void SetImage(QV_UI::Gadget* g, int32_t image) {
    if (g) g->SetImageIndex(image);
}

}  // namespace

// Slots run along the rows: slot 6 is column 2, row 1, at (807, 675). The slot is not checked, so
// it must be within 0-11.
void InGamePanel::SlotPoint(int32_t slot, int32_t& x, int32_t& y) {
    x = kColumnX[slot % 4];
    y = kRowY[slot / 4];
}

// -1 stands both for an empty slot and for a number outside the grid.
int32_t InGamePanel::UnitOfSlot(int32_t slot) const { return slot >= 0 && slot < SlotCount ? slotUnits_[slot] : -1; }

// Empty slots hold -1, so asking for unit -1 finds the first empty slot, if there is one.
int32_t InGamePanel::SlotOfUnit(int32_t unit) const {
    for (int32_t n = 0; n < SlotCount; ++n)
        if (slotUnits_[n] == unit) return n;
    return -1;
}

QV_UI::Gadget* InGamePanel::SlotGadget(int kind, int32_t slot) const {
    if (kind < 0 || kind > SlotSpecial || slot < 0 || slot >= SlotCount) return nullptr;
    return slotGadgets_[kind][slot].Get();
}

// -1 means that no picture was numbered for the code. RefreshSlots turns it into image 0.
int32_t InGamePanel::WeaponImageOf(int32_t displayCode) const {
    if (!weaponIcons_) return -1;
    auto it = weaponIcons_->find(displayCode);
    return it == weaponIcons_->end() ? -1 : it->second;
}

// Drops the references to the gadgets of every kind along with the units and names. The weapon
// picture numbers are not touched here.
void InGamePanel::ClearSoldierSlots() {
    for (int32_t n = 0; n < SlotCount; ++n) {
        slotUnits_[n] = -1;
        slotNames_[n] = QV_Util::String();
        for (auto& kind : slotGadgets_) kind[n].Release();
    }
}

void InGamePanel::BuildSoldierMonitors() {
    // Each gadget starts on the empty image, is kept under its kind and slot for the later
    // refreshes, and is added to the window.
    auto keep = [&](int kind, int32_t n, QV_UI::Gadget* g) {
        g->SetImageIndex(0);
        slotGadgets_[kind][n] = g;
        AddGadget(g);
    };
    // The buttons of all slots are added before the bars and pictures that lie on them.
    for (int32_t n = 0; n < SlotCount; ++n) {
        int32_t x, y;
        SlotPoint(n, x, y);
        QV_UI::Gadget* button = NewGadget({x, y, x + 105, y + 43});
        button->SetImage(1, "InGame\\Soldier_Monitor.bmp", 0);
        // A button stays disabled until RefreshSoldierSlots puts a man in its slot.
        button->Disable();
        keep(SlotButton, n, button);
    }
    const char* grenade = localSide_ == 1 ? "Gizmos\\GE_Grenade.bmp" : "Gizmos\\US_Grenade.bmp";
    for (int32_t n = 0; n < SlotCount; ++n) {
        int32_t x, y;
        SlotPoint(n, x, y);
        QV_UI::Gadget* morale = NewGadget({x + 55, y + 9, x + 105, y + 19});
        for (int i = 0; i < 8; ++i) morale->SetImage(i + 1, kMoraleImages[i], 0);
        keep(SlotMorale, n, morale);
        QV_UI::Gadget* health = NewGadget({x + 16, y + 9, x + 55, y + 19});
        for (int i = 0; i < 4; ++i) health->SetImage(i + 1, kHealthImages[i], 0);
        keep(SlotHealth, n, health);
        QV_UI::Gadget* rank = NewGadget({x, y, x + 9, y + 18});
        // All 56 insignia are loaded into every rank gadget, numbered by the formula of
        // InsigniaImage. The two must change together.
        for (int set = 0; set < 7; ++set)
            for (int r = 0; r < 8; ++r)
                rank->SetImage(8 * set + r + 1,
                               QV_Util::String((std::string("Ranks\\") + kInsigniaSets[set] + "_" + kRankNames[r] + ".bmp").c_str()),
                               0);
        keep(SlotRank, n, rank);
        QV_UI::Gadget* grenades = NewGadget({x + 67, y + 34, x + 89, y + 43});
        grenades->SetImage(1, grenade, 0);
        keep(SlotGrenade, n, grenades);
        QV_UI::Gadget* smoke = NewGadget({x + 89, y + 34, x + 105, y + 43});
        smoke->SetImage(1, "Gizmos\\Smoke_Grenade.bmp", 0);
        keep(SlotSmoke, n, smoke);
        QV_UI::Gadget* special = NewGadget({x + 40, y + 34, x + 66, y + 43});
        special->SetImage(1, "Gizmos\\Panzerfaust.bmp", 0);
        keep(SlotSpecial, n, special);
    }
    for (int32_t n = 0; n < SlotCount; ++n) {
        int32_t x, y;
        SlotPoint(n, x, y);
        keep(SlotWeapon, n, NewGadget({x, y + 19, x + 105, y + 34}));
    }
    // The weapon pictures, numbered in the order their display codes first
    // occur among the local side's units.
    int32_t next = 1;
    // The count is capped at MaxUnits before it is used to walk unit_table.
    const int32_t units = TheScenario ? std::min<int32_t>(TheScenario->unit_count, MaxUnits) : 0;
    for (int32_t u = 0; u < units; ++u) {
        const soldier* unit = unit_table[u];
        if (!unit || unit->side != localSide_) continue;
        for (int32_t s = 0; s < 5; ++s) {
            if (unit->weapon_in_slot(s) == -1) continue;
            const int32_t code = unit->weapon_display_code(s);
            // Units with display codes 7, 3 and 7 give images 1 and 2; the second 7 adds nothing.
            if (weaponIcons_->count(code)) continue;
            const QV_Util::String file(("Guns\\" + std::to_string(code) + ".bmp").c_str());
            // Every slot's weapon gadget gets the picture under the same number, so one map serves
            // all slots. These gadgets must therefore have been built before this loop.
            for (int32_t n = 0; n < SlotCount; ++n) slotGadgets_[SlotWeapon][n]->SetImage(next, file, 0);
            (*weaponIcons_)[code] = next++;
        }
    }
    for (int32_t n = 0; n < SlotCount; ++n) {
        int32_t x, y;
        SlotPoint(n, x, y);
        QV_UI::Gadget* ammo = NewGadget({x, y + 34, x + 14, y + 43});
        for (int i = 0; i < 5; ++i) ammo->SetImage(i + 1, kAmmoImages[i], 0);
        keep(SlotAmmo, n, ammo);
    }
}

// Walks the primary group's list and fills the slots from 0 without gaps, which lets
// RenderSlotTexts stop at the first empty one. The bars and pictures other than the insignia are
// set by RefreshSlots.
void InGamePanel::RefreshSoldierSlots() {
    int32_t filled = 0;
    full_group* group = TheSelection.GetPrimaryGroup();
    if (group) {
        int32_t steps = 0;
        // The step count covers skipped units too, so the walk ends after MaxUnits links even if
        // the list should run in a circle.
        for (soldier* unit = group->first_unit; unit && filled < SlotCount && steps < MaxUnits;
             unit = unit->next_in_group, ++steps) {
            // Vehicles and units of the other side are passed over without using up a slot.
            if (unit->is_vehicle_unit() || unit->side != localSide_) continue;
            slotUnits_[filled] = unit->index;
            if (QV_UI::Gadget* button = slotGadgets_[SlotButton][filled].Get()) {
                button->Enable();
                button->SetImageIndex(1);
            }
            ++filled;
        }
    }
    // Slots left over from a larger group are emptied and their buttons disabled. With no primary
    // group this clears all twelve.
    for (int32_t n = filled; n < SlotCount; ++n) {
        slotUnits_[n] = -1;
        if (QV_UI::Gadget* button = slotGadgets_[SlotButton][n].Get()) {
            button->Disable();
            button->SetImageIndex(0);
        }
    }
    // The category belongs to the group's type, so all its men take their insignia from one set.
    // Without a group it is -1, which gives no insignia.
    const int32_t armyCategory = group ? GroupTypeTable::GetArmyCategory(group->type_row) : -1;
    for (int32_t n = 0; n < SlotCount; ++n) {
        const soldier* unit = UnitAt(slotUnits_[n]);
        if (slotUnits_[n] == -1 || !unit) {
            slotNames_[n] = QV_Util::String();
            SetImage(slotGadgets_[SlotRank][n].Get(), 0);
            continue;
        }
        QV_Util::String name;
        unit->get_name(name);
        slotNames_[n] = name.ToUpper();
        SetImage(slotGadgets_[SlotRank][n].Get(), InsigniaImage(armyCategory, unit->facts.rank));
    }
    // The primary group may have changed, so the focus is set again along with the slots.
    UpdateFocusUnit();
}

void InGamePanel::UpdateFocusUnit() {
    full_group* group = TheSelection.GetPrimaryGroup();
    soldier* selected = TheSelection.GetSelectedSoldier();
    // If the group, the selected soldier or the controller is absent, the focus stays where it
    // was.
    if (!group || !selected || !TheInputController) return;
    // The group type's category tells a group with a vehicle; its unit is
    // the one the keys act on.
    TheInputController->SetFocusUnit(group->is_infantry() ? selected : group->first_unit);
}

void InGamePanel::RefreshSlots() {
    // Runs one kind of refresh over all slots. An empty slot passes null, which makes each refresh
    // show image 0. A slot whose index finds no unit is skipped and keeps its pictures.
    auto each = [&](auto refresh) {
        for (int32_t n = 0; n < SlotCount; ++n) {
            if (slotUnits_[n] == -1) {
                refresh(n, nullptr);
                continue;
            }
            if (const soldier* unit = UnitAt(slotUnits_[n])) refresh(n, unit);
        }
    };
    each([&](int32_t n, const soldier* u) { SetImage(slotGadgets_[SlotMorale][n].Get(), u ? MoraleImage(*u) : 0); });
    each([&](int32_t n, const soldier* u) {
        // Unlike morale, the health value is the image number itself: a value of 1 shows
        // kHealthImages[0].
        SetImage(slotGadgets_[SlotHealth][n].Get(), u && known_health(u->health) ? u->health : 0);
    });
    each([&](int32_t n, const soldier* u) {
        // The grenade slot's first two types are hand grenades.
        const bool grenades = u && (u->ammo[GrenadeSlot][0] > 0 || u->ammo[GrenadeSlot][1] > 0);
        SetImage(slotGadgets_[SlotGrenade][n].Get(), grenades ? 1 : 0);
        SetImage(slotGadgets_[SlotSmoke][n].Get(), u && u->ammo[GrenadeSlot][SmokeAmmo] > 0 ? 1 : 0);
        SetImage(slotGadgets_[SlotSpecial][n].Get(), u && u->has_ready_special_weapon() ? 1 : 0);
    });
    each([&](int32_t n, const soldier* u) {
        int32_t image = 0;
        if (u) {
            const int32_t code = u->weapon_display_code(u->current_weapon_slot());
            // A weapon whose code has no numbered picture gives -1, which is raised to 0 so that
            // the slot shows nothing.
            if (code != -1) image = std::max(WeaponImageOf(code), 0);
        }
        SetImage(slotGadgets_[SlotWeapon][n].Get(), image);
    });
    each([&](int32_t n, const soldier* u) {
        const int32_t t = u ? ShownAmmoType(*u) : -1;
        // Type 0 shows image 1 and type 4 image 5. A type above 4 has no picture and shows none.
        SetImage(slotGadgets_[SlotAmmo][n].Get(), t >= 0 && t <= 4 ? t + 1 : 0);
    });
}

// Draws all names in black and then all round counts in white, so the font's colour is set only
// twice.
void InGamePanel::RenderSlotTexts() {
    QV_Util::Font2* font = DefaultFont5;
    if (!font) return;
    QV_UI::SetFontColor(*font, 0, 0, 0, 255);
    for (int32_t n = 0; n < SlotCount && slotUnits_[n] != -1; ++n) {
        // A slot without a name is passed over, but the loop goes on to the next one.
        if (!UnitAt(slotUnits_[n]) || slotNames_[n].Empty()) continue;
        int32_t x, y;
        SlotPoint(n, x, y);
        QV_UI::DrawFontText(*font, slotNames_[n], float(x + 55), float(y + 4), 1.0f, kCentred);
    }
    QV_UI::SetFontColor(*font, 255, 255, 255, 255);
    for (int32_t n = 0; n < SlotCount && slotUnits_[n] != -1; ++n) {
        const soldier* unit = UnitAt(slotUnits_[n]);
        if (!unit) continue;
        int32_t x, y;
        SlotPoint(n, x, y);
        // The rounds are counted for the type that ShownAmmoType gives, the same one the
        // ammunition picture shows, so number and picture agree.
        const int32_t rounds = unit->rounds_left(unit->current_weapon_slot(), ShownAmmoType(*unit));
        // The number ends at x + 38, between the ammunition picture, which ends at x + 14, and the
        // special weapon's, which starts at x + 40. In slot 1 that is 699 + 38 = 737.
        QV_UI::DrawFontText(*font, QV_Util::String(std::to_string(rounds).c_str()), float(x + 38), float(y + 34), 1.0f,
                            kRight);
    }
}
