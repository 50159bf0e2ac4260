#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_EXT_control_flow_attributes : require
// Raster pixel program: samples the call's two tiles, evaluates the colour combiner, applies the
// alpha compare and the blender, and writes the dual-source pair that the pipeline's blend state
// (source x second alpha + target x (1 - second alpha)) combines with the target.
//
// The uber form reads the call's five words from DynamicRenderParams and also does what its
// pipelines cannot vary: front-face culling and depth clipping. Arithmetic whose rounding could
// differ between the two forms is marked precise.
#include "common.glsl"
#include "raster_interface.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inColor0;
#if defined(FLAT_COLOR) || !defined(SPEC_CONSTANTS)
layout(location = 2) flat in vec4 inColor1;
#endif
layout(location = 3) in vec2 inClipDepth;
layout(location = 0, index = 0) out vec4 outTarget0;
layout(location = 0, index = 1) out vec4 outTarget1;
#ifdef MULTISAMPLED
layout(set = 3, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 3, binding = 2) uniform texture2D gBackgroundDepth;
#endif

uint gTMEMIndex = 0u;
uint tmemByte(uint address) { return texelFetch(gTMEM[gTMEMIndex], int(address & 4095u), 0).r & 255u; }
#include "tmem_decode.glsl"

const uint CYCLE_ONE = 0u, CYCLE_TWO = 1u, CYCLE_COPY = 2u, CYCLE_FILL = 3u;
const float WRAP_RANGE = 512.0 / 255.0;

uint bits(uint w, uint shift, uint count) { return (w >> shift) & ((1u << count) - 1u); }

// ---------------------------------------------------------------- texture sampling

struct TileSampling {
    RDPTile rdp;
    GPUTile gpu;
    uint cms, cmt, tlut;
    bool raw;
};

// One axis of a tile-space texel coordinate: clamp to the tile's extent, then wrap or mirror
// within the mask.
int addressAxis(int i, uint mask, uint cm, float ul, float lr) {
    if ((cm & 2u) != 0u) i = clamp(i, 0, max(int(floor((lr - ul) / 4.0)), 0));
    if (mask != 0u) {
        uint u = uint(i);
        uint m = u & (mask - 1u);
        i = int(((cm & 1u) != 0u && (u & mask) != 0u) ? (mask - 1u - m) : m);
    }
    return i;
}

vec4 fetchTexel(TileSampling s, ivec2 i) {
    uvec2 p = uvec2(addressAxis(i.x, s.rdp.masks, s.cms, s.rdp.uls, s.rdp.lrs), addressAxis(i.y, s.rdp.maskt, s.cmt, s.rdp.ult, s.rdp.lrt));
    if (s.raw) {
        TMEMTile t = TMEMTile(s.rdp.fmt, s.rdp.siz, s.rdp.address, s.rdp.stride, s.tlut, s.rdp.palette);
        return decodeTMEMTexel(t, p);
    }
    p = (p >> uvec2(s.gpu.texelShiftX, s.gpu.texelShiftY)) & uvec2(s.gpu.texelMaskX, s.gpu.texelMaskY);
    ivec2 dims = max(ivec2(s.gpu.textureDimensionsX, s.gpu.textureDimensionsY), ivec2(1));
    precise vec2 scaled = (vec2(p) + 0.5) * vec2(s.gpu.tcScaleX, s.gpu.tcScaleY);
    ivec2 q = clamp(ivec2(floor(scaled)), ivec2(0), dims - 1);
    return texelFetch(gTextures[min(s.gpu.textureIndex, rpTextureArraySize - 1u)], q, 0);
}

