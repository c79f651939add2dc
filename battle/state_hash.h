#pragma once
// The synchronised battle state as one field list: the hash that
// determinism, replay and lock-step checks compare, and the text dump that
// shows where two runs part.
//
// The list walks, in this order: the net manager's turn and game clock;
// both generators' states and draw counts; the scenario's own fields, its
// tick schedule, flags, counts, support counts and support-fire queue (in
// landing order) and medal bookkeeping; the group, team,
// unit, vehicle and weapon-slot tables in slot order (one presence byte per
// slot, then the record); the after-battle group copies in list order, each
// with its men; the rounds in flight in launch order, their count first; the
// terrain map's cell words, the sector, region and movement grids; the
// buildings' damage, stage and fire; the victory flags' owners; the
// countdown pool; then the numbered parts (those owned above the battle,
// then the battle's smoke, shell holes, explosions, tracers and the
// tracers' dirt), each after a presence byte; last the strides the
// battle's drives wrote, row and stride by row, with no count (none adds
// nothing). Numbers go little-endian at their own width, floats by their
// bits, links to other records by their slot (-1 none).
// Stopwatches go as their elapsed time, which with the game clock fixes
// their start.
//
// Left out, as the two machines of a network game differ there: what is
// seen (`visible`, `model_visible`, `spotted_timer`, the groups'
// visibility, the flag each side is shown, the buildings opened), the
// marker level and list, the markers' blink counters and the groups' ring
// phases, the camera distance, the engine sound's slot and
// id, the model references, the message and cue queues, and the
// scenario's keyboard cycling. Left out as the battle never reads them:
// the scenario's link names (battle-file text for operations).
#include <cstddef>
#include <cstdint>
#include <string>

class StateFieldVisitor {
public:
    virtual ~StateFieldVisitor() = default;
    // A record or sub-record; index -1 when it is not one of a table.
    virtual void Enter(const char* /*name*/, int32_t /*index*/) {}
    virtual void Leave() {}
    // One number: `size` little-endian bytes of `bits`; kind 'i' signed,
    // 'u' unsigned, 'f' float bits, 'l' a link (`place` the pointer, the
    // number its record's slot), 'w' a stopwatch (`place` the stopwatch,
    // the number its elapsed time). Otherwise `place` is the field itself
    // when the record holds it as it is hashed, else null (a count or a
    // presence worked out from the record). index -1: not an array element.
    virtual void Number(const char* name, int32_t index, uint64_t bits, int size, char kind, void* place) = 0;
    // A fixed text field, its bytes as they stand.
    virtual void Text(const char* name, char* bytes, size_t size) = 0;
};

// Walks the whole list. Without a battle only the clocks and generators.
void visit_battle_state(StateFieldVisitor& visitor);

// Lock-step state owned by a folder above the battle. Its owner registers
// the part's visit when it makes that state for a battle; the battle's
// teardown clears every part. A part's visit reports its fields in a fixed
// order through the visitor, written with `StateFields` (state_fields.h).
enum class battle_state_part : int32_t {
    players,
    ownership_map,
    task_forces,
    smoke,
    shell_holes,
    explosions,
    tracers,
    dirt,
    count
};
using battle_state_part_visit = void (*)(StateFieldVisitor& visitor);
void register_battle_state_part(battle_state_part part, battle_state_part_visit visit);
void clear_battle_state_parts();

// XXH64 (seed 0) over the list's stream.
uint64_t battle_state_hash();
// One line per field, "path value" (floats also by their bits).
std::string battle_state_dump();
