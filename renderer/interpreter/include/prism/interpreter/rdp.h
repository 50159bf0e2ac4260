#pragma once

#include <cstdint>
#include <vector>

#include "prism/common/fixed_rect.h"
#include "prism/common/load_records.h"
#include "prism/common/math_types.h"
#include "prism/interpreter/display_list.h"
#include "prism/interpreter/state.h"

namespace Prism {

// Screen-edge alignment of rectangles and scissors. An origin below 2048 adds (W * origin) >> 8
// to a 10.2 coordinate (W = colour image width); 2048 means none.
struct ExtendedAlignment {
    uint16_t leftOrigin = 2048;
    uint16_t rightOrigin = 2048;
    int32_t leftOffset = 0;
    int32_t topOffset = 0;
    int32_t rightOffset = 0;
    int32_t bottomOffset = 0;
    int32_t leftBound = INT32_MIN;
    int32_t topBound = INT32_MIN;
    int32_t rightBound = INT32_MAX;
    int32_t bottomBound = INT32_MAX;
};

// The rasteriser as far as the interpreter needs it: TMEM, tiles, images, combiner, other
// modes, constant colours and scissor, each colour and mode with a push/pop stack.
struct RDP {
    static constexpr uint32_t StackSize = 16;

    struct ColorImage {
        uint32_t address = 0;
        uint8_t fmt = 0;
        uint8_t siz = 0;
        uint16_t width = 0;
    };
    struct OtherMode {
        uint32_t L = 0;
        uint32_t H = 0;
    };

    uint8_t tmem[4096];
    LoadTexture texture;
    LoadTile tiles[8];
    uint64_t tileReplacementHashes[8];
    ColorImage colorImage;
    bool colorImageChanged = false;
    uint32_t depthImageAddress = 0;
    bool depthImageChanged = false;
    ExtendedAlignment rectAlign;
    ExtendedAlignment scissorAlign;
    uint8_t rectAspect = 0;
    uint16_t scissorLeftOriginStack[StackSize];
    uint16_t scissorRightOriginStack[StackSize];
    uint32_t extendedFlags = 0;
    LoadOperation tmemLoadOperations[512];
    GBI *gbi = nullptr;
    uint8_t commandWordLengths[256];
    State *state;
    OtherMode otherMode;
    uint64_t combineStack[StackSize];
    float4 envColorStack[StackSize];
    float4 primColorStack[StackSize];
    float4 blendColorStack[StackSize];
    float4 fogColorStack[StackSize];
    float2 primLODStack[StackSize];
    float2 primDepthStack[StackSize];
    uint32_t fillColorStack[StackSize];
    FixedRect scissorStack[StackSize];
    uint8_t scissorModeStack[StackSize];
    int32_t combineStackSize = 1, envColorStackSize = 1, primColorStackSize = 1, primDepthStackSize = 1,
            blendColorStackSize = 1, fogColorStackSize = 1, fillColorStackSize = 1, scissorStackSize = 1;
    int32_t convertK[6];
    float3 keyCenter;
    float3 keyScale;
    alignas(8) uint8_t partialCommand[256];
    uint32_t partialCommandBytes = 0;
    uint32_t partialCommandRemaining = 0;
    std::vector<DisplayList *> triPointers;
    std::vector<float4> triPositions;
    std::vector<float4> triColors;
    std::vector<float2> triTexcoords;

    explicit RDP(State *state);
    void reset();
    void setGBI(GBI *gbi) { this->gbi = gbi; }
    void clearExtended();