// `st` is in tile space (texel units, texel i centred on i). Filter 0 point, 1 three-point,
// 2 bilinear. Every mode addresses texels itself, so a tile's native-sampler index does not change
// the picture.
vec4 sampleTile(TileSampling s, vec2 st, uint filterMode) {
    if (s.raw) gTMEMIndex = min(s.gpu.textureIndex, rpTextureArraySize - 1u);
    precise vec2 base = floor(st);
    precise vec2 f = st - base;
    ivec2 i = ivec2(base);
    if (filterMode == 0u) return fetchTexel(s, i);
    // One fetch site for the four texels keeps the program small.
    vec4 t[4];
    [[dont_unroll]] for (int k = 0; k < 4; k++) t[k] = fetchTexel(s, i + ivec2(k & 1, k >> 1));
    precise vec4 r;
    if (filterMode == 2u) {
        precise vec4 top = t[0] + (t[1] - t[0]) * f.x;
        precise vec4 bottom = t[2] + (t[3] - t[2]) * f.x;
        r = top + (bottom - top) * f.y;
    } else if (f.x + f.y < 1.0) {
        r = t[0] + (t[1] - t[0]) * f.x + (t[2] - t[0]) * f.y;
    } else {
        r = t[3] + (t[2] - t[3]) * (1.0 - f.x) + (t[1] - t[3]) * (1.0 - f.y);
    }
    return r;
}

TileSampling tileSampling(uint tileIndex, uint slot, RenderParams rp) {
    TileSampling s;
    s.rdp = rdpTiles[tileIndex];
    s.gpu = gpuTiles[tileIndex];
    uint shift = (slot == 0u) ? 9u : 13u;
    s.cms = bits(rp.flags, shift, 2u) | (s.rdp.masks == 0u ? 2u : 0u);
    s.cmt = bits(rp.flags, shift + 2u, 2u) | (s.rdp.maskt == 0u ? 2u : 0u);
    s.raw = (rp.flags & 0x100u) != 0u;
    s.tlut = rp.omH & 0xC000u;
    return s;
}

vec2 tileCoordinate(RDPTile t, vec2 tc) {
    precise vec2 st = tc * vec2(t.shifts, t.shiftt) - vec2(t.uls, t.ult) / 4.0;
    return st;
}

// ---------------------------------------------------------------- colour combiner

struct CombinerInputs {
    vec4 combined, texel0, texel1, prim, shade, env;
    vec3 keyCenter, keyScale;
    float noise, k4, k5, lodFraction, primLodFraction;
};

vec3 colorInput(uint s, uint which, CombinerInputs c) {
    switch (s) {
    case 0u: return c.combined.rgb;
    case 1u: return c.texel0.rgb;
    case 2u: return c.texel1.rgb;
    case 3u: return c.prim.rgb;
    case 4u: return c.shade.rgb;
    case 5u: return c.env.rgb;
    }
    if (which == 0u) return (s == 6u) ? vec3(1.0) : (s == 7u ? vec3(c.noise) : vec3(0.0));
    if (which == 1u) return (s == 6u) ? c.keyCenter : (s == 7u ? vec3(c.k4) : vec3(0.0));
    if (which == 3u) return (s == 6u) ? vec3(1.0) : vec3(0.0);
    switch (s) {
    case 6u: return c.keyScale;
    case 7u: return vec3(c.combined.a);
    case 8u: return vec3(c.texel0.a);
    case 9u: return vec3(c.texel1.a);
    case 10u: return vec3(c.prim.a);
    case 11u: return vec3(c.shade.a);
    case 12u: return vec3(c.env.a);
    case 13u: return vec3(c.lodFraction);
    case 14u: return vec3(c.primLodFraction);
    case 15u: return vec3(c.k5);
    }
    return vec3(0.0);
}

float alphaInput(uint s, bool isC, CombinerInputs c) {
    switch (s) {
    case 0u: return isC ? c.lodFraction : c.combined.a;
    case 1u: return c.texel0.a;
    case 2u: return c.texel1.a;
    case 3u: return c.prim.a;
    case 4u: return c.shade.a;
    case 5u: return c.env.a;
    case 6u: return isC ? c.primLodFraction : 1.0;
    }
    return 0.0;
}

