#pragma once
// The idle routines units run while they have nothing else to do.

class idle_routine_table {
public:
    // Built at battle start and map preview.
    static void build();
};
