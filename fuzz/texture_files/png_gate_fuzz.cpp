// PNG files of any bytes: refused, or decoded into exactly width x height RGBA texels within the
// device limit.
#include "fuzz_support.h"
#include "prism/texture_cache/texture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    std::string reason;
    if (!Prism::decodePNG(data, size, Prism::TextureFileLimits{256, true}, pixels, width, height, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (width == 0 || height == 0 || width > 256 || height > 256 || pixels.size() != size_t(width) * height * 4) std::abort();
    return 0;
}
