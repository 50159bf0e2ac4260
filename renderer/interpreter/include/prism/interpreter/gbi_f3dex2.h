/*
 * Declares a second set of static handlers with the same state-and-cursor signature, separate from
 * the earlier family even where names match. Setup receives a GBI and reset a State, so neither is
 * handed a cursor to advance.
 */
#pragma once

#include "prism/interpreter/display_list.h"

namespace Prism {

// The second-generation 3D microcode family and the builds derived from it.
struct GBI_F3DEX2 {
    static void setup(GBI *gbi);
    static void reset(State *state);
    static void setConstants(GBI *gbi);
    static void vertex(State *, DisplayList **);
    static void tri1(State *, DisplayList **);
    static void tri2(State *, DisplayList **);
    static void quad(State *, DisplayList **);
    static void line3D(State *, DisplayList **);
    static void special1(State *, DisplayList **);
    static void dmaIO(State *, DisplayList **);
    static void texture(State *, DisplayList **);
    static void popMatrix(State *, DisplayList **);
    static void geometryMode(State *, DisplayList **);
    static void matrix(State *, DisplayList **);
    static void moveWord(State *, DisplayList **);
    static void moveMem(State *, DisplayList **);
    static void setOtherModeL(State *, DisplayList **);
    static void setOtherModeH(State *, DisplayList **);
    static void setOtherMode(State *, DisplayList **);
};

// Declares just one handler of its own, and inherits none from GBI_F3DEX2.
struct GBI_F3DZEX2 {
    static void setup(GBI *gbi);
    static void branchW(State *, DisplayList **);
};

// Its line3D is distinct from GBI_F3DEX2::line3D, so qualify the name when taking its address.
struct GBI_L3DEX2 {
    static void setup(GBI *gbi);
    static void line3D(State *, DisplayList **);
};

} // namespace Prism