// Cycle 0 or 1 of the combine words.
vec4 combine(uint cycle, RenderParams rp, CombinerInputs c) {
    uint a = (cycle == 0u) ? bits(rp.ccL, 20u, 4u) : bits(rp.ccL, 5u, 4u);
    uint b = (cycle == 0u) ? bits(rp.ccH, 28u, 4u) : bits(rp.ccH, 24u, 4u);
    uint cc = (cycle == 0u) ? bits(rp.ccL, 15u, 5u) : bits(rp.ccL, 0u, 5u);
    uint d = (cycle == 0u) ? bits(rp.ccH, 15u, 3u) : bits(rp.ccH, 6u, 3u);
    uint aa = (cycle == 0u) ? bits(rp.ccL, 12u, 3u) : bits(rp.ccH, 21u, 3u);
    uint ab = (cycle == 0u) ? bits(rp.ccH, 12u, 3u) : bits(rp.ccH, 3u, 3u);
    uint ac = (cycle == 0u) ? bits(rp.ccL, 9u, 3u) : bits(rp.ccH, 18u, 3u);
    uint ad = (cycle == 0u) ? bits(rp.ccH, 9u, 3u) : bits(rp.ccH, 0u, 3u);
    precise vec3 rgb = fma(colorInput(a, 0u, c) - colorInput(b, 1u, c), colorInput(cc, 2u, c), colorInput(d, 3u, c));
    precise float alpha = fma(alphaInput(aa, false, c) - alphaInput(ab, false, c), alphaInput(ac, true, c), alphaInput(ad, false, c));
    return vec4(rgb, alpha);
}

float wrapChannel(float x, float t1, float t2) {
    precise float r = x;
    if (r <= -t1) r += WRAP_RANGE;
    if (r >= t2) r -= WRAP_RANGE;
    return r;
}

vec4 wrapResult(vec4 v, float colorT1, float colorT2) {
    const float lo = 128.5 / 255.0, hi = 383.5 / 255.0;
    return vec4(wrapChannel(v.r, colorT1, colorT2), wrapChannel(v.g, colorT1, colorT2), wrapChannel(v.b, colorT1, colorT2), wrapChannel(v.a, lo, hi));
}

float nextRandom(inout uint state) {
    state = state * 1664525u + 1013904223u;
    return float(state & 0xFFFFFFu) * (1.0 / 16777216.0);
}

// ---------------------------------------------------------------- blender

// A blender value as colour + weight x memory colour, so any mix of the two cycles reduces to
// what the fixed blend state does with the target.
struct BlendValue {
    vec3 color;
    float memory;
};

BlendValue blendColorInput(uint s, BlendValue combined, RDPParams params) {
    if (s == 0u) return combined;
    if (s == 1u) return BlendValue(vec3(0.0), 1.0);
    if (s == 2u) return BlendValue(params.blendColor.rgb, 0.0);
    return BlendValue(params.fogColor.rgb, 0.0);
}

float blendAlphaInput(uint s, float combinedAlpha, float shadeAlpha, RDPParams params) {
    if (s == 0u) return combinedAlpha;
    if (s == 1u) return params.fogColor.a;
    if (s == 2u) return shadeAlpha;
    return 0.0;
}

// `full` evaluates P x A + M x B; otherwise the cycle passes P (a blender without FORCE_BL on a
// fully covered pixel).
BlendValue blendCycle(uint L, uint cycle, bool full, BlendValue combined, float combinedAlpha, float shadeAlpha, RDPParams params) {
    uint p = (cycle == 0u) ? bits(L, 30u, 2u) : bits(L, 28u, 2u);
    uint a = (cycle == 0u) ? bits(L, 26u, 2u) : bits(L, 24u, 2u);
    uint m = (cycle == 0u) ? bits(L, 22u, 2u) : bits(L, 20u, 2u);
    uint b = (cycle == 0u) ? bits(L, 18u, 2u) : bits(L, 16u, 2u);
    BlendValue P = blendColorInput(p, combined, params);
    if (!full) return P;
    BlendValue M = blendColorInput(m, combined, params);
    float A = blendAlphaInput(a, combinedAlpha, shadeAlpha, params);
    // Memory alpha (B = 1) is taken as full coverage.
    precise float B = (b == 0u) ? (1.0 - A) : ((b == 3u) ? 0.0 : 1.0);
    precise vec3 color = P.color * A + M.color * B;
    precise float memory = P.memory * A + M.memory * B;
    return BlendValue(color, memory);
}

bool cycleReadsMemory(uint L, uint cycle) {
    uint p = (cycle == 0u) ? bits(L, 30u, 2u) : bits(L, 28u, 2u);
    uint a = (cycle == 0u) ? bits(L, 26u, 2u) : bits(L, 24u, 2u);
    uint m = (cycle == 0u) ? bits(L, 22u, 2u) : bits(L, 20u, 2u);
    uint b = (cycle == 0u) ? bits(L, 18u, 2u) : bits(L, 16u, 2u);
    return (p == 1u && a != 3u) || (m == 1u && b != 3u);
}

