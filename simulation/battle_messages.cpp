// The battle's message log: composing, queueing and voicing battle events.
#include "battlefield/battle_lock_step.h"
#include "simulation/battle_messages.h"

#include "battle/options.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "simulation/voice_cues.h"

// Slot 0 holds FirstBattleTextId, so an id has to be shifted before indexing. The slots stay empty
// until load_battle_message_texts runs; battle_text does both the shift and the first load.
QV_Util::String BattleTexts[LastBattleTextId - FirstBattleTextId + 1];

namespace {

// Every message ever made counts, across battles and clears.
int32_t g_next_serial = 0;
// Lets battle_text load the texts on first use and skip the load afterwards; calling
// load_battle_message_texts directly reads them again.
bool g_texts_loaded = false;

constexpr int32_t NoCue = 0;
// queue_message refuses a higher priority, and the posting methods ignore that refusal, so a table
// row above 4 would lose its text silently.
constexpr int32_t MaxPriority = 4;

// Texts of the event types (222-262).
constexpr int AlliedText = 222;
constexpr int AxisText = 223;
constexpr int IgnoringOrderText = 237;
constexpr int CalledInText = 253;
constexpr int IncomingText = 254;

struct event_row {
    int text;      // the text after the name; 0 none
    int priority;
    int32_t cue;   // voice cue kind; 0 none
};

// Side events 0-10. Rows 5-10 carry the support kind's text; the "called
// in" or "incoming" text follows it.
constexpr event_row SideEvents[11] = {
    {224, 1, NoCue}, {225, 1, NoCue}, {226, 2, NoCue}, {227, 2, NoCue}, {228, 4, NoCue},
    {250, 2, 38},    {251, 2, 40},    {252, 2, 42},    {250, 3, 37},    {251, 3, 39}, {252, 3, 41},
};

// Group events 11-30.
constexpr event_row GroupEvents[20] = {
    {229, 2, 25}, {230, 2, 26}, {231, 2, 27}, {232, 3, 29},    {233, 2, 28},    {234, 2, NoCue}, {235, 2, NoCue},
    {236, 3, NoCue}, {238, 0, NoCue}, {239, 2, NoCue}, {262, 1, 43}, {240, 1, NoCue}, {241, 1, NoCue},
    {255, 1, 1},  {256, 1, 2},  {257, 0, 3},  {258, 1, NoCue}, {259, 1, 4},     {260, 1, 5},     {261, 0, 6},
};

// Unit events 31-35.
constexpr event_row UnitEvents[5] = {{242, 1, 24}, {243, 1, 23}, {244, 0, 23}, {245, 1, 21}, {246, 2, 22}};

// Vehicle events 36-38 with their cues for a vehicle group of the listed
// categories, for armour class 2 and for armour class 1.
struct vehicle_row {
    int text;
    int priority;
    int32_t cues[3];
};
// The last row has text 0: event 38 is heard but never queued.
constexpr vehicle_row VehicleEvents[3] = {{247, 2, {19, 35, 30}}, {248, 3, {18, 34, 30}}, {0, 0, {20, 36, 31}}};

// A group whose morale state is not steady answers an order with its state
// instead (states 1-5; any other state reads as broken with its own cue).
struct morale_reply {
    int text;
    int32_t cue;
};
// Indexed by morale state, with slot 0 standing in for states outside 1-5. State 0 itself keeps
// the normal reply, because post_group_event tests for it first.
constexpr morale_reply MoraleReplies[6] = {{229, 25}, {229, 44}, {233, 46}, {230, 45}, {232, 26}, {236, 26}};

// Both ends are included: events 24-30 are the GroupEvents rows with texts 255-261.
constexpr int32_t FirstOrderReply = 24;
constexpr int32_t LastOrderReply = 30;

QV_Util::String side_name(int32_t side) {
    if (side == 0) return battle_text(AlliedText);
    if (side == 1) return battle_text(AxisText);
    return QV_Util::String();
}

QV_Util::String group_name(const full_group& group) {
    char name[28];
    group.get_type_name(name);
    return QV_Util::String(name);
}

// A name and the text after it. The texts begin with their own space, but
// the mine's does not ("has triggered a mine!"): without one the player
// read "Rifle Squadhas triggered a mine!".
QV_Util::String after_name(const QV_Util::String& name, const QV_Util::String& text) {
    // The empty test comes first so that text[0] is read only when there is a character.
    const bool word = !text.Empty() && ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
    return word ? name + QV_Util::String(" ") + text : name + text;
}

// The army whose voices speak side events: the local player's.
int32_t local_army() {
    return LockStep().LocalArmy();
}

Vec3 camera_position() {
    // Starts at the origin, which is the position used if the display leaves the eye unset.
    Vec3 eye{0, 0, 0};
    BattleDisplay().CameraEye(&eye);
    return eye;
}

int32_t vehicle_cue(const vehicle& v, const vehicle_row& row) {
    const full_group* g = group_at(v.group);
    // A vehicle without a group gets -1, which matches no listed category, so its armour class
    // decides.
    const int32_t category = g ? g->category() : -1;
    // The category wins over the armour class. For event 37, a group of category 12 gives cue 18
    // whatever the armour; otherwise class 2 gives 34, class 1 gives 30 and other classes none.
    if (category == 11 || category == 12 || category == 13 || category == 19) return row.cues[0];
    if (v.armour_class == 2) return row.cues[1];
    if (v.armour_class == 1) return row.cues[2];
    return NoCue;
}

}  // namespace

