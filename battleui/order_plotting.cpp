// The order plotting controller: previews, picks, builders and the batch.
#include "battleui/order_plotting.h"

#include <cmath>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/buildings.h"
#include "battleui/in_game_panel.h"
#include "battleui/overlay_map_screen.h"
#include "environment/clump.h"
#include "environment/collideable.h"
#include "environment/environment.h"
#include "environment/terrain_element_grid.h"
#include "network/net_manager.h"
#include "presentation/unit_focus.h"
#include "presentation/unit_models.h"
#include "services/debug_switches.h"
#include "services/direct_input.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "ui/current_screen.h"
#include "view/camera.h"
#include "view/input_controller.h"

OrderPlottingController* TheOrderPlottingController = nullptr;

namespace {

// Marker type codes by order kind 1-12.
constexpr int32_t kPreviewTypes[13] = {-1, 0, 1, 2, 4, 5, 6, 7, 8, 3, 9, 9, 9};

// Group event types of a batch's first order.
constexpr int32_t kFirstMoveReply = 24;  // 24-27 by pace 0-3
constexpr int32_t kDefendReply = 28;
constexpr int32_t kAttackReply = 29;
constexpr int32_t kSmokeReply = 30;
constexpr int32_t kFirstSupportEvent = 5;  // 5-7 by support kind 0-2
constexpr int kOutsideTerritoryString = 265;  // after the group's name

constexpr int32_t kGroupControlLevel = 2;

// The range tests here and below rely on the order of PlotKind: moves are 1-3, ground orders 1-9
// and support calls 10-12. A kind inserted or moved in the enum changes what they accept, and
// kPreviewTypes has to follow.
bool IsMoveKind(int32_t kind) { return kind >= PlotAssault && kind <= PlotCaution; }
bool IsGroundKind(int32_t kind) { return kind >= PlotAssault && kind <= PlotDeploy; }
bool IsSupportKind(int32_t kind) { return kind >= PlotArtillery && kind <= PlotNaval; }

// Without a scenario the level is -1, which never equals the group level, so the plot step and the
// builders do nothing.
int32_t ControlLevel() { return TheScenario ? TheScenario->cycle_level : -1; }

bool ButtonDown(int button) { return TheDirectInput && TheDirectInput->IsMouseButtonDown(button); }

// The button went down since the last poll: a click gives one order
// however many passes it is held, and one pressed and let go between two
// polls still counts.
bool ButtonPressed(int button) { return TheDirectInput && TheDirectInput->CountMouseClicks(button) > 0; }

bool ShiftDown() { return TheDirectInput && TheDirectInput->ShiftHeld(); }

void CursorPosition(int& x, int& y) {
    x = TheDirectInput ? TheDirectInput->cursorX : 0;
    y = TheDirectInput ? TheDirectInput->cursorY : 0;
}

// The model the unit shows now, null while it has none.
ClumpWrapperClass* CurrentModel(const soldier& unit) {
    // The slot is checked against 0-2 before it indexes the instances; a unit without a model may
    // carry any slot value.
    if (!unit.has_model || unit.model_slot < 0 || unit.model_slot > 2) return nullptr;
    return static_cast<ClumpWrapperClass*>(unit.model_instances[unit.model_slot]);
}


// The hit of the last query nearest the point; the first of equal ones.
const HitRecord* ChosenHit(const Vec3& from) {
    const HitRecord* best = nullptr;
    float bestDistance = 0;
    for (int i = 0; i < HitList.count; ++i) {
        const float d = PickHitDistance(HitList.records[i], from);
        // The strict comparison keeps the earlier record when two lie equally far away. The first
        // record is taken whatever its distance, so the 0 that bestDistance starts with is never
        // compared.
        if (!best || d < bestDistance) best = &HitList.records[i], bestDistance = d;
    }
    return best;
}

// A new order is queued; during deployment a copy for the deployment phase
// follows it, unless it is of that phase already.
template <class OrderClass>
void QueueWithDeploymentCopy(OrderPlottingController& controller, OrderClass* order) {
    // The local reference keeps the order alive while its phase is read and it is copied below. It
    // goes at the return and leaves the queue's own.
    QV_Util::Ref<OrderClass> held(order);
    controller.QueueOrder(order);
    if (!TheNetManager || TheNetManager->GetPhase() != QV_Net::PhaseLoading) return;
    if (order->GetPhase() == QV_Net::PhaseLoading) return;
    QV_Util::Ref<OrderClass> copy(new OrderClass(*order));
    copy->SetPhase(QV_Net::PhaseLoading);
    controller.QueueOrder(copy.Get());
}

}  // namespace

