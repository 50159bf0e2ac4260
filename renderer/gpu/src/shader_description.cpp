/*
 * Gives a shader description a hash for lookups and a text form that assigns its values to a
 * RenderParams variable.
 */
#include "prism/gpu/shader_description.h"

#include <xxhash.h>

namespace Prism {

// Hashes raw bytes, so any padding would count too.
uint64_t ShaderDescription::hash() const { return XXH3_64bits(this, sizeof(ShaderDescription)); }

std::string ShaderDescription::toShader() const {
    std::string s = "RenderParams rp;";
    s += "rp.omL = " + std::to_string(omL) + "U;";
    s += "rp.omH = " + std::to_string(omH) + "U;";
    s += "rp.ccL = " + std::to_string(ccL) + "U;";
    s += "rp.ccH = " + std::to_string(ccH) + "U;";
    s += "rp.flags = " + std::to_string(flags) + ";";
    return s;
}

} // namespace Prism