void load_battle_message_texts() {
    for (int id = FirstBattleTextId; id <= LastBattleTextId; ++id)
        BattleTexts[id - FirstBattleTextId] = QV_Util::String::LoadResource(id);
    g_texts_loaded = true;
}

const QV_Util::String& battle_text(int id) {
    // Static, so that the reference returned for an unknown id outlives the call.
    static const QV_Util::String none;
    if (id < FirstBattleTextId || id > LastBattleTextId) return none;
    if (!g_texts_loaded) load_battle_message_texts();
    return BattleTexts[id - FirstBattleTextId];
}

// Without options the local side reads as 0, the side named by AlliedText.
int32_t local_side() { return TheOptions ? TheOptions->side : 0; }

bool battle_message_log::post_battle_event(int32_t type, int32_t side) {
    if (type < 0 || type > 10) return false;
    const event_row& row = SideEvents[type];
    // Returns true because the type is valid, although nothing is queued or voiced.
    if (type == 4 && !(TheOptions && TheOptions->all_locations_win)) return true;

    // Types 0, 1 and 4 are shown to either side, 8-10 only to the side opposing the one passed in,
    // and the rest only to the side itself.
    bool shown;
    if (type == 0 || type == 1 || type == 4) shown = true;
    else if (type >= 8) shown = side != local_side();
    else shown = side == local_side();

    if (shown) {
        QV_Util::String text;
        if (type <= 1) {
            text = battle_text(row.text);
        } else if (type <= 4) {
            text = side_name(side) + battle_text(row.text);
        } else if (type <= 7) {
            text = side_name(side) + battle_text(row.text) + battle_text(CalledInText);
        } else {
            // The warning names the side that reads it.
            text = side_name(OpposingSide(side)) + battle_text(row.text) + battle_text(IncomingText);
        }
        // Subject -1 marks a message that belongs to no group.
        queue_message(text, -1, row.priority);
    }
    // Outside the shown test, so the cue does not depend on whether the text was queued.
    if (row.cue != NoCue) play_cue(row.cue, local_army(), camera_position());
    return true;
}

