#pragma once

#include <cstdint>

#include "prism/interpreter/display_list.h"

namespace Prism {

// The 2D object microcodes: screen backgrounds (copied or scaled) and object textures. The
// sprite and rectangle parts of the object commands draw nothing; their texture loads happen.
struct GBI_S2DEX {
    // Guest layout of a background record (40 bytes; the copy background reads the first 32).
    struct uObjScaleBg_t {
        uint16_t imageX, imageW;
        int16_t frameX;
        uint16_t frameW, imageY, imageH;
        int16_t frameY;
        uint16_t frameH;
        uint32_t imagePtr;
        uint16_t imageLoad;
        uint8_t imageFmt, imageSiz;
        uint16_t imagePal, imageFlip, scaleW, scaleH; // scaleH is tmemH for a copy background
        int32_t imageYorig;
    };
    // Guest layout of an object texture record (24 bytes).
    struct uObjTxtr {
        uint32_t type, image;
        uint16_t tmem, tsize, tline, sid;
        uint32_t flag, mask;
    };

    static void setup(GBI *gbi);
    static void reset(State *state);
    static void moveWord(State *, DisplayList **);
    static void rdpHalf0(State *, DisplayList **);

    // Shared by both families.
    static void objRenderMode(State *, DisplayList **);
    static void objLoadTxtr(State *, DisplayList **);
    static void objLoadTxSprite(State *, DisplayList **);
    static void objLoadTxRect(State *, DisplayList **);
    static void objLoadTxRectR(State *, DisplayList **);
    static void bgCopy(State *, DisplayList **);
    static void bg1Cyc(State *, DisplayList **);

    static uObjScaleBg_t readBackground(const State *state, uint32_t address);
    static void objectTextureLoad(State *state, const uObjTxtr &record);
};

struct GBI_S2DEX2 {
    static void setup(GBI *gbi);
    static void reset(State *state);
    static void resetFromLoad(State *state);
    static void moveWord(State *, DisplayList **);
    static void rdpHalf0(State *, DisplayList **);
};

} // namespace Prism