OrderPlottingController::OrderPlottingController() = default;

OrderPlottingController::~OrderPlottingController() {
    previewCount_ = 0;
    kind_ = PlotNone;
    queue_.clear();
    for (QV_Util::Ref<Marker>& preview : previews_) preview.Release();
}

// The kind is set before the preview is added because the first leg's start depends on it:
// UpdatePreviewOrigin treats a fire order differently. Legs already drawn are not cleared here. If
// the chain is full, AddPreview cancels the plot and the kind is PlotNone again on return.
void OrderPlottingController::BeginPlot(int32_t kind, soldier* unit) {
    if (TheInputController) TheInputController->CancelDragBox();
    if (unit) orderedUnit_ = unit;
    kind_ = kind;
    AddPreview(kind);
}

void OrderPlottingController::ChangeKind(int32_t kind) {
    if (previewCount_ > 0) {
        // The last marker is given back to the factory while the reference still holds it, then
        // its slot is freed for the new kind. The replacement starts where the removed leg
        // started, at the end of the leg before it or at the group, and the freed slot means the
        // limit of 40 cannot be hit here.
        QV_Util::Ref<Marker>& last = previews_[--previewCount_];
        MarkerFactory::ReleaseMarker(last.Get());
        last.Release();
    }
    kind_ = kind;
    AddPreview(kind);
}

void OrderPlottingController::CancelPlot() {
    // The camera's focus is undone for the three move kinds only, and this must read kind_ before
    // it is reset below.
    if (IsMoveKind(kind_)) {
        if (ClumpWrapperClass* model = orderedUnit_ ? CurrentModel(*orderedUnit_) : nullptr)
            CameraClass::RemoveFocus(model);
        CameraClass::SetFollowFoci(false);
    }
    for (int32_t i = 0; i < previewCount_; ++i) {
        MarkerFactory::ReleaseMarker(previews_[i].Get());
        previews_[i].Release();
    }
    previewCount_ = 0;
    kind_ = PlotNone;
    // With this cleared, a later IssueOrder builds nothing from the old target until a pick finds
    // ground again, apart from a fire order at a group.
    targetOnGround_ = false;
}

void OrderPlottingController::CancelAll() {
    InGamePanel::HideDistance();
    CancelPlot();
    if (!queue_.empty()) DropQueuedOrders();
}

bool OrderPlottingController::AddPreview(int32_t kind) {
    if (previewCount_ >= MaxPreviews) {
        CancelPlot();
        return false;
    }
    if (kind < PlotAssault || kind > PlotNaval) return false;
    // Ground orders start at a unit, so the focused unit stands in when none was named. Support
    // calls need no starting unit and leave the field alone.
    if (IsGroundKind(kind) && !orderedUnit_) orderedUnit_ = FocusedUnit;
    // The kind was checked to be 1-12 above, so it is a valid index. The table is not in step with
    // the kinds: deploy (9) draws type 3, and the three support kinds share type 9.
    Marker* marker = MarkerFactory::CreateMarker(kPreviewTypes[kind]);
    if (!marker) return false;
    previews_[previewCount_++] = marker;
    // The count already includes the new marker. The first leg starts at the unit or group, and a
    // later one at the target of the leg before it, which sits at count - 2.
    if (previewCount_ == 1) UpdatePreviewOrigin();
    else marker->SetPosition(previews_[previewCount_ - 2]->GetTarget());
    // A leg added while the cursor is off the ground must stay hidden like the rest of the chain
    // until ShowPreviews runs.
    if (previewsHidden_) marker->Hide();
    return true;
}

