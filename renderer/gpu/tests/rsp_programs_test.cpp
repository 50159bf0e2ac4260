// Vertex programs (transform and lighting, world positions, modifications, depth tests,
// smooth normals) and the box filter against CPU statements of the same rules.
#include "cpu_reference.h"
#include "prism/gpu/shader_records.h"
#include "program_harness.h"

#include <cmath>
#include <limits>
#include <random>

using namespace prism_test;
using RT = rhi::RenderDescriptorRangeType;
using RL = rhi::RenderTextureLayout;
using rhi::RenderFormat;
using pmath::float2;
using pmath::float3;
using pmath::float4;
using pmath::float4x4;

namespace {

// One vertex as the CPU rules see it. The test does not upload this struct; it splits it field by
// field into twelve separate buffers, so a new field needs its own buffer and binding as well.
// viewProj picks both the matrix and the viewport of the same index.
struct Vertex {
    float3 pos, vel;
    float2 tc, tcVel;
    uint8_t col[4];
    int8_t norm[4];
    // fog counts from one: 0 means no fog and 2 means fogs[1]. lightIndex is the first light of a
    // run of lightCount, and the last light of that run is the ambient one.
    uint32_t viewProj, world, fog, lightIndex, lightCount;
    // Bit 0 turns on generated texture coordinates, bit 1 chooses the arc cosine mapping, and the
    // bits from 2 up index lookAts. The value 7 means generated, arc cosine, lookAts[1].
    uint16_t lookAt;
};

// The tables that a vertex points into. viewports runs parallel to viewProj, so both need the same
// length.
struct Scene {
    std::vector<Vertex> vertices;
    std::vector<float4x4> viewProj, world;
    std::vector<Prism::RSPViewport> viewports;
    std::vector<Prism::RSPFog> fogs;
    std::vector<Prism::RSPLight> lights;
    std::vector<Prism::RSPLookAt> lookAts;
};

float3 xyz(float4 v) { return {v.x, v.y, v.z}; }
// A zero vector comes back unchanged; dividing it by its length would give NaN, which would then
// spread through the dot products.
float3 normalizeIfLong(float3 v) {
    const float l = pmath::length(v);
    return l > 0 ? v / l : v;
}

// The transform-and-lighting rules on the CPU.
void processOnCpu(const Scene &s, uint32_t i, float curFrameWeight, float4 &outPos, float2 &outTc, float4 &outCol) {
    const Vertex &v = s.vertices[i];
    const float4x4 &VP = s.viewProj[v.viewProj];
    const float4x4 &W = s.world[v.world];
    const float3 n = float3(v.norm[0], v.norm[1], v.norm[2]) / 127.0f;
    // The vertex is stepped back along its velocity: weight 1 gives pos itself, weight 0.25 gives
    // pos minus three quarters of vel.
    const float3 p = v.pos - v.vel * (1.0f - curFrameWeight);
    // Vectors are rows here, so the world matrix applies first and translations sit in a matrix's
    // fourth row.
    float4 clip = pmath::mul(pmath::mul(float4(p, 1.0f), W), VP);
    // This has to come before both the fog quotient and the screen divide, since each divides by
    // clip.w.
    if (clip.w == 0.0f) clip.w = 0.000001f;
    float alpha = v.col[3] / 255.0f;
    if (v.fog > 0) {
        const auto &fog = s.fogs[v.fog - 1];
        // Fog replaces the vertex alpha instead of scaling it. A negative z counts as 0, so such a
        // vertex gets offset / 255, clamped to 0..1.
        alpha = std::clamp((std::max(clip.z, 0.0f) / clip.w * fog.mul + fog.offset) / 255.0f, 0.0f, 1.0f);
    }
    float2 tc = v.tc;
    if ((v.lookAt & 1) == 0) {
        // Only plain coordinates move with the frame weight; in the generated branch tcVel has no
        // effect.
        tc -= v.tcVel * (1.0f - curFrameWeight);
    } else {
        const auto &la = s.lookAts[v.lookAt >> 2];
        // With the matrix on the left the direction is multiplied by the transpose of the
        // rotation, which takes it back into the space of the untransformed normal n. Scale in W
        // changes the length, hence the normalization.
        const float3 X = normalizeIfLong(xyz(pmath::mul(W, float4(la.x, 0.0f))));
        const float3 Y = normalizeIfLong(xyz(pmath::mul(W, float4(la.y, 0.0f))));
        // The clamp keeps the acos arguments in range: n is not renormalized after the division by
        // 127, so a dot product may end slightly outside -1..1.
        const float2 d = pmath::clamp(float2(pmath::dot(n, X), pmath::dot(n, Y)), -1.0f, 1.0f);
        // Both mappings take -1..1 to about 0..1024. Linear: d = 1 gives 2 x 512 = 1024. Arc
        // cosine: d = 1 gives acos(-1) = 3.14159, times 325.9493, again about 1024.
        const float2 g = (v.lookAt & 2) ? float2(std::acos(-d.x), std::acos(-d.y)) * 325.9493f : (d + 1.0f) * 512.0f;
        // In this branch the vertex's own tc acts as a scale in 65536ths: a tc of 32768 yields
        // half of g.
        tc = tc / 65536.0f * g;
    }
    float3 rgb;
    if (v.lightCount == 0) {
        rgb = float3(v.col[0], v.col[1], v.col[2]) / 255.0f;
    } else {
        // The run's last light only supplies the starting colour and the loop stops before it.
        // With lightIndex 0 and lightCount 3, light 2 is ambient and lights 0 and 1 are added to
        // it. A count of 0 must not get here, as last would then lie before first.
        const uint32_t first = v.lightIndex, last = first + v.lightCount - 1;
        rgb = s.lights[last].col;
        for (uint32_t j = first; j < last; j++) {
            const auto &light = s.lights[j];
            // kc of 0 marks a directional light, whose posDir is a direction; with other values
            // posDir is a position in world space.
            if (light.kc == 0) {
                const float3 D = normalizeIfLong(xyz(pmath::mul(W, float4(light.posDir, 0.0f))));
                rgb += light.col * std::max(pmath::dot(n, D), 0.0f);
            } else {
                // The offset starts from v.pos, not from the stepped-back p, so rgb does not
                // depend on curFrameWeight.
                const float3 vv = light.posDir - xyz(pmath::mul(float4(v.pos, 1.0f), W));
                // z squared counts twice, so D is not a unit vector unless vv.z is 0: an offset of
                // (0, 0, 2) has len 2.83 and D.z 0.71. Both the angle term and the attenuation
                // depend on this length.
                const float len = std::sqrt(vv.x * vv.x + vv.y * vv.y + 2.0f * vv.z * vv.z);
                const float3 D = len > 0 ? vv / len : vv;
                const float3 D2 = xyz(pmath::mul(W, float4(D, 0.0f)));
                // For kc 8, kl 300, kq 900 and len 10 this is 0.5 + 0.5 + 0.092 + 0.172 = 1.264,
                // so q is about 0.79.
                const float attenuation = 0.5f + float(light.kc) / 16.0f + float(light.kl) / 32768.0f * len + float(light.kq) / 524288.0f * len * len;
                const float q = 1.0f / attenuation;
                // The last factor is the remainder of q divided by a number just above 1: 0.79
                // stays 0.79, while 1.5 wraps to about 0.5 instead of saturating. The factor 4 on
                // the dot product means full strength is reached from 0.25 upward.
                rgb += light.col * std::clamp(4.0f * pmath::dot(n, D2), 0.0f, 1.0f) * (q - 1.0000009536743164f * std::trunc(q / 1.0000009536743164f));
            }
        }
        rgb = pmath::min(rgb, float3(1.0f));
    }
    const auto &vp = s.viewports[v.viewProj];
    // Dividing y by -w turns the y axis over: with scale and translate both 120, a clip y / w of 1
    // lands on 0 and -1 lands on 240.
    const float3 screen = float3(clip.x / clip.w, clip.y / -clip.w, clip.z / clip.w) * vp.scale + vp.translate;
    outPos = float4(screen, clip.w);
    outTc = tc;
    outCol = float4(rgb, alpha);
}

// b is the expected value and sets the relative part of the tolerance: at 300 a difference of
// 0.031 passes. A NaN on either side fails, because comparisons with NaN are false.
bool near(float a, float b) { return std::fabs(a - b) <= 1e-3f + 1e-4f * std::fabs(b); }

class RspPrograms : public ProgramTest {};

// Runs the same vertices through the program and through processOnCpu. Expectations are computed
// from the generated data, so changing the seed or the tables needs no new constants, except for
// the last vertex, whose fog alpha and w are also checked by hand.
TEST_F(RspPrograms, TransformAndLightingMatchTheCpu) {
    Scene s;
    // Projection 0: a perspective-like matrix; projection 1 makes w = x, so a vertex at x = 0
    // has clip w 0 with a non-zero z (the w rule must come before the fog divide).
    s.viewProj = {float4x4{{1.2f, 0, 0, 0}, {0, 1.6f, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -2.0f, 0}}, float4x4{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}};
    s.viewports = {{{160, 120, 511}, {160, 120, 511}}, {{1, 1, 1}, {0, 0, 0}}};
    s.world = {pmath::mul(float4x4::scale(2, 2, 2), float4x4::translation(1, -2, 10)),
               float4x4{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.25f, 20, 1}}, float4x4::identity()};
    s.fogs = {{-1e-5f, 300.0f}, {2.0f, -40.0f}};
    s.lights = {{{0.3f, 0.8f, -0.5f}, {0.5f, 0.2f, 0.1f}, {}, 0, 0, 0},
                {{5, 3, 12}, {0.4f, 0.9f, 0.3f}, {}, 8, 300, 900},
                {{0, 0, 0}, {0.1f, 0.1f, 0.15f}, {}, 0, 0, 0}};
    s.lookAts = {{{1, 0, 0}, {0, 1, 0}}, {{0.6f, 0.8f, 0}, {0, 0.6f, 0.8f}}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (uint32_t i = 0; i < 70; i++) {
        Vertex v{};
        v.pos = {u(rng), u(rng), u(rng)};
        v.vel = {u(rng) * 0.1f, u(rng) * 0.1f, u(rng) * 0.1f};
        v.tc = {u(rng) * 100, u(rng) * 100};
        v.tcVel = {u(rng), u(rng)};
        for (auto &c : v.col) c = uint8_t(rng());
        const float3 n = pmath::normalize(float3(u(rng), u(rng), u(rng)));
        v.norm[0] = int8_t(n.x * 127), v.norm[1] = int8_t(n.y * 127), v.norm[2] = int8_t(n.z * 127);
        v.world = i % 2;
        // Fog, lights and generated coordinates repeat every 3, 4 and 5 vertices, so they meet in
        // different combinations. Vertex 58 is the first to have all three (58 % 3 = 1, 58 % 4 =
        // 2, 58 % 5 = 3); a loop of fewer than 59 would lose that case.
        v.fog = (i % 3 == 1) ? 2 : 0;
        if (i % 4 == 2) v.lightIndex = 0, v.lightCount = 3;
        // Odd vertices get the arc cosine mapping with lookAts[1], even ones the linear mapping
        // with lookAts[0]: vertex 3 stores 7, vertex 8 stores 1.
        if (i % 5 == 3) v.lookAt = uint16_t(1 | ((i % 2) << 1) | ((i % 2) << 2));
        s.vertices.push_back(v);
    }
    // The w = 0 vertex with fog.
    Vertex wz{};
    // Under the identity world and projection 1 this becomes clip (0, 1, 5, 0). The velocity stays
    // zero, so x and therefore w remain 0 at both frame weights.
    wz.pos = {0, 1, 5};
    wz.viewProj = 1;
    wz.world = 2;
    wz.fog = 1;
    // Without fog the alpha would be 1, which differs from the fogged (-50 + 300) / 255 = 0.98, so
    // a skipped fog step shows.
    wz.col[3] = 255;
    s.vertices.push_back(wz);
    const uint32_t count = uint32_t(s.vertices.size());

    std::vector<float> pos, vel, tc, tcVel;
    std::vector<uint8_t> col;
    std::vector<int8_t> norm;
    std::vector<uint32_t> vpIdx, worldIdx, fogIdx, lightIdx, lightCount;
    std::vector<uint16_t> lookAt;
    // Each field goes into its own tightly packed array, free of the padding in Vertex.
    for (const Vertex &v : s.vertices) {
        pos.insert(pos.end(), {v.pos.x, v.pos.y, v.pos.z});
        vel.insert(vel.end(), {v.vel.x, v.vel.y, v.vel.z});
        tc.insert(tc.end(), {v.tc.x, v.tc.y});
        tcVel.insert(tcVel.end(), {v.tcVel.x, v.tcVel.y});
        col.insert(col.end(), v.col, v.col + 4);
        norm.insert(norm.end(), v.norm, v.norm + 4);
        vpIdx.push_back(v.viewProj);
        worldIdx.push_back(v.world);
        fogIdx.push_back(v.fog);
        lightIdx.push_back(v.lightIndex);
        lightCount.push_back(v.lightCount);
        lookAt.push_back(v.lookAt);
    }
    // The view is made from the buffer, so the two are kept together until the dispatches are
    // done; members are destroyed in reverse order, the view first.
    struct Formatted {
        std::unique_ptr<rhi::RenderBuffer> buffer;
        std::unique_ptr<rhi::RenderBufferFormattedView> view;
    };
    // The order of the add calls below is the binding order: entry k is bound at binding k + 1.
    // Swapping two calls would feed the program the wrong stream.
    std::vector<Formatted> inputs;
    auto add = [&](auto &vec, RenderFormat f) {
        Formatted fb;
        fb.buffer = buffer(vec);
        fb.view = fb.buffer->createBufferFormattedView(f);
        inputs.push_back(std::move(fb));
    };
    // One element per float, not per vertex: vertex i occupies elements 3i to 3i + 2.
    add(pos, RenderFormat::R32_FLOAT);
    add(vel, RenderFormat::R32_FLOAT);
    add(tc, RenderFormat::R32_FLOAT);
    add(tcVel, RenderFormat::R32_FLOAT);
    add(col, RenderFormat::R8_UINT);
    add(norm, RenderFormat::R8_SINT);
    add(vpIdx, RenderFormat::R32_UINT);
    add(worldIdx, RenderFormat::R32_UINT);
    add(fogIdx, RenderFormat::R32_UINT);
    add(lightIdx, RenderFormat::R32_UINT);
    add(lightCount, RenderFormat::R32_UINT);
    add(lookAt, RenderFormat::R16_UINT);
    auto viewports = buffer(s.viewports);
    auto fogs = buffer(s.fogs);
    auto lights = buffer(s.lights);
    auto lookAts = buffer(s.lookAts);
    auto viewProj = buffer(s.viewProj);
    auto world = buffer(s.world);
    auto dstPos = buffer(nullptr, 0, count * 16);
    auto dstTc = buffer(nullptr, 0, count * 8);
    auto dstCol = buffer(nullptr, 0, count * 16);

    rhi::RenderDescriptorSetDesc desc;
    // setBuffer takes the position of a range in this list, not its binding number. Bindings start
    // at 1, so the position is the binding minus 1.
    for (uint32_t b = 1; b <= 12; b++) desc.ranges.push_back(range(RT::FORMATTED_BUFFER, b));
    for (uint32_t b = 13; b <= 18; b++) desc.ranges.push_back(range(RT::STRUCTURED_BUFFER, b));
    for (uint32_t b = 19; b <= 21; b++) desc.ranges.push_back(range(RT::READ_WRITE_STRUCTURED_BUFFER, b));
    auto set0 = device()->createDescriptorSet(desc);
    for (uint32_t k = 0; k < 12; k++) set0->setBuffer(k, inputs[k].buffer.get(), 0, 0, inputs[k].view.get());
    // The order must follow bindings 13 to 21: six inputs, then the three outputs.
    rhi::RenderBuffer *structured[] = {viewports.get(), fogs.get(), lights.get(), lookAts.get(), viewProj.get(), world.get(), dstPos.get(), dstTc.get(), dstCol.get()};
    for (uint32_t k = 0; k < 9; k++) set0->setBuffer(12 + k, structured[k]);

    // Weight 1 leaves positions and coordinates as stored; 0.25 brings the velocities in. Both
    // passes write the same output buffers, so the results are read back inside the loop.
    for (float weight : {1.0f, 0.25f}) {
        Prism::RSPProcessCB cb{0, count, 0.0f, weight};
        // Rounded up: 71 vertices give 134 / 64 = 2 groups. Rounding down would leave out the last
        // seven, the w = 0 vertex among them.
        dispatch(library->rspProcess, {set0.get()}, &cb, (count + 63) / 64);
        auto gpuPos = readAs<float4>(dstPos.get(), count);
        auto gpuTc = readAs<float2>(dstTc.get(), count);
        auto gpuCol = readAs<float4>(dstCol.get(), count);
        for (uint32_t i = 0; i < count; i++) {
            float4 p, c;
            float2 t;
            processOnCpu(s, i, weight, p, t, c);
            for (int k = 0; k < 4; k++) EXPECT_PRED2(near, gpuPos[i][k], p[k]) << "vertex " << i << " pos " << k;
            for (int k = 0; k < 2; k++) EXPECT_PRED2(near, gpuTc[i][k], t[k]) << "vertex " << i << " tc " << k;
            for (int k = 0; k < 4; k++) EXPECT_PRED2(near, gpuCol[i][k], c[k]) << "vertex " << i << " col " << k;
        }
        // The w = 0 vertex: w becomes 1e-6 before the fog divide, so its fog alpha is the finite
        // (5 / 1e-6 x -1e-5 + 300) / 255, not what an infinite quotient would give.
        const float4 last = gpuCol[count - 1];
        EXPECT_NEAR(last.w, (5.0f / 0.000001f * -1e-5f + 300.0f) / 255.0f, 1e-3f);
        EXPECT_FLOAT_EQ(gpuPos[count - 1].w, 0.000001f);
    }
}

// Checks a range that does not start at vertex 0, with separate matrices for the current and the
// previous position.
TEST_F(RspPrograms, WorldPositionsNormalsAndMotion) {
    const uint32_t count = 5;
    std::vector<float> pos, vel;
    std::vector<int8_t> norm;
    std::vector<uint32_t> indices;
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (uint32_t i = 0; i < count; i++) {
        pos.insert(pos.end(), {u(rng), u(rng), u(rng)});
        vel.insert(vel.end(), {u(rng), u(rng), u(rng)});
        // In the other branch the unsigned subtraction wraps below zero and the cast to int8_t
        // brings the value back to -100..99.
        if (i == 2) norm.insert(norm.end(), {0, 0, 0, 0}); // a zero normal stays (0, 0, 0, 1)
        else norm.insert(norm.end(), {int8_t(rng() % 200 - 100), int8_t(rng() % 200 - 100), int8_t(rng() % 200 - 100), 0});
        indices.push_back(i % 2);
    }
    // The first matrix scales each axis differently, so transforming a normal by it instead of by
    // its inverse transpose would give a visibly different direction.
    std::vector<float4x4> worldMats = {pmath::mul(float4x4::scale(1, 2, 3), float4x4::translation(4, 5, 6)), float4x4{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {1, 1, 1, 1}}};
    // The previous matrices are unrelated to the current ones, so using the wrong set changes the
    // motion.
    std::vector<float4x4> invT(2), prevMats = {float4x4::translation(1, 0, 0), float4x4::scale(2, 2, 2)};
    for (int m = 0; m < 2; m++) {
        float4x4 inv;
        ASSERT_TRUE(pmath::inverse(worldMats[m], inv));
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale: a
        // scale of (1, 2, 3) becomes (1, 1/2, 1/3).
        invT[m] = pmath::transpose(inv);
    }
    struct Formatted {
        std::unique_ptr<rhi::RenderBuffer> buffer;
        std::unique_ptr<rhi::RenderBufferFormattedView> view;
    } inputs[4];
    inputs[0].buffer = buffer(pos);
    inputs[0].view = inputs[0].buffer->createBufferFormattedView(RenderFormat::R32_FLOAT);
    inputs[1].buffer = buffer(vel);
    inputs[1].view = inputs[1].buffer->createBufferFormattedView(RenderFormat::R32_FLOAT);
    inputs[2].buffer = buffer(norm);
    inputs[2].view = inputs[2].buffer->createBufferFormattedView(RenderFormat::R8_SINT);
    inputs[3].buffer = buffer(indices);
    inputs[3].view = inputs[3].buffer->createBufferFormattedView(RenderFormat::R32_UINT);
    auto world = buffer(worldMats), inverse = buffer(invT), previous = buffer(prevMats);
    auto dstPos = buffer(nullptr, 0, count * 16), dstNorm = buffer(nullptr, 0, count * 16), dstVel = buffer(nullptr, 0, count * 16);
    rhi::RenderDescriptorSetDesc desc;
    for (uint32_t b = 1; b <= 4; b++) desc.ranges.push_back(range(RT::FORMATTED_BUFFER, b));
    for (uint32_t b = 5; b <= 7; b++) desc.ranges.push_back(range(RT::STRUCTURED_BUFFER, b));
    for (uint32_t b = 8; b <= 10; b++) desc.ranges.push_back(range(RT::READ_WRITE_STRUCTURED_BUFFER, b));
    auto set0 = device()->createDescriptorSet(desc);
    for (uint32_t k = 0; k < 4; k++) set0->setBuffer(k, inputs[k].buffer.get(), 0, 0, inputs[k].view.get());
    // Positions 4 to 9 in the set, that is bindings 5 to 10: three matrix tables, then three
    // outputs.
    rhi::RenderBuffer *rest[] = {world.get(), inverse.get(), previous.get(), dstPos.get(), dstNorm.get(), dstVel.get()};
    for (uint32_t k = 0; k < 6; k++) set0->setBuffer(4 + k, rest[k]);
    Prism::RSPWorldCB cb{1, count - 1, 0.25f, 0.75f}; // vertices 1..4
    dispatch(library->rspWorld, {set0.get()}, &cb, 1);
    auto gotPos = readAs<float4>(dstPos.get(), count), gotNorm = readAs<float4>(dstNorm.get(), count), gotVel = readAs<float4>(dstVel.get(), count);
    EXPECT_EQ(gotPos[0], float4(0, 0, 0, 0)); // before vertexStart: untouched
    for (uint32_t i = 1; i < count; i++) {
        const uint32_t m = indices[i];
        const float3 p(pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]), v(vel[3 * i], vel[3 * i + 1], vel[3 * i + 2]);
        // The current position uses weight 0.75 and so steps back a quarter of the velocity; the
        // previous one uses 0.25 and steps back three quarters. Motion is the difference of the
        // two transformed points.
        const float4 cur = pmath::mul(float4(p - v * (1.0f - 0.75f), 1.0f), worldMats[m]);
        const float4 prev = pmath::mul(float4(p - v * (1.0f - 0.25f), 1.0f), prevMats[m]);
        const float3 n(norm[4 * i], norm[4 * i + 1], norm[4 * i + 2]);
        // The zero normal is split off because normalizing it would divide by zero; its w is still
        // 1.
        const float4 expectedNorm = (n == float3(0.0f)) ? float4(0, 0, 0, 1) : float4(pmath::normalize(xyz(pmath::mul(float4(n, 0.0f), invT[m]))), 1.0f);
        for (int k = 0; k < 4; k++) {
            EXPECT_PRED2(near, gotPos[i][k], cur[k]) << i;
            EXPECT_PRED2(near, gotVel[i][k], (cur - prev)[k]) << i;
            EXPECT_PRED2(near, gotNorm[i][k], expectedNorm[k]) << i;
        }
    }
}

