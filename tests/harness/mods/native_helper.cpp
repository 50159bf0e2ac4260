// The native library mod "x" lists in its manifest: one export, called by the mod's code with the
// translated-function signature.
#include <recomp.h>

extern "C" {

__attribute__((visibility("default"))) uint32_t recomp_api_version = NATIVE_API_VERSION;

// v0 = a * 100 + b.
__attribute__((visibility("default"))) void x_helper_mix(uint8_t*, recomp_context* ctx) {
    ctx->r2 = S32(static_cast<uint32_t>(ctx->r4) * 100u + static_cast<uint32_t>(ctx->r5));
}

}  // extern "C"
