/*
 * Declares command handlers as static functions that share one signature: the interpreter state
 * and a pointer to the display-list cursor. The extra level of indirection lets a handler move the
 * caller's cursor, to step over extra command words or continue in another list. The structs have
 * no data members, so anything one command leaves for a later one must be kept outside them, for
 * example in the State.
 */
#pragma once

#include "prism/interpreter/display_list.h"

namespace Prism {

// The original 3D microcode family and the three builds derived from it.
struct GBI_F3D {
    static void setup(GBI *gbi);
    static void reset(State *state);
    static void setConstants(GBI *gbi);
    static void matrix(State *, DisplayList **);
    static void moveMem(State *, DisplayList **);
    static void vertex(State *, DisplayList **);
    static void runDl(State *, DisplayList **);
    static void sprite2DBase(State *, DisplayList **);
    static void rdpHalf2(State *, DisplayList **);
    static void rdpHalf1(State *, DisplayList **);
    static void quad(State *, DisplayList **);
    static void clearGeometryMode(State *, DisplayList **);
    static void setGeometryMode(State *, DisplayList **);
    static void endDl(State *, DisplayList **);
    static void setOtherModeL(State *, DisplayList **);
    static void setOtherModeH(State *, DisplayList **);
    static void texture(State *, DisplayList **);
    static void moveWord(State *, DisplayList **);
    static void popMatrix(State *, DisplayList **);
    static void cullDl(State *, DisplayList **);
    static void tri1(State *, DisplayList **);
    static void setTextureImage(State *, DisplayList **);
    static void setDepthImage(State *, DisplayList **);
    static void setColorImage(State *, DisplayList **);
};

// No C++ inheritance links this to GBI_F3D, so code here must qualify a base handler, as in
// GBI_F3D::tri1.
struct GBI_F3DGOLDEN {
    static void setup(GBI *gbi);
    static void triX(State *, DisplayList **);
};

struct GBI_F3DPD {
    static void setup(GBI *gbi);
    static void vertex(State *, DisplayList **);
    static void vertexColor(State *, DisplayList **);
};

// Reusing names such as vertex overrides nothing; the function pointer that gets stored decides
// which one runs.
struct GBI_F3DWAVE {
    static void setup(GBI *gbi);
    static void vertex(State *, DisplayList **);
    static void tri1(State *, DisplayList **);
    static void tri2(State *, DisplayList **);
    static void quad(State *, DisplayList **);
};

} // namespace Prism