void OrderPlottingController::UpdatePreviewOrigin() {
    if (!orderedUnit_ || previewCount_ == 0) return;
    Marker& first = *previews_[0];
    const soldier& unit = *orderedUnit_;
    // Only a unit on foot fires from its own place; a vehicle or a passenger falls through to the
    // group's centre. The return stands outside the model test, so a unit without a model leaves
    // the marker where it was instead of jumping to the centre.
    if (kind_ == PlotFire && unit.vehicle_kind == 0 && !unit.aboard_vehicle) {
        if (const ClumpWrapperClass* model = CurrentModel(unit)) first.SetPosition(model->GetPosition());
        return;
    }
    const full_group* group = group_at(unit.group);
    if (!group) return;
    // The centre as the group's own update would compute it, kept out of
    // the group: its stored centre is lock-step state, and only this
    // machine draws the preview.
    Vec3 centre = group->centre;
    bool validTeams = false;
    group->centre_now(centre, validTeams);
    first.SetPosition(centre);
}

void OrderPlottingController::HidePreviews() {
    previewsHidden_ = true;
    for (int32_t i = 0; i < previewCount_; ++i) previews_[i]->Hide();
}

void OrderPlottingController::ShowPreviews() {
    previewsHidden_ = false;
    for (int32_t i = 0; i < previewCount_; ++i) previews_[i]->Show();
}

Marker* OrderPlottingController::GetPreview(int32_t index) const {
    return index >= 0 && index < previewCount_ ? previews_[index].Get() : nullptr;
}

QV_Net::Order* OrderPlottingController::GetQueued(int32_t index) const {
    return index >= 0 && index < GetQueuedCount() ? queue_[size_t(index)].Get() : nullptr;
}

// The steps run in a fixed order: cursor reading, plot step, flush. As the flush comes last, an
// order clicked without Shift is queued, announced and handed on within the same pass.
bool OrderPlottingController::Update(int32_t argument) {
    int x = 0, y = 0;
    CursorPosition(x, y);
    if (!OverlayMapShown() && FrameRateDisplay) ReadCursorCell(x, y);

    bool used = false;
    if (IsPlotting() && ControlLevel() == kGroupControlLevel) {
        UpdatePreviewOrigin();
        // The button is tested both as held and as pressed since the last poll, so a quick click
        // released between two passes still cancels. This branch comes before the left button, so
        // cancelling wins when both are down, and the emptied queue leaves the flush below nothing
        // to send.
        if (ButtonDown(1) || ButtonPressed(1)) {
            CancelAll();
            used = true;
        } else if (ButtonPressed(0)) {
            // The order goes where the button went down, not where the
            // cursor was a pass before.
            Vec3 picked;
            targetOnGround_ = PickGroundPoint(picked, x, y);
            if (targetOnGround_) target_ = picked;
            IssueOrder();
            used = true;
        } else if (ButtonDown(0)) {
            used = true;  // the click's own button, still held
        }
        // The issue may have ended the plot or begun a new leg.
        if (kind_ >= PlotAssault && kind_ <= PlotNaval) {
            // The pick is repeated after a click because IssueOrder may have added a new leg, and
            // that leg needs its end under the cursor in this pass too.
            Vec3 picked;
            targetOnGround_ = PickGroundPoint(picked, x, y);
            if (targetOnGround_) {
                target_ = picked;
                if (previewCount_ > 0) {
                    // Only the last leg follows the cursor; the earlier ones keep the points where
                    // they were clicked.
                    Marker& last = *previews_[previewCount_ - 1];
                    last.SetTarget(target_);
                    last.Rebuild(argument);
                    if (IsGroundKind(kind_) && CurrentScreenId == InBattleScreenId) {
                        // The distance shown is the straight length of the last leg, not of the
                        // whole chain: with waypoints placed, it counts from the latest one.
                        InGamePanel::ShowDistance(Length(last.GetTarget() - last.GetPosition()));
                        PickBuildingAtPoint(target_);
                    }
                }
                if (previewsHidden_) ShowPreviews();
            } else if (!previewsHidden_) {
                HidePreviews();
            }
        }
    }

    shiftHeld_ = ShiftDown();
    if (!shiftHeld_ && !queue_.empty()) {
        // The announcement reads the front of the queue, so it must come before the flush empties
        // it. CancelPlot removes the leg that was waiting for a next waypoint and leaves the queue
        // alone.
        AnnounceBatch();
        InGamePanel::HideDistance();
        CancelPlot();
        FlushOrders();
    }
    return used;
}