// Whether the description's own pipeline blends with the target (the same rule the CPU applies).
bool descriptionBlends(RenderParams rp, uint cycleType) {
    bool force = (rp.omL & 0x4000u) != 0u;
    if (cycleType == CYCLE_ONE) return force ? cycleReadsMemory(rp.omL, 0u) : bits(rp.omL, 30u, 2u) == 1u;
    if (cycleType == CYCLE_TWO) return force ? (cycleReadsMemory(rp.omL, 1u) || cycleReadsMemory(rp.omL, 0u)) : (bits(rp.omL, 28u, 2u) == 1u || cycleReadsMemory(rp.omL, 0u));
    return false;
}

// ---------------------------------------------------------------- main

void main() {
    RenderParams rp = getRenderParams();
    RenderIndices indices = instanceRenderIndices[gRaster.renderIndex];
    RDPParams params = instanceRDPParams[indices.instanceIndex];
    uint cycleType = bits(rp.omH, 20u, 2u);
    bool copyMode = cycleType == CYCLE_COPY;

    // Level of detail from the screen-space change of tile 0's coordinates, before any branch.
    vec2 tileScale = (indices.rdpTileCount > 0u) ? vec2(rdpTiles[indices.rdpTileIndex].shifts, rdpTiles[indices.rdpTileIndex].shiftt) : vec2(1.0);
    vec2 dx = dFdx(inTexCoord) * tileScale, dy = dFdy(inTexCoord) * tileScale;
    float lod = max(length(dx), length(dy));

#ifndef SPEC_CONSTANTS
    // The uber pipelines neither cull nor clip depth; the description may ask for both.
    if (!copyMode && (rp.flags & 0x4u) != 0u && gl_FrontFacing) discard;
    if ((rp.flags & 0x2u) == 0u && (inClipDepth.x < 0.0 || inClipDepth.x > inClipDepth.y)) discard;
#endif

    uvec2 pixel = uvec2(gl_FragCoord.xy);
    uint randomState = initRand(gFrame.frameCount + gRaster.renderIndex * 0x9E3779B9u, (pixel.y << 16) | (pixel.x & 0xFFFFu), 16u);

#if defined(FLAT_COLOR) || !defined(SPEC_CONSTANTS)
    vec4 flatColor = inColor1;
#else
    vec4 flatColor = inColor0;
#endif

    CombinerInputs c;
    c.combined = vec4(0.0);
    c.prim = params.primColor;
    c.shade = ((rp.flags & 0x8u) != 0u) ? inColor0 : vec4(flatColor.rgb, inColor0.a);
    c.env = params.envColor;
    c.keyCenter = vec3(params.keyCenter[0], params.keyCenter[1], params.keyCenter[2]);
    c.keyScale = vec3(params.keyScale[0], params.keyScale[1], params.keyScale[2]);
    c.k4 = float(params.convertK[4]) * (1.0 / 255.0);
    c.k5 = float(params.convertK[5]) * (1.0 / 255.0);
    c.primLodFraction = params.primLOD.x;
    c.noise = float((randomState * 1664525u + 1013904223u) & 0xFFFFFFu) * (1.0 / 16777216.0);
    c.lodFraction = 0.0;
    if ((rp.omH & 0x10000u) != 0u) {
        if ((rp.flags & 0x10000000u) == 0u) lod *= gFb.resolutionScale.x;
        c.lodFraction = (lod < 1.0) ? lod : clamp(lod / exp2(floor(log2(lod))) - 1.0, 0.0, 1.0);
    }

    // Texels: tile 0 and tile 1 of the call (tile 1 is tile 0 when the call has one tile).
    uint filterMode = (copyMode || bits(rp.omH, 12u, 2u) == 0u) ? 0u : (((rp.flags & 0x10u) != 0u) ? 2u : 1u);
    vec4 samples[2] = vec4[2](vec4(0.0), vec4(0.0));
    bool wanted[2] = bool[2](copyMode || (rp.flags & 0x20000u) != 0u, !copyMode && (rp.flags & 0x40000u) != 0u);
    [[dont_unroll]] for (uint t = 0u; t < 2u; t++) {
        if (indices.rdpTileCount == 0u || !wanted[t]) continue;
        TileSampling s = tileSampling(indices.rdpTileIndex + min(t, indices.rdpTileCount - 1u), t, rp);
        samples[t] = sampleTile(s, tileCoordinate(s.rdp, inTexCoord), filterMode);
    }
    vec4 sample0 = samples[0], sample1 = samples[1];

    const float lo = 128.5 / 255.0, hi = 383.5 / 255.0, wide = 256.0 / 255.0;
    vec4 result;
    float compareAlpha;
    if (copyMode) {
        result = sample0;
        compareAlpha = clamp(wrapChannel(sample0.a, lo, hi), 0.0, 1.0);
    } else if (cycleType == CYCLE_TWO) {
        c.texel0 = sample0;
        c.texel1 = sample1;
        vec4 first = combine(0u, rp, c);
        bool secondPicksCombined = bits(rp.ccL, 0u, 5u) == 0u;
        c.combined = secondPicksCombined ? wrapResult(first, wide, wide) : wrapResult(first, lo, hi);
        c.texel0 = sample1;
        c.texel1 = sample0;
        result = clamp(wrapResult(combine(1u, rp, c), lo, hi), 0.0, 1.0);
        compareAlpha = clamp(wrapChannel(first.a, lo, hi), 0.0, 1.0);
    } else {
        c.texel0 = sample0;
        c.texel1 = sample1;
        result = clamp(wrapResult(combine(1u, rp, c), lo, hi), 0.0, 1.0);
        compareAlpha = result.a;
    }

    uint alphaCompare = bits(rp.omL, 0u, 2u);
    if (alphaCompare == 1u && compareAlpha < params.blendColor.a) discard;
    if (alphaCompare == 3u) {
        nextRandom(randomState);
        if (compareAlpha < nextRandom(randomState)) discard;
    }

    // Blender: non-memory cycles are evaluated here; the memory term is left to the blend state.
    vec3 color = result.rgb;
    float secondAlpha = 1.0;
    if (cycleType == CYCLE_ONE || cycleType == CYCLE_TWO) {
        bool force = (rp.omL & 0x4000u) != 0u;
        BlendValue v = BlendValue(result.rgb, 0.0);
        if (cycleType == CYCLE_TWO) v = blendCycle(rp.omL, 0u, true, v, result.a, c.shade.a, params);
        v = blendCycle(rp.omL, min(cycleType, 1u), force, v, result.a, c.shade.a, params);
        if (descriptionBlends(rp, cycleType)) {
            precise float keep = clamp(v.memory, 0.0, 1.0);
            precise float remaining = 1.0 - keep;
            secondAlpha = remaining;
            precise vec3 unblended = v.color / secondAlpha;
            color = (secondAlpha > 0.0) ? unblended : vec3(0.0);
        } else {
            color = v.color;
        }
    }
    color = clamp(color, 0.0, 1.0);
    // A call the developer tools mark (packed RGBA8888, 0 for none) leans towards the mark's
    // colour by the mark's alpha.
    if (indices.highlightColor != 0u) {
        vec4 mark = unpackUnorm4x8(indices.highlightColor).abgr;
        precise vec3 marked = mix(color, mark.rgb, mark.a);
        color = marked;
    }

    // The target's alpha stands for the pixel's coverage (the low bit of an RGBA16 pixel): full
    // with ALPHA_CVG_SEL unless CVG_X_ALPHA, and with the coverage destination full, whatever
    // the alpha; else alpha.
    bool fullCoverage = ((rp.omL & 0x2000u) != 0u && (rp.omL & 0x1000u) == 0u) || bits(rp.omL, 8u, 2u) == 2u;
    float targetAlpha = fullCoverage ? 1.0 : result.a;
#ifndef SPEC_CONSTANTS
    if (gFrame.viewUbershaders != 0u) color = mix(color, vec3(1.0, 0.0, 1.0), 0.5);
#endif
    outTarget0 = vec4(color, targetAlpha);
    outTarget1 = vec4(secondAlpha);
}