TEST_F(RspPrograms, ScreenPositionModifications) {
    std::vector<float4> screen(6, float4(9, 9, 9, 1));
    auto screenPos = buffer(screen);
    // Vertex 3 depth to 0.5; vertex 4 x to -2.5 and y to 3.25 (signed quarter pixels).
    const uint32_t xy = (uint32_t(uint16_t(int16_t(-10))) << 16) | uint16_t(13);
    // Pairs of target and value. Target 7 = 2 x 3 + 1 is vertex 3, depth; 8 = 2 x 4 + 0 is vertex
    // 4, x and y. The depth is 0x8000 / 65536 = 0.5, and xy holds -10 / 4 = -2.5 in the high half
    // and 13 / 4 = 3.25 in the low half.
    std::vector<uint32_t> words = {7, 0x8000, 8, xy};
    auto modify = buffer(words);
    auto view = modify->createBufferFormattedView(RenderFormat::R32_UINT);
    auto set0 = set({range(RT::FORMATTED_BUFFER, 1), range(RT::READ_WRITE_STRUCTURED_BUFFER, 2)});
    set0->setBuffer(0, modify.get(), 0, 0, view.get());
    set0->setBuffer(1, screenPos.get());
    // Counts pairs, not words: four words make two modifications.
    Prism::RSPModifyCB cb{2};
    dispatch(library->rspModify, {set0.get()}, &cb, 1);
    auto out = readAs<float4>(screenPos.get(), 6);
    // The components not addressed keep their 9, so the depth write must leave x and y alone and
    // the next one must leave z alone.
    EXPECT_EQ(out[3], float4(9, 9, 0.5f, 1));
    EXPECT_EQ(out[4], float4(-2.5f, 3.25f, 9, 1));
    EXPECT_EQ(out[0], float4(9, 9, 9, 1));
}

