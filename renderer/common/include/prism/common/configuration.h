#pragma once

#include <cstdint>

namespace Prism {

// Switches that change how faithfully console behaviour is emulated (not persistent).
struct EmulatorConfiguration {
    struct Dither {
        bool postBlendNoise = true;
        bool postBlendNoiseNegative = false;
    } dither;
    struct Framebuffer {
        bool renderToRAM = true;
        bool copyWithGPU = true;
    } framebuffer;
};

enum class PresentationMode : int32_t { Console = 0, SkipBuffering = 1, PresentEarly = 2 };

// Fixes and enhancements beyond the console's behaviour (not persistent).
struct EnhancementConfiguration {
    struct Framebuffer {
        bool reinterpretFixULS = true;
    } framebuffer;
    struct Presentation {
        PresentationMode mode = PresentationMode::SkipBuffering;
        bool removeBlackBorders = true;
    } presentation;
    struct Rect {
        bool fixLRWithScissor = true;
    } rect;
    struct F3DEX {
        bool forceBranch = false;
    } f3dex;
    struct S2DEX {
        bool fixBilerpMismatch = true;
        bool framebufferFastPath = true;
    } s2dex;
    struct Textures {
        bool scaleLOD = false;
    } textures;
};

} // namespace Prism
