// The HUD panel's group monitors: one small monitor for each group of the
// local side, up to 20, on a 5 x 4 grid at the left of the strip.
#include <algorithm>
#include <string>

#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battleui/in_game_panel.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/orders.h"
#include "simulation/soldier.h"

namespace {

constexpr int32_t kOneBitAlpha = 8;
// The monitors are 83 by 31 and the steps 86 and 34, which leaves 3 between neighbours. Slots run
// along a row first: slot 7 is column 2, row 1, at (179, 663).
constexpr int32_t kColumnX[5] = {7, 93, 179, 265, 351};
constexpr int32_t kRowY[4] = {629, 663, 697, 731};
// The image tables are loaded one place up, entry i as image i + 1, so the numbers from
// OrderImage, StatusImage and LightImage start at 1 and 0 means no picture was set. Entries 2 and
// 5 here are the same file, so status images 3 and 6 look alike.
const char* const kStatusImages[6] = {"Gizmos\\status_light_g.bmp", "Gizmos\\status_light_y.bmp",
                                      "Gizmos\\status_light_b.bmp", "Gizmos\\status_light_r.bmp",
                                      "Gizmos\\status_light_w.bmp", "Gizmos\\status_light_b.bmp"};
const char* const kOrderImages[6] = {"Gizmos\\assault_icon.bmp", "Gizmos\\march_icon.bmp",
                                     "Gizmos\\caution_icon.bmp", "Gizmos\\defend_icon.bmp",
                                     "Gizmos\\fire_icon.bmp",    "Gizmos\\smoke_icon.bmp"};
const char* const kLightImages[4] = {"Gizmos\\green_ind.bmp", "Gizmos\\orange_ind.bmp", "Gizmos\\red_ind.bmp",
                                     "Gizmos\\black_ind.bmp"};

// The kind of the group's current order as the monitor shows it, read
// without changing the group (a display must not touch lock-step state).
int32_t ShownOrderKind(const full_group& group) {
    AIGroupOrder order;
    // With no order to peek at, -1 falls to the default of OrderImage and the icon goes to image
    // 0. An order that is there but not valid is shown as a defend order instead.
    if (!group.peek_current_order(order)) return -1;
    return order.valid ? order.kind : OrderDefend;
}

// Turns an order kind into an image number, one above its place in kOrderImages: kinds 7 and 8
// give 5, which is entry 4, the fire icon. Several kinds share a picture, so the number cannot be
// turned back into a kind.
int32_t OrderImage(int32_t kind) {
    switch (kind) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 3: case 4: case 5: return 4;
        case 6: return 6;
        case 7: case 8: return 5;
        default: return 0;
    }
}

int32_t StatusImage(const full_group& group) {
    // The first test also lets in a group whose initial strength is 0, which then shows its
    // morale. A group that had strength and has none left goes to the last line instead.
    if (group.strength == group.initial_strength || group.strength > 0) {
        switch (group.orders.morale.state) {
            case 0: return 1;
            case 1: return 2;
            case 2: return 4;
            case 4: return 5;
            default: return 3;
        }
    }
    return group.status == GroupSurrendered ? 5 : 6;
}

// A known health value is itself the image number, so 1 picks the green light. Any other value
// becomes 0, which keeps the index within the images that were set.
int32_t LightImage(int32_t health) { return known_health(health) ? health : 0; }

}  // namespace

int32_t InGamePanel::GroupOfMonitor(int32_t monitor) const {
    return monitor >= 0 && monitor < MonitorCount ? monitorGroups_[monitor] : -1;
}

int32_t InGamePanel::MonitorOfGroup(int32_t group) const {
    // Unused slots hold -1, so without this test a search for group -1 would find the first empty
    // monitor.
    if (group < 0) return -1;
    for (int32_t n = 0; n < MonitorCount; ++n)
        if (monitorGroups_[n] == group) return n;
    return -1;
}

QV_UI::Gadget* InGamePanel::MonitorGadget(int kind, int32_t monitor) const {
    if (kind < 0 || kind > MonitorSelector || monitor < 0 || monitor >= MonitorCount) return nullptr;
    return monitorGadgets_[kind][monitor].Get();
}

