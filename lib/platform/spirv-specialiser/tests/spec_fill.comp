#version 450
// Writes a value that depends on two specialisation constants, through a branch the optimiser
// can remove once the constants are fixed.
layout(local_size_x = 4) in;
layout(constant_id = 3) const uint kBase = 1u;
layout(constant_id = 7) const bool kDouble = false;
layout(set = 0, binding = 0) buffer Out { uint values[]; } gOut;
void main() {
    uint v = kBase + gl_GlobalInvocationID.x;
    if (kDouble) v *= 2u;
    gOut.values[gl_GlobalInvocationID.x] = v;
}