void OrderPlottingController::ReadCursorCell(int x, int y) {
    Vec3 point;
    // A miss keeps the previous reading. Once ground is hit, the height is updated and the element
    // and building are reset, so a point off the grid reads -1 and 0.
    if (!PickGroundPointInWorld(point, x, y)) return;
    cursor_height = point.y;
    cursor_element = -1;
    cursor_building_id = 0;
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    const TerrainElementGrid* grid = objects.terrainElementGrid;
    if (!grid) return;
    // The factor 0.4 makes a cell 2.5 world units wide: 11 units from the origin gives 4.4, cell
    // 4. Rounding down instead of towards zero matters before the origin, where -1 unit gives -0.4
    // and then -1, which the range check refuses; truncation would give cell 0.
    const float i = std::floor((point.x - grid->OriginX()) * 0.4f);
    const float j = std::floor((point.z - grid->OriginZ()) * 0.4f);
    // The range is checked on the floats, before the casts, so a far-off value is never converted
    // to int. Written as a negation, the test also turns away a value that is not a number.
    if (!(i >= 0 && i < float(grid->Columns()) && j >= 0 && j < float(grid->Rows()))) return;
    if (const TerrainCell* cell = grid->GetCell(int(i), int(j))) {
        cursor_element = cell->element;
        cursor_building_id = cell->building;
    }
}

bool OrderPlottingController::IssueOrder() {
    // A click off the ground (the sky, past the map's edge) names no point:
    // it would otherwise send the order to a stale or zero target. Only a
    // fire order at a group needs none.
    if (!targetOnGround_) {
        int x = 0, y = 0;
        CursorPosition(x, y);
        if (kind_ != PlotFire || !PickGroupUnderCursor(x, y)) return false;
    }
    switch (kind_) {
    case PlotAssault:
    case PlotMarch:
    case PlotCaution:
        return IssueMove();
    case PlotFire: {
        int x = 0, y = 0;
        CursorPosition(x, y);
        // A group under the cursor takes precedence over the ground behind it. It is passed on as
        // an index, so the order names the group and not the place where it stood.
        if (const full_group* group = PickGroupUnderCursor(x, y)) return IssueAttackGroup(group->index);
        return IssueAttackLocation();
    }
    case PlotDefend:
    case PlotAmbush:
    case PlotHide:
        return IssueDefend();
    case PlotSmoke:
        // Smoke is aimed at the ground even when a group is under the cursor; kind_ tells the
        // builder to set the smoke mode.
        return IssueAttackLocation();
    case PlotDeploy:
        // Outside own territory the click orders nothing and the plot goes
        // on; the player is told why, or the click seems lost.
        if (QAI::CMapManager::IsInOwnTerritory(target_.x, target_.y, target_.z)) return IssueMove();
        TellOutsideTerritory();
        return false;
    case PlotArtillery:
    case PlotAir:
    case PlotNaval:
        return IssueSupport();
    default:
        return false;
    }
}

