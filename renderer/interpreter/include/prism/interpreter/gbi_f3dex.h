#pragma once

#include "prism/interpreter/display_list.h"

namespace Prism {

// The extended 3D microcode family: a larger vertex cache, two-triangle commands, depth branches.
struct GBI_F3DEX {
    static void setup(GBI *gbi);
    static void vertex(State *, DisplayList **);
    static void loadUCode(State *, DisplayList **);
    static void branchZ(State *, DisplayList **);
    static void tri2(State *, DisplayList **);
    static void modifyVertex(State *, DisplayList **);
    static void quad(State *, DisplayList **);
    static void cullDl(State *, DisplayList **);
    static void tri1(State *, DisplayList **);
};

} // namespace Prism
