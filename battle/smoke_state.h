#pragma once
// The smoke emitters' fields in the battle's state list: the active count,
// then every emitter with its puffs, idle ones too.
class StateFieldVisitor;

void visit_smoke_state(StateFieldVisitor& visitor);
// A battle being made lists its smoke.
void register_smoke_state();
