// Keeps the engine library non-empty while subsystems are added.
namespace qova { int engine_anchor = 0; }