TEST_F(RspPrograms, VertexDepthTestCollapsesHiddenVerticesAndSkipsNonFinitePositions) {
    const uint32_t w = 8, h = 8;
    std::vector<float> depth(w * h, 0.5f);
    // Row 3, column 2: the texel under (2.5, 3.5). It is nearer than the 0.5 elsewhere, so the
    // first two cases fail if another texel is read.
    depth[3 * w + 2] = 0.25f;
    auto background = texture(w, h, RenderFormat::R32_FLOAT, depth.data(), RL::SHADER_READ);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float4 screen;
        bool hidden;
    } cases[] = {
        {{2.5f, 3.5f, 0.25f, 1}, true},   // equal depth counts as hidden
        {{2.5f, 3.5f, 0.2f, 1}, false},   // in front
        {{5.0f, 1.0f, 0.6f, 1}, true},    // behind
        {{nan, 1.0f, 0.9f, 1}, false},    // no texel: visible
        {{1.0f, inf, 0.9f, 1}, false},
        {{-inf, -inf, 0.9f, 1}, false},
        {{1e30f, 2.0f, 0.6f, 1}, true},   // far right: the edge texel (0.5) hides it
        {{-40.0f, -3.0f, 0.4f, 1}, false} // far top-left: the edge texel (0.5) is behind it
    };
    std::vector<float4> screen;
    for (auto &c : cases) screen.push_back(c.screen);
    auto screenPos = buffer(screen);
    // Values from 10 up cannot be confused with the vertex numbers 0 to 7 that replace them. With
    // source start 1 a visible vertex yields 11, 12, 13.
    std::vector<uint32_t> src = {10, 11, 12, 13, 14, 15};
    auto srcIndices = buffer(src);
    auto dstIndices = buffer(nullptr, 0, 6 * 4);
    auto set0 = set({range(RT::STRUCTURED_BUFFER, 1), range(RT::STRUCTURED_BUFFER, 2), range(RT::READ_WRITE_STRUCTURED_BUFFER, 3)});
    auto set1 = set({range(RT::CONSTANT_BUFFER, 0), range(RT::TEXTURE, 1), range(RT::TEXTURE, 2)});
    auto params = buffer(nullptr, 0, 256);
    set0->setBuffer(0, screenPos.get());
    set0->setBuffer(1, srcIndices.get());
    set0->setBuffer(2, dstIndices.get());
    set1->setBuffer(0, params.get());
    set1->setTexture(1, background.get(), RL::SHADER_READ);
    set1->setTexture(2, background.get(), RL::SHADER_READ);
    // Each case dispatches separately and overwrites the same three indices, so they must be read
    // before the next one runs.
    for (uint32_t v = 0; v < std::size(cases); v++) {
        Prism::RSPVertexTestZCB cb;
        cb.resolutionScale = {1, 1};
        cb.vertexIndex = v;
        cb.srcIndexStart = 1;
        cb.dstIndexStart = 2;
        cb.indexCount = 3;
        dispatch(library->rspVertexTestZ, {set0.get(), set1.get()}, &cb, 1);
        auto out = readAs<uint32_t>(dstIndices.get(), 6);
        // A hidden vertex has its own number written to all three corners, which makes a triangle
        // without area; a visible one has the source indices copied.
        for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(out[2 + k], cases[v].hidden ? v : src[1 + k]) << "case " << v;
    }
}