QV_UI::Gadget* InGamePanel::SoldierLight(int32_t monitor, int32_t light) const {
    if (monitor < 0 || monitor >= MonitorCount || light < 0 || light >= LightsPerMonitor) return nullptr;
    // The lights of all monitors lie in one flat array, LightsPerMonitor to each monitor; building
    // and refreshing use the same formula, so the three have to change together.
    return soldierLights_[monitor * LightsPerMonitor + light].Get();
}

void InGamePanel::ClearGroupMonitors() {
    for (int32_t n = 0; n < MonitorCount; ++n) {
        monitorGroups_[n] = -1;
        for (auto& kind : monitorGadgets_) kind[n].Release();
    }
    for (QV_UI::GadgetRef& light : soldierLights_) light.Release();
}

void InGamePanel::BuildGroupMonitors() {
    // Emptied before the early return, so without a scenario no slot keeps a group from an earlier
    // build.
    for (int32_t& g : monitorGroups_) g = -1;
    if (!TheScenario || TheScenario->group_count <= 0) return;
    int32_t shown = 0;
    const int32_t count = std::min<int32_t>(TheScenario->group_count, MaxGroups);
    // Slots fill from the front in table order without gaps, which lets the later loops stop at
    // the first -1. Groups of the local side beyond MonitorCount get no monitor.
    for (int32_t g = 0; g < count && shown < MonitorCount; ++g)
        if (group_table[g] && group_table[g]->side == localSide_) monitorGroups_[shown++] = g;

    // Each pass appends its gadgets, so a later pass draws over an earlier one.
    auto pass = [&](auto build) {
        for (int32_t n = 0; n < MonitorCount && monitorGroups_[n] != -1; ++n)
            build(n, kColumnX[n % 5], kRowY[n / 5], GroupAt(monitorGroups_[n]));
    };
    // Records the gadget so the refresh methods can find it, and adds it to the panel, which sets
    // its place in the drawing order.
    auto keep = [&](int kind, int32_t n, QV_UI::Gadget* g) {
        monitorGadgets_[kind][n] = g;
        AddGadget(g);
    };
    pass([&](int32_t n, int32_t x, int32_t y, full_group*) {
        QV_UI::Gadget* frame = NewGadget({x, y, x + 83, y + 31});
        frame->SetImage(0, "InGame\\Group_Monitor.bmp", 0);
        // The frame starts hidden and is shown by the next pass only when the group gets an icon,
        // so a slot without a usable group shows no empty frame.
        frame->Disable();
        frame->Hide();
        keep(MonitorFrame, n, frame);
    });
    pass([&](int32_t n, int32_t x, int32_t y, full_group* group) {
        // The type row picks the icon number and the side picks the folder, so a group with a
        // negative row or a side other than 0 and 1 gets no icon.
        if (!group || group->type_row < 0 || (group->side != 0 && group->side != 1)) return;
        QV_UI::Gadget* icon = NewGadget({x, y, x + 38, y + 31});
        const std::string file = std::string(group->side == 0 ? "USGroupIcons\\" : "GEGroupIcons\\") +
                                 std::to_string(GroupTypeTable::GetIconNumber(group->type_row)) + ".bmp";
        icon->SetImage(0, QV_Util::String(file.c_str()), 0);
        keep(MonitorIcon, n, icon);
        if (QV_UI::Gadget* frame = monitorGadgets_[MonitorFrame][n].Get()) {
            frame->Enable();
            frame->Show();
        }
    });
    pass([&](int32_t n, int32_t x, int32_t y, full_group* group) {
        if (!group) return;
        const int32_t lights = std::clamp<int32_t>(group->strength_count, 0, LightsPerMonitor);
        for (int32_t k = 0; k < lights; ++k) {
            // Six lights to a row, 7 apart across and 6 down: light 8 is column 2, row 1, at x +
            // 54, y + 6.
            const int32_t lx = x + 40 + 7 * (k % 6), ly = y + 6 * (k / 6);
            QV_UI::Gadget* light = NewGadget({lx, ly, lx + 6, ly + 6});
            for (int i = 0; i < 4; ++i) light->SetImage(i + 1, kLightImages[i], 0);
            // Image 0 was never set, so the light stays without a picture until RefreshMonitors
            // gives it one; the order, status and warning gadgets start the same way.
            light->SetImageIndex(0);
            soldierLights_[n * LightsPerMonitor + k] = light;
            AddGadget(light);
        }
    });
    pass([&](int32_t n, int32_t x, int32_t y, full_group*) {
        QV_UI::Gadget* order = NewGadget({x + 61, y + 22, x + 83, y + 31});
        for (int i = 0; i < 6; ++i) order->SetImage(i + 1, kOrderImages[i], 0);
        order->SetImageIndex(0);
        keep(MonitorOrder, n, order);
    });
    pass([&](int32_t n, int32_t x, int32_t y, full_group*) {
        QV_UI::Gadget* status = NewGadget({x + 38, y + 12, x + 83, y + 22});
        for (int i = 0; i < 6; ++i) status->SetImage(i + 1, kStatusImages[i], 0);
        status->SetImageIndex(0);
        keep(MonitorStatus, n, status);
    });
    pass([&](int32_t n, int32_t x, int32_t y, full_group* group) {
        if (!group) return;
        QV_UI::Gadget* warning = NewGadget({x + 38, y + 22, x + 60, y + 31});
        warning->SetImage(1, "Gizmos\\Warning_1.bmp", 0);
        warning->SetImageIndex(0);
        keep(MonitorWarning, n, warning);
    });
    // The selector covers the same rectangle as the icon, so this pass has to come after the
    // icon's to be drawn on top. It stays hidden until RefreshSelectors shows it.
    pass([&](int32_t n, int32_t x, int32_t y, full_group*) {
        QV_UI::Gadget* selector = NewGadget({x, y, x + 38, y + 31});
        selector->SetImage(0, "InGame\\Selector.bmp", kOneBitAlpha);
        selector->Disable();
        selector->Hide();
        keep(MonitorSelector, n, selector);
    });
}

