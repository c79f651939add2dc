#pragma once
// The battle's effects in its state list: the smoke emitters (the active
// count, then every emitter with its puffs, idle ones too), the count of
// shell holes added, every explosion slot, the tracers (their count in
// flight, then every slot) and every dirt slot, idle ones too.
class StateFieldVisitor;

void visit_smoke_state(StateFieldVisitor& visitor);
void visit_shell_hole_state(StateFieldVisitor& visitor);
void visit_explosion_state(StateFieldVisitor& visitor);
void visit_tracer_state(StateFieldVisitor& visitor);
void visit_dirt_state(StateFieldVisitor& visitor);
// A battle being made lists its effects.
void register_effects_state();
