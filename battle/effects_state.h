#pragma once
// The battle's effects in its state list: the smoke emitters (the active
// count, then every emitter with its puffs, idle ones too) and the count of
// shell holes added.
class StateFieldVisitor;

void visit_smoke_state(StateFieldVisitor& visitor);
void visit_shell_hole_state(StateFieldVisitor& visitor);
// A battle being made lists its effects.
void register_effects_state();