void InGamePanel::RefreshMonitors() {
    // Order icons, status lights, warning icons and soldier lights, each over
    // the monitors up to the first without a group; a group gone from the
    // table keeps its gadgets as they are.
    auto each = [&](auto refresh) {
        for (int32_t n = 0; n < MonitorCount && monitorGroups_[n] != -1; ++n)
            if (full_group* group = GroupAt(monitorGroups_[n])) refresh(n, *group);
    };
    each([&](int32_t n, full_group& group) {
        if (QV_UI::Gadget* g = monitorGadgets_[MonitorOrder][n].Get()) g->SetImageIndex(OrderImage(ShownOrderKind(group)));
    });
    each([&](int32_t n, full_group& group) {
        if (QV_UI::Gadget* g = monitorGadgets_[MonitorStatus][n].Get()) g->SetImageIndex(StatusImage(group));
    });
    each([&](int32_t n, full_group& group) {
        if (QV_UI::Gadget* g = monitorGadgets_[MonitorWarning][n].Get())
            g->SetImageIndex(group.engaged && blinkPhase_ ? 1 : 0);
    });
    each([&](int32_t n, full_group& group) {
        int32_t j = 0, steps = 0;
        // j counts the lights used and steps the units visited. The bound on steps ends the walk
        // even if the links of the list form a ring.
        for (soldier* unit = group.first_unit; unit && j < LightsPerMonitor && steps < MaxUnits;
             unit = unit->next_in_group, ++steps) {
            // Vehicles and units of the other side are passed over without using up a light, so
            // the soldiers' lights stay packed from the first one.
            if (unit->is_vehicle_unit() || unit->side != localSide_) continue;
            if (QV_UI::Gadget* light = soldierLights_[n * LightsPerMonitor + j].Get())
                light->SetImageIndex(LightImage(unit->health));
            ++j;
        }
    });
}

void InGamePanel::RefreshSelectors() {
    for (int32_t n = 0; n < MonitorCount; ++n) {
        QV_UI::Gadget* selector = monitorGadgets_[MonitorSelector][n].Get();
        // The build fills the slots from the front and gives each a selector, so the first missing
        // one ends the list.
        if (!selector) break;
        selector->Hide();
    }
    // Runs after every selector has been hidden, so a group that has left the selection loses its
    // mark.
    for (int32_t i = 0; i < TheSelection.GetCount(); ++i) {
        const int32_t n = MonitorOfGroup(TheSelection.GetAt(i));
        // A selected group may have no monitor, for instance one beyond the last slot, and is then
        // skipped.
        if (n < 0) continue;
        if (QV_UI::Gadget* selector = monitorGadgets_[MonitorSelector][n].Get()) selector->Show();
    }
}