TEST_F(RspPrograms, SmoothNormalsOverARangeNotAMultipleOfTheGroup) {
    // A strip of triangles on a bent surface; corners closer than 1 with the same colour share normals.
    std::vector<float4> positions;
    std::vector<uint32_t> colors, faces;
    for (uint32_t i = 0; i < 30; i++) {
        // The strip keeps one corner order, so neighbouring faces point to opposite sides. Vertex
        // 1 lies only in faces 0 and 1, whose normals would cancel to zero on a flat strip; the i
        // * i term in z bends it and leaves a direction to normalize.
        positions.push_back(float4(float(i) * 0.7f, float(i % 2), 0.1f * float(i * i) * 0.05f, 1));
        colors.push_back(i < 15 ? 0xFF0000FFu : 0x00FF00FFu);
    }
    for (uint32_t i = 0; i + 2 < 30; i++) faces.insert(faces.end(), {i, i + 1, i + 2});
    // 28 triangles, 84 indices. Taken before the two leading entries are inserted, so it counts
    // only real corners.
    const uint32_t indexCount = uint32_t(faces.size());
    // 99 is outside the 30 vertices, so a program that ignored the start offset would build wrong
    // triangles.
    faces.insert(faces.begin(), {99, 99}); // indexStart 2
    auto pos = buffer(positions);
    auto col = buffer(colors);
    auto idx = buffer(faces);
    auto out = buffer(nullptr, 0, 30 * 16);
    auto set0 = set({range(RT::STRUCTURED_BUFFER, 1), range(RT::STRUCTURED_BUFFER, 2), range(RT::STRUCTURED_BUFFER, 3), range(RT::READ_WRITE_STRUCTURED_BUFFER, 4)});
    set0->setBuffer(0, pos.get());
    set0->setBuffer(1, col.get());
    set0->setBuffer(2, idx.get());
    set0->setBuffer(3, out.get());
    Prism::RSPSmoothNormalCB cb{2, indexCount};
    dispatch(library->rspSmoothNormal, {set0.get()}, &cb, 1);
    auto normals = readAs<float4>(out.get(), 30);
    for (uint32_t v = 0; v < 30; v++) {
        float3 sum(0.0f);
        const float3 pv = xyz(positions[v]);
        for (uint32_t t = 0; t * 3 < indexCount; t++) {
            const uint32_t c[3] = {faces[2 + 3 * t], faces[3 + 3 * t], faces[4 + 3 * t]};
            // Normalized before summing, so a large face weighs no more than a small one.
            const float3 face = pmath::normalize(pmath::cross(xyz(positions[c[1]]) - xyz(positions[c[0]]), xyz(positions[c[2]]) - xyz(positions[c[0]])));
            for (uint32_t k : c) {
                const float3 d = xyz(positions[k]) - pv;
                // Compares squared distances, limit included. A vertex is at distance 0 from
                // itself, so its own faces count: vertex 2 takes in faces 0, 1 and 2.
                if (pmath::dot(d, d) <= 1.0f && colors[k] == colors[v]) sum += face;
            }
        }
        const float3 expected = pmath::normalize(sum);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(normals[v][k], expected[k], 1e-4f) << v;
        EXPECT_EQ(normals[v].w, 1.0f);
    }
}