// Only battle-phase orders other than support calls count. A deployment copy is of the loading
// phase, so an order queued together with its copy adds at most one.
bool OrderPlottingController::BatchIsFull() const {
    int32_t listed = 0;
    for (const QV_Util::Ref<QV_Net::Order>& held : queue_)
        listed += held->GetPhase() == QV_Net::PhaseBattle && held->GetOrderKind() != order_kind::support;
    return listed >= AIGroupOrderList::MaxSlots;
}

bool OrderPlottingController::IssueMove() {
    if (ControlLevel() != kGroupControlLevel) return false;
    if (kind_ != PlotDeploy && BatchIsFull()) return false;
    // AnnounceBatch adds the pace of a batch's first move to 24 to choose the reply, so a march
    // (pace 1) is answered with event 25. Changing these numbers changes the replies as well.
    int32_t pace;
    switch (kind_) {
    case PlotAssault: pace = 0; break;
    case PlotMarch: pace = 1; break;
    case PlotCaution: pace = 2; break;
    case PlotDeploy: pace = QV_Net::OrderMove::kDeploy; break;
    default: return false;
    }
    const int player = QAI::CPlayerManager::GetLocalPlayerIndex();
    QueueWithDeploymentCopy(*this, new QV_Net::OrderMove(player, TheSelection, pace, 0, target_));
    EndIssue(true);
    return true;
}

bool OrderPlottingController::IssueDefend() {
    if (ControlLevel() != kGroupControlLevel) return false;
    if (BatchIsFull()) return false;
    // The stance is taken from kind_ before EndIssue, which resets it. Any kind other than ambush
    // or hide gives the plain defence, 0.
    const int32_t stance = kind_ == PlotAmbush ? 1 : kind_ == PlotHide ? 2 : 0;
    const int player = QAI::CPlayerManager::GetLocalPlayerIndex();
    QueueWithDeploymentCopy(*this, new QV_Net::OrderDefend(player, TheSelection, stance, 0, target_));
    EndIssue(false);
    return true;
}

bool OrderPlottingController::IssueAttackLocation() {
    if (ControlLevel() != kGroupControlLevel) return false;
    if (BatchIsFull()) return false;
    if (kind_ != PlotFire && kind_ != PlotSmoke) return false;
    // The mode also picks the reply in AnnounceBatch: 0 gives the attack reply, 1 the smoke reply.
    const int32_t mode = kind_ == PlotSmoke ? 1 : 0;
    const int player = QAI::CPlayerManager::GetLocalPlayerIndex();
    QueueWithDeploymentCopy(*this, new QV_Net::OrderAttackLocation(player, TheSelection, mode, 0, target_));
    EndIssue(false);
    return true;
}

// This builder does not read target_, which is why IssueOrder can allow it when the pick found no
// ground.
bool OrderPlottingController::IssueAttackGroup(int32_t targetGroup) {
    if (ControlLevel() != kGroupControlLevel) return false;
    if (BatchIsFull()) return false;
    if (kind_ != PlotFire && kind_ != PlotSmoke) return false;
    const int32_t mode = kind_ == PlotSmoke ? 1 : 0;
    const int player = QAI::CPlayerManager::GetLocalPlayerIndex();
    QueueWithDeploymentCopy(*this, new QV_Net::OrderAttackGroup(player, TheSelection, mode, 0, targetGroup));
    EndIssue(false);
    return true;
}

// A support call belongs to the player and not to a group, so it carries no selection and is not
// held to the batch limit.
bool OrderPlottingController::IssueSupport() {
    if (ControlLevel() != kGroupControlLevel) return false;
    if (!IsSupportKind(kind_)) return false;
    const int player = QAI::CPlayerManager::GetLocalPlayerIndex();
    // The support kind counts from artillery: naval is 12 - 10 = 2, which AnnounceBatch turns into
    // event 5 + 2 = 7.
    QueueWithDeploymentCopy(*this, new QV_Net::OrderSupport(player, kind_ - PlotArtillery, 0, target_));
    EndIssue(false);
    return true;
}