bool battle_message_log::post_group_event(int32_t type, int32_t group_index) {
    if (type < 11 || type > 30) return false;
    const full_group* g = group_at(group_index);
    if (!g) return false;
    const event_row& row = GroupEvents[type - 11];
    int text_id = row.text;
    int32_t cue = row.cue;
    bool ignoring = false;
    const int32_t state = g->orders.morale.state;
    if (type >= FirstOrderReply && type <= LastOrderReply && state != 0) {
        // With state 3, event 25 swaps text 256 and cue 2 for text 233 and cue 46, and the
        // ignoring text is added below. The priority still comes from the event's own row.
        const morale_reply& reply = MoraleReplies[state >= 1 && state <= 5 ? state : 0];
        text_id = reply.text;
        cue = reply.cue;
        ignoring = true;
    }
    QV_Util::String text = after_name(group_name(*g), battle_text(text_id));
    if (ignoring) text += battle_text(IgnoringOrderText);
    if (g->side == local_side()) queue_message(text, group_index, row.priority);
    // Told for groups of both sides, unlike the queue. The UTF-8 pointer is valid only during this
    // call, so the display must copy what it keeps.
    BattleDisplay().GroupEvent(g->side, group_index, text.ToUtf8().c_str());
    if (cue != NoCue) play_cue(cue, g->army_code, g->centre);
    return true;
}

bool battle_message_log::post_soldier_event(int32_t type, int32_t unit_index) {
    if (type < 31 || type > 35) return false;
    const soldier* unit = unit_at(unit_index);
    if (!unit) return false;
    const event_row& row = UnitEvents[type - 31];
    if (unit->side == local_side()) {
        QV_Util::String name;
        unit->get_name(name);
        queue_message(name + battle_text(row.text), unit->group, row.priority);
    }
    // Needs no NoCue test while each UnitEvents row has a cue; a silent row would need one. It is
    // played for either side.
    play_cue(row.cue, unit->nation, unit->position);
    return true;
}

bool battle_message_log::post_vehicle_event(int32_t type, int32_t vehicle_index) {
    if (type < 36 || type > 38) return false;
    const vehicle* v = vehicle_at(vehicle_index);
    if (!v) return false;
    const vehicle_row& row = VehicleEvents[type - 36];
    if (row.text != 0 && v->side == local_side()) {
        const full_group* g = group_at(v->group);
        // A vehicle without a group is reported with an empty name.
        const QV_Util::String name = g ? group_name(*g) : QV_Util::String();
        queue_message(name + battle_text(row.text), v->group, row.priority);
    }
    const int32_t cue = vehicle_cue(*v, row);
    if (cue != NoCue) play_cue(cue, v->more_indices[1], v->hull_position);
    return true;
}

bool battle_message_log::announce_battle_event(int32_t type, int32_t side) {
    // play_cue reads this flag, so it must be cleared again before returning, or later ordinary
    // posts would also use play_first_voice_cue.
    announcing_ = true;
    const bool posted = post_battle_event(type, side);
    announcing_ = false;
    return posted;
}

bool battle_message_log::announce_group_event(int32_t type, int32_t group_index) {
    announcing_ = true;
    const bool posted = post_group_event(type, group_index);
    announcing_ = false;
    return posted;
}

bool battle_message_log::queue_message(const QV_Util::String& text, int32_t subject, int32_t priority) {
    // Both checks precede the serial, so a refused message uses up no number.
    if (subject != -1 && (subject < 0 || subject >= MaxGroups)) return false;
    if (priority < 0 || priority > MaxPriority) return false;
    auto message = std::make_unique<battle_message>();
    message->text = text;
    message->serial = g_next_serial++;
    message->subject = subject;
    message->priority = priority;
    messages_.push_back(std::move(message));
    return true;
}

bool battle_message_log::pop_message(QV_Util::String& text, int32_t& subject, int32_t& priority) {
    if (messages_.empty()) return false;
    // Refers into the queue's front entry, so the fields must be copied out before pop_front
    // destroys it.
    const battle_message& oldest = *messages_.front();
    text = oldest.text;
    subject = oldest.subject;
    priority = oldest.priority;
    messages_.pop_front();
    return true;
}

// The log keeps ownership: the pointer dies once pop_message removes that entry.
const battle_message* battle_message_log::peek_message() const {
    return messages_.empty() ? nullptr : messages_.front().get();
}

bool battle_message_log::play_cue(int32_t cue, int32_t army_code, const Vec3& position) {
    // Army codes run 0-4; another code makes no sound, and the posting methods still report
    // success.
    if (army_code < 0 || army_code > 4) return false;
    if (announcing_) play_first_voice_cue(cue, army_code, position);
    else play_voice_cue(cue, army_code, position);
    return true;
}