    uint64_t combine() const { return combineStack[combineStackSize - 1]; }
    const FixedRect &scissor() const { return scissorStack[scissorStackSize - 1]; }

    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setCombine(uint64_t combine);
    void setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette, uint8_t cmt,
                 uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts);
    void setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void setTileReplacementHash(uint8_t tile, uint64_t hash);
    void clearTileReplacementHash(uint8_t tile);
    void setEnvColor(uint32_t color);
    void setPrimColor(uint8_t lodFrac, uint8_t minLevel, uint32_t color);
    void setBlendColor(uint32_t color);
    void setFogColor(uint32_t color);
    void setFillColor(uint32_t color);
    void setOtherMode(uint32_t high, uint32_t low);
    void setPrimDepth(uint16_t z, uint16_t dz);
    void setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment &alignment);
    void setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5);
    void setKeyR(uint32_t centerR, uint32_t scaleR, uint32_t widthR);
    void setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t widthG, uint32_t centerB, uint32_t scaleB, uint32_t widthB);
    void setRectAlign(const ExtendedAlignment &alignment) { rectAlign = alignment; }
    void setScissorAlign(const ExtendedAlignment &alignment) { scissorAlign = alignment; }
    void setRectAspect(uint8_t mode) { rectAspect = mode; }
    void forceUpscale2D(bool force);
    void forceTrueBilerp(uint8_t mode);
    void forceScaleLOD(bool force);
    void pushCombine();
    void popCombine();
    void pushEnvColor();
    void popEnvColor();
    void pushPrimColor();
    void popPrimColor();
    void pushBlendColor();
    void popBlendColor();
    void pushFogColor();
    void popFogColor();
    void pushFillColor();
    void popFillColor();
    void pushScissor();
    void popScissor();

    int32_t movedFromOrigin(int32_t value, uint16_t origin) const;
    uint32_t maskAddress(uint32_t address) const;
    void checkFramebufferPair();

    // Texture loads: recorded at command time and replayed into TMEM when the frame is finished.
    // A load whose right edge (or, for tile and palette loads, bottom row) lies before its left
    // edge (top row) stores its coordinates and loads nothing.
    void loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt);
    void loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // The replay: with trackOnly false TMEM is written as the console writes it; with it true
    // nothing is written and the load is checked against the frame buffers instead.
    void loadTileOperation(const LoadTile &tile, const LoadTexture &texture, bool trackOnly);
    void loadBlockOperation(const LoadTile &tile, const LoadTexture &texture, bool trackOnly);
    void loadTLUTOperation(const LoadTile &tile, const LoadTexture &texture, bool trackOnly);
    // Closes the current framebuffer pair when guest bytes [start, end) overlap what it drew.
    void checkImageOverlap(uint32_t start, uint32_t end);
    void checkFramebufferOverlap(uint32_t tmemStart, uint32_t tmemWords, uint32_t tmemMask, uint32_t addressStart, uint32_t addressEnd,
                                 uint32_t lineWidth, uint32_t lineCount, bool upperHalfToo, bool makeTileCopy);
    bool loadTileCopyCheck(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // False (hash untouched) for an inverted load, or one whose bytes are not all in guest memory.
    bool loadTileReplacementCheck(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t siz, uint8_t fmt,
                                  uint16_t loadWord, uint16_t paletteWord, uint64_t &hash);

    // Rectangles and triangles.
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                  bool flip, const ExtendedAlignment &alignment);
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                  bool flip) {
        drawRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, rectAlign);
    }
    void drawTexRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                     int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment &alignment);
    void drawTexRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                     int16_t dsdx, int16_t dtdy, bool flip) {
        drawTexRect(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlign);
    }
    void fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment &alignment);
    void fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) { fillRect(ulx, uly, lrx, lry, rectAlign); }
    void drawTris(uint32_t triangleCount, const float4 *positions, const float2 *texcoords, const float4 *colors,
                  uint8_t tile, uint8_t levels);
    void updateCallTexcoords(float s, float t);
    // The same for several coordinates at once, given their whole texel bounds (least ones
    // truncated, greatest ones rounded up).
    void updateCallTexelBounds(int32_t minS, int32_t minT, int32_t maxS, int32_t maxT);

private:
    std::vector<FramebufferManager::RegionIterator> regionIterators;
    LoadTile &storeLoadCoordinates(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // Developer-mode warnings, numbered by the load they belong to.
    void warnLoad(const char *fmt, uint32_t a, uint32_t b, uint32_t c);
    void warnPixelSizeMismatch(const char *command, uint8_t tile);
    // Appends the load to the workload and marks the texture state changed.
    void recordLoad(LoadOperation::Type type, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
};

// Handlers of the RDP commands and the installer of their table entries.
struct GBI_RDP {
    static void setup(GBI *gbi, bool hle);

    static void noOp(State *, DisplayList **);
    static void tri(State *, DisplayList **);
    static void texrect(State *, DisplayList **);
    static void texrectFlip(State *, DisplayList **);
    static void texrectLLE(State *, DisplayList **);
    static void texrectFlipLLE(State *, DisplayList **);
    static void loadSync(State *, DisplayList **);
    static void pipeSync(State *, DisplayList **);
    static void tileSync(State *, DisplayList **);
    static void fullSync(State *, DisplayList **);
    static void setKeyGB(State *, DisplayList **);
    static void setKeyR(State *, DisplayList **);
    static void setConvert(State *, DisplayList **);
    static void setScissor(State *, DisplayList **);
    static void setPrimDepth(State *, DisplayList **);
    static void setOtherMode(State *, DisplayList **);
    static void loadTLUT(State *, DisplayList **);
    static void setTileSize(State *, DisplayList **);
    static void loadBlock(State *, DisplayList **);
    static void loadTile(State *, DisplayList **);
    static void setTile(State *, DisplayList **);
    static void fillRect(State *, DisplayList **);
    static void setFillColor(State *, DisplayList **);
    static void setFogColor(State *, DisplayList **);
    static void setBlendColor(State *, DisplayList **);
    static void setPrimColor(State *, DisplayList **);
    static void setEnvColor(State *, DisplayList **);
    static void setCombine(State *, DisplayList **);
    static void setTextureImage(State *, DisplayList **);
    static void setDepthImage(State *, DisplayList **);
    static void setColorImage(State *, DisplayList **);

    // Raw triangle decoding: the pointer to the next command, or the same one when incomplete.
    static DisplayList *getTrianglePointers(State *state, DisplayList *command, uint32_t wordsAvailable, bool &incomplete);
    static DisplayList *decodeTriangles(State *state, DisplayList *command, uint32_t wordsAvailable);
};

} // namespace Prism