void OrderPlottingController::EndIssue(bool move) {
    // Shift is read afresh here, as it may have changed since the last pass. A defend or attack
    // given with Shift held ends the plot, but its order still waits in the queue until Shift is
    // released.
    shiftHeld_ = move && ShiftDown();
    if (shiftHeld_) {
        // The new leg starts at the target of the one just ordered and keeps the kind. At the
        // limit of 40, AddPreview ends the plot itself; the orders already queued stay.
        AddPreview(kind_);
        return;
    }
    InGamePanel::HideDistance();
    CancelPlot();
}

void OrderPlottingController::QueueOrder(QV_Net::Order* order) {
    // Null is dropped here, so AnnounceBatch and FlushOrders can dereference each entry without a
    // check.
    if (order) queue_.emplace_back(order);
}

void OrderPlottingController::DropQueuedOrders() { queue_.clear(); }

void OrderPlottingController::TellOutsideTerritory() {
    if (!TheScenario) return;
    const int32_t group = TheSelection.GetPrimaryIndex();
    const full_group* g = group_at(group);
    if (!g) return;
    // The text is loaded on the first refused click and kept for the later ones.
    static const QV_Util::String text = QV_Util::String::LoadResource(kOutsideTerritoryString);
    // No length is passed along with this buffer, so a type name must fit in 28 characters with
    // its terminator.
    char name[28];
    g->get_type_name(name);
    TheScenario->messages.queue_message(QV_Util::String(name) + text, group, 1);
}

bool OrderPlottingController::AnnounceBatch() {
    if (queue_.empty() || !TheScenario) return false;
    const QV_Net::Order& first = *queue_.front();
    battle_message_log& log = TheScenario->messages;
    // The group's reply for the order's kind and mode, or a support call.
    const int32_t mode = first.GetMode();
    // The -1 stands for no reply. It remains when the mode or order kind has none, and the last
    // line then posts nothing.
    int32_t type = -1;
    bool support_call = false;
    switch (first.GetOrderKind()) {
        case order_kind::move:
            if (mode >= 0 && mode <= DeployPace) type = kFirstMoveReply + mode;
            break;
        case order_kind::defend: type = kDefendReply; break;
        case order_kind::attack_group:
        case order_kind::attack_location:
            if (mode == 0) type = kAttackReply;
            else if (mode == 1) type = kSmokeReply;
            break;
        case order_kind::support: support_call = true; break;
    }
    // A support call has no group to answer for it, so it is announced for the side of the player
    // who gave it.
    if (support_call) {
        if (mode < 0 || mode > 2) return false;
        const int side = QAI::CPlayerManager::GetPlayerSide(first.GetPlayer());
        return log.announce_battle_event(kFirstSupportEvent + mode, side);
    }
    const int32_t group = first.GetSelection().GetPrimaryIndex();
    if (group < 0 || group >= TheScenario->group_count) return false;
    return type >= 0 && log.announce_group_event(type, group);
}