TEST_F(RspPrograms, BoxFilterWritesOnlyInsideAnOutputThatIsNotAMultipleOfEight) {
    // 426 x 12 halved to 213 x 6: 27 x 1 groups cover 216 columns and 8 rows.
    const uint32_t iw = 426, ih = 12, ow = 213, oh = 6;
    std::vector<float> input(iw * ih * 4);
    // Red rises along x and green along y, so a shift on either axis shows; blue is irregular
    // between neighbours, and the constant alpha must average to exactly 1.
    for (uint32_t i = 0; i < iw * ih; i++) {
        input[i * 4 + 0] = float(i % iw) / float(iw);
        input[i * 4 + 1] = float(i / iw) / float(ih);
        input[i * 4 + 2] = float((i * 7) % 13) / 13.0f;
        input[i * 4 + 3] = 1.0f;
    }
    auto in = texture(iw, ih, RenderFormat::R32G32B32A32_FLOAT, input.data(), RL::SHADER_READ);
    auto out = texture(ow, oh, RenderFormat::R32G32B32A32_FLOAT, nullptr, RL::GENERAL, rhi::RenderTextureFlag::UNORDERED_ACCESS);
    auto set0 = set({range(RT::TEXTURE, 1), range(RT::READ_WRITE_TEXTURE, 2)});
    set0->setTexture(0, in.get(), RL::SHADER_READ);
    set0->setTexture(1, out.get(), RL::GENERAL);
    Prism::BoxFilterCB cb{{int(iw), int(ih)}, {2, 2}, {0, 0}};
    // Rounded up to whole groups of 8 x 8: (213 + 7) / 8 = 27 and (6 + 7) / 8 = 1.
    dispatch(library->boxFilter, {set0.get()}, &cb, (ow + 7) / 8, (oh + 7) / 8);
    auto bytes = read(out.get(), ow, oh, 16);
    const auto *px = reinterpret_cast<const float *>(bytes.data());
    for (uint32_t y = 0; y < oh; y++) {
        for (uint32_t x = 0; x < ow; x++) {
            for (int c = 0; c < 4; c++) {
                float sum = 0;
                for (uint32_t j = 0; j < 2; j++) {
                    // Output (1, 0) averages input columns 2 and 3 of rows 0 and 1. The last
                    // output, (212, 5), takes columns 424 and 425 of rows 10 and 11, exactly the
                    // input's far corner.
                    for (uint32_t i = 0; i < 2; i++) sum += input[((y * 2 + j) * iw + x * 2 + i) * 4 + c];
                }
                // ASSERT stops at the first mismatch; a wrong filter could otherwise print up to
                // 213 x 6 x 4 = 5112 failures.
                ASSERT_NEAR(px[(y * ow + x) * 4 + c], sum / 4.0f, 1e-5f) << x << "," << y;
            }
        }
    }
}

} // namespace
