// The native library the first live test mod lists in its manifest.
#include <recomp.h>

extern "C" {
__attribute__((visibility("default"))) uint32_t recomp_api_version = 1;

__attribute__((visibility("default"))) void helper_twice(uint8_t*, recomp_context* ctx) {
    ctx->r2 = S32(static_cast<uint32_t>(ctx->r4) * 2u);
}
}