// Each order is stamped before it is enqueued, because the manager records it as it is handed
// over. The queue's sequence is kept, so waypoints arrive in the order they were clicked.
void OrderPlottingController::FlushOrders() {
    bool firstOfLoading = true, firstOfBattle = true;
    for (QV_Util::Ref<QV_Net::Order>& held : queue_) {
        QV_Net::Order& order = *held;
        const int32_t phase = order.GetPhase();
        const bool current = TheNetManager && phase == TheNetManager->GetPhase();
        // An order for the phase now running takes the next frame's turn, and one for another
        // phase takes turn 1. During deployment the loading copy thus gets the next frame's turn,
        // while its battle original gets 1.
        order.SetTurn(current ? TheNetManager->GetNextFrameTurn() : 1);
        // The first order of a phase replaces the groups' orders, the rest
        // are waypoints behind it.
        if (phase == QV_Net::PhaseLoading) {
            // The two phases keep separate flags because their orders are interleaved in the
            // queue. Two moves with copies, queued as battle, loading, battle, loading, get the
            // append values 0, 0, 1, 1.
            order.SetAppend(firstOfLoading ? 0 : 1);
            firstOfLoading = false;
        } else if (phase == QV_Net::PhaseBattle) {
            order.SetAppend(firstOfBattle ? 0 : 1);
            firstOfBattle = false;
        }
        if (TheNetManager) TheNetManager->EnqueueAndRecord(&order);
    }
    // This releases the queue's references. Without a net manager the orders end here, stamped but
    // not enqueued.
    queue_.clear();
}

bool PickGroundPoint(Vec3& point, int x, int y) {
    return OverlayMapShown() ? PickGroundPointOnOverlay(point, x, y) : PickGroundPointInWorld(point, x, y);
}

bool PickGroundPointOnOverlay(Vec3& point, int x, int y) {
    if (!OverlayMapScreen::IsOverMap(x, y)) return false;
    // The screen's y travels in z, and ScreenToWorld converts the point in place.
    point = {float(x), 0.0f, float(y)};
    OverlayMapScreen::ScreenToWorld(point);
    return true;
}

bool PickGroundPointInWorld(Vec3& point, int x, int y) {
    Vec3 start, end;
    // FindHits leaves its results in the shared HitList, which ChosenHit reads. Another query
    // between the two calls would replace them.
    if (!MakePickRay(x, y, start, end) || !Collideable::FindHits(start, end, CollideLand)) return false;
    const HitRecord* hit = ChosenHit(start);
    if (!hit) return false;
    point = {hit->x, hit->y, hit->z};
    return true;
}

full_group* PickGroupUnderCursor(int x, int y) {
    return OverlayMapShown() ? OverlayMapScreen::PickEnemyGroup(x, y) : PickGroupInWorld(x, y);
}

full_group* PickGroupInWorld(int x, int y) {
    Vec3 start, end;
    if (!MakePickRay(x, y, start, end)) return nullptr;
    BuildUnitModels();
    if (!Collideable::FindHits(start, end, CollideClump)) return nullptr;
    const HitRecord* hit = ChosenHit(start);
    // Only the nearest clump is looked at. If it is no unit's model the result is null, even when
    // a figure stands behind it.
    const soldier* unit = hit ? UnitOfPickHit(*hit) : nullptr;
    return unit ? group_at(unit->group) : nullptr;
}

bool MakePickRay(int x, int y, Vec3& start, Vec3& end) {
    Vec3 direction;
    // A hook, when set, replaces the camera's ray altogether, and its false return fails the pick
    // just as the camera's does.
    const auto& hook = TheInputHooks.pickRay;
    if (!(hook ? hook(x, y, start, direction) : CameraPickRay(x, y, start, direction))) return false;
    // The direction carries the full length of the line. Normalising it would cut the reach to one
    // unit from the start.
    end = start + direction;
    return true;
}

float PickHitDistance(const HitRecord& hit, const Vec3& from) { return Length(Vec3{hit.x, hit.y, hit.z} - from); }

soldier* UnitOfPickHit(const HitRecord& hit) {
    if (!hit.owner || hit.owner->kind != CollideClump || !TheScenario) return nullptr;
    for (soldier* unit = TheScenario->first_unit; unit; unit = unit->next_in_battle) {
        // Only the model a unit shows now is compared, so a hit on an instance in one of its other
        // slots matches no unit.
        ClumpWrapperClass* model = CurrentModel(*unit);
        // The match is by object identity. The hit stores its owner as a Collideable, so the model
        // is converted to that base before the pointers are compared.
        if (model && static_cast<Collideable*>(model) == hit.owner) return unit;
    }
    return nullptr;
}
