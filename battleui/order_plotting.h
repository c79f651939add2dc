#pragma once
// The order plotting controller: turns the order kind the player chose and
// a click on the battlefield into order events. While the mouse moves it
// keeps a chain of preview markers from the ordered group to the ground
// under the cursor; the left button issues the order for the local player
// with a copy of the selection. Orders wait in its queue while Shift is
// held, so that several (for moves: waypoints) form one batch; the first
// pass with Shift up announces the batch, stamps each order's turn and
// append flag and hands it to the net manager and its replay log.
//
// Interface code of this machine alone: it reads the battle, and changes
// it only through the events it enqueues. The in-battle screen and the
// overlay map call Update once per input pass.
#include <cstdint>
#include <deque>

#include "core/counted_ref.h"
#include "environment/geometry.h"
#include "network/order_events.h"
#include "presentation/markers.h"

class full_group;
class soldier;
struct HitRecord;

// Order kinds; the keys, menu buttons and HUD buttons that choose them are
// their callers'.
enum PlotKind : int32_t {
    PlotNone = 0,
    PlotAssault = 1,
    PlotMarch = 2,
    PlotCaution = 3,
    PlotFire = 4,
    PlotDefend = 5,
    PlotAmbush = 6,
    PlotHide = 7,
    PlotSmoke = 8,
    PlotDeploy = 9,
    PlotArtillery = 10,
    PlotAir = 11,
    PlotNaval = 12,
};

class OrderPlottingController {
public:
    static constexpr int32_t MaxPreviews = 40;

    OrderPlottingController();
    // Releases the queued orders, then the previews.
    ~OrderPlottingController();
    OrderPlottingController(const OrderPlottingController&) = delete;
    OrderPlottingController& operator=(const OrderPlottingController&) = delete;

    // True while an order is being placed (the drag box then stays idle).
    bool IsPlotting() const { return kind_ != PlotNone; }
    // Ends any drag box; a unit given becomes the ordered unit. A plot
    // already running goes on as a chain under the new kind.
    void BeginPlot(int32_t kind, soldier* unit);
    // The last leg takes the new kind; the earlier legs stay.
    void ChangeKind(int32_t kind);
    // Ends the plot and its previews; queued orders stay.
    void CancelPlot();
    // Ends the plot and drops the queue.
    void CancelAll();
    // Once per input pass: the cursor reading, the plot step (at the group
    // control level only) and the flush once Shift is up. True when a mouse
    // button was used. The argument goes to the preview's rebuild alone.
    bool Update(int32_t argument);

    // The builders: false when nothing was built (another control level
    // than groups, a kind the builder does not make, or a batch that holds
    // as many orders for the groups' lists as a list takes). IssueOrder
    // builds nothing while the last pass's pick found no ground, bar a fire
    // order at a group under the cursor.
    bool IssueOrder();
    bool IssueMove();
    bool IssueDefend();
    bool IssueAttackLocation();
    bool IssueAttackGroup(int32_t targetGroup);
    bool IssueSupport();

    // Adds a reference of the queue's own.
    void QueueOrder(QV_Net::Order* order);
    // Stamps turn and append flag and enqueues each order, recording it in
    // the replay log; the queue is left empty.
    void FlushOrders();
    void DropQueuedOrders();
    // Tells the battle's message log of the first queued order; whether a
    // line was posted.
    bool AnnounceBatch();
    // A deploy click outside the own territory: the message window says so
    // of the selected group.
    void TellOutsideTerritory();

    // One more leg; false (and the plot ended) when 40 are drawn already,
    // false for a kind outside 1-12.
    bool AddPreview(int32_t kind);
    // The first leg starts at the ordered unit (a rifleman's fire line) or
    // its group's centre; run on every pass, it follows the group.
    void UpdatePreviewOrigin();
    void HidePreviews();
    void ShowPreviews();
    bool ArePreviewsHidden() const { return previewsHidden_; }

    int32_t GetKind() const { return kind_; }
    int32_t GetPreviewCount() const { return previewCount_; }
    // Null outside the used slots.
    Marker* GetPreview(int32_t index) const;
    int32_t GetQueuedCount() const { return static_cast<int32_t>(queue_.size()); }
    // Null outside the queue; no reference is taken.
    QV_Net::Order* GetQueued(int32_t index) const;
    soldier* GetOrderedUnit() const { return orderedUnit_; }
    const Vec3& GetTargetPoint() const { return target_; }

    // The cursor reading kept while the frame-rate line is on (and the
    // overlay map hidden); that line prints it.
    float cursor_height = 0.0f;
    int cursor_element = 0;      // terrain element under the cursor, -1 off the grid
    int cursor_building_id = 0;  // second byte of the grid cell

private:
    // The end of a builder: a move with Shift held begins the next leg,
    // anything else ends the plot.
    void EndIssue(bool move);
    void ReadCursorCell(int x, int y);
    // The batch holds a full order list's worth of orders for the battle:
    // one more would be refused by every group's list and cost the groups
    // the path already given, so the click is refused instead.
    bool BatchIsFull() const;

    QV_Util::Ref<Marker> previews_[MaxPreviews];
    int32_t previewCount_ = 0;
    std::deque<QV_Util::Ref<QV_Net::Order>> queue_;
    bool shiftHeld_ = false;
    int32_t kind_ = PlotNone;
    Vec3 target_ = {0, 0, 0};  // the ground point of the last successful pick
    bool targetOnGround_ = false;  // the last pass's pick found ground
    // Kept when a plot ends; the next plot that names a unit replaces it.
    soldier* orderedUnit_ = nullptr;
    bool previewsHidden_ = false;
};

// Made as a battle loads its world and deleted as it unloads it; null
// otherwise, and in a windowless run.
extern OrderPlottingController* TheOrderPlottingController;

// Picks on screen coordinates (client pixels). The world picks take the hit
// nearest the eye, as the input controller's ground pick does, so a click
// on a slope lands where the cursor shows and Fire takes the nearest
// figure.
// The overlay map's conversion while it is shown, else the world's ground.
bool PickGroundPoint(Vec3& point, int x, int y);
// Only over the overlay map on the window stack.
bool PickGroundPointOnOverlay(Vec3& point, int x, int y);
bool PickGroundPointInWorld(Vec3& point, int x, int y);
// A visible enemy group's icon on the overlay map while it is shown, else
// the group of the figure under the cursor, of either side.
full_group* PickGroupUnderCursor(int x, int y);
full_group* PickGroupInWorld(int x, int y);
// The camera's line through the pixel from the near to the far clip plane.
bool MakePickRay(int x, int y, Vec3& start, Vec3& end);
// How far the hit lies from the point the picks measure from (the eye's
// end of the line).
float PickHitDistance(const HitRecord& hit, const Vec3& from);
// The unit of the battle's unit list whose current model the hit struck;
// null for a hit on anything but a unit's model.
soldier* UnitOfPickHit(const HitRecord& hit);
