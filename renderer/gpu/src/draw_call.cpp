/*
 * Answers two small questions about a draw call: whether its rectangle steps are plain ones, and
 * what a draw attribute is called in text.
 */
#include "prism/gpu/draw_call.h"

namespace Prism {

bool DrawCall::identityRectScale() const {
    // Both signs pass, so a rectangle that steps backwards through its texture still counts, but S
    // and T must each qualify.
    const auto unit = [](int16_t step) { return step == int16_t(1024) || step == int16_t(-1024); };
    return unit(rectDsdx) && unit(rectDtdy);
}

const char *DrawCall::attributeName(DrawAttribute attribute) {
    switch (attribute) {
    case DrawAttribute::Zero: return "Zero";
    case DrawAttribute::UID: return "UID";
    case DrawAttribute::Tris: return "Tris";
    case DrawAttribute::Scissor: return "Scissor";
    case DrawAttribute::Combine: return "Combine";
    case DrawAttribute::Texture: return "Texture";
    case DrawAttribute::OtherMode: return "OtherMode";
    case DrawAttribute::GeometryMode: return "GeometryMode";
    case DrawAttribute::PrimColor: return "PrimColor";
    case DrawAttribute::EnvColor: return "EnvColor";
    case DrawAttribute::FogColor: return "FogColor";
    case DrawAttribute::FillColor: return "FillColor";
    case DrawAttribute::BlendColor: return "BlendColor";
    case DrawAttribute::Lights: return "Lights";
    case DrawAttribute::Extended: return "Extended";
    // Values without a case still give a printable string, so callers need no null check.
    default: return "Unknown";
    }
}

} // namespace Prism
