// Shader descriptions, the pipeline state a description asks for, the uber shader's creation
// lists, and raster pipelines built on this device (single and multisampled).
#include "prism/gpu/raster_shader.h"
#include "program_harness.h"

#include <xxhash.h>

using namespace prism_test;

namespace {

// Arguments come in the order ccL, ccH, omL, omH, flags, whereas the generated text lists omL and
// omH first. That is why 1, 2, 3, 4, 5 appears as omL = 3 and ccL = 1.
Prism::ShaderDescription description(uint32_t ccL, uint32_t ccH, uint32_t omL, uint32_t omH, uint32_t flags) {
    Prism::ShaderDescription d;
    d.ccL = ccL, d.ccH = ccH, d.omL = omL, d.omH = omH, d.flags = flags;
    return d;
}

TEST(ShaderDescription, HashAndText) {
    const auto d = description(1, 2, 3, 4, 5);
    EXPECT_EQ(d.toShader(), "RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 5;");
    EXPECT_EQ(Prism::ShaderDescription{}.toShader(), "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 0;");
    // Values with all bits set must print as unsigned decimals. A signed conversion would give -1
    // and change the shader source.
    EXPECT_EQ(description(0, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu).toShader(),
              "RenderParams rp;rp.omL = 4294967295U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 4294967295;");
    // One block of 20 bytes in field order, seed 0.
    const uint32_t words[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(d.hash(), XXH3_64bits(words, sizeof(words)));
    // The flags take part in the hash, so descriptions that differ only there do not share a hash
    // here.
    EXPECT_NE(d.hash(), description(1, 2, 3, 4, 6).hash());
}

TEST(RasterShaderText, EntryPointsAndFlatColour) {
    std::string vs, ps, vsAgain, psAgain;
    const auto flat = description(1, 2, 3, 4, 0);
    Prism::RasterShader::generateShaderText(flat, false, vs, ps);
    // The second argument must leave the text of both stages unchanged for this description.
    Prism::RasterShader::generateShaderText(flat, true, vsAgain, psAgain);
    EXPECT_EQ(vs, vsAgain);
    EXPECT_EQ(ps, psAgain);
    // toShader already ends in a semicolon and another follows it, so the expected text contains
    // two in a row. The search is for the exact string, so both are needed.
    const std::string params = "RenderParams getRenderParams() {" + flat.toShader() + "; return rp; }";
    for (const std::string *text : {&vs, &ps}) {
        EXPECT_NE(text->find("select_uint"), std::string::npos);
        EXPECT_NE(text->find(params), std::string::npos);
    }
    EXPECT_NE(vs.find("VSMain"), std::string::npos);
    // The flat description adds a second colour semantic to the vertex stage. The smooth variant
    // below must have it in neither stage, so that the two stages keep matching interfaces.
    EXPECT_NE(vs.find(": COLOR1"), std::string::npos);
    EXPECT_NE(ps.find("PSMain"), std::string::npos);
    EXPECT_NE(ps.find("discard"), std::string::npos);
    EXPECT_NE(ps.find("SV_TARGET1"), std::string::npos);
    std::string smoothVS, smoothPS;
    Prism::RasterShader::generateShaderText(description(1, 2, 3, 4, Prism::RenderFlag::SmoothShade), false, smoothVS, smoothPS);
    EXPECT_EQ(smoothVS.find(": COLOR1"), std::string::npos);
    EXPECT_EQ(smoothPS.find(": COLOR1"), std::string::npos);
}

TEST(RasterPipelineState, FromDescriptions) {
    // Copy, Two and Fill are values of one two-bit field in omH, with zero meaning one-cycle, so
    // they cannot be combined. Force is a single bit of omL.
    constexpr uint32_t Copy = 0x200000, Two = 0x100000, Fill = 0x300000, Force = 0x4000;
    // Packs the blender inputs into the upper half of omL, with the two cycles interleaved: p1
    // sits at bit 30 and p2 at bit 28. bl(1, 0, 1, 0) gives 0x40000000 | 0x00400000 = 0x40400000.
    // Second-cycle inputs default to zero.
    auto bl = [](uint32_t p1, uint32_t a1, uint32_t m1, uint32_t b1, uint32_t p2 = 0, uint32_t a2 = 0, uint32_t m2 = 0, uint32_t b2 = 0) {
        return (p1 << 30) | (a1 << 26) | (m1 << 22) | (b1 << 18) | (p2 << 28) | (a2 << 24) | (m2 << 20) | (b2 << 16);
    };
    struct Case {
        const char *name;
        uint32_t omL, omH, flags;
        // Expected results, in the order the rows list them. In omL, 0x10 asks for compare, 0x20
        // for update and 0x100 for coverage add; in flags, 0x2 gives NoN, 0x4 culling and
        // 0x20000000 HDR. The copy row sets compare, update and culling and still expects all
        // three off, while NoN survives.
        bool alphaBlend, culling, zCmp, zUpd, NoN, cvgAdd, usesHDR;
    } cases[] = {
        {"copy ignores blend, culling and depth", 0x30 | bl(1, 0, 1, 0) | Force, Copy, 0x4 | 0x2, false, false, false, false, true, false, false},
        {"one-cycle, memory in P", bl(1, 0, 0, 0), 0, 0, true, false, false, false, false, false, false},
        {"one-cycle, memory in M without FORCE_BL", bl(0, 0, 1, 0), 0, 0, false, false, false, false, false, false, false},
        {"FORCE_BL, memory in P with A zero", bl(1, 3, 0, 0) | Force, 0, 0, false, false, false, false, false, false, false},
        {"FORCE_BL, memory in M with B not zero", bl(0, 0, 1, 0) | Force, 0, 0, true, false, false, false, false, false, false},
        {"FORCE_BL, memory in M with B zero", bl(0, 0, 1, 3) | Force, 0, 0, false, false, false, false, false, false, false},
        {"two-cycle FORCE_BL, second cycle reads memory", bl(0, 0, 0, 0, 0, 0, 1, 0) | Force, Two, 0, true, false, false, false, false, false, false},
        {"two-cycle, memory in second P", bl(0, 0, 0, 0, 1, 0, 0, 0), Two, 0, true, false, false, false, false, false, false},
        {"two-cycle, first cycle reads memory", bl(0, 0, 1, 0), Two, 0, true, false, false, false, false, false, false},
        {"two-cycle, no memory", bl(3, 2, 0, 0), Two, 0, false, false, false, false, false, false, false},
        {"fill never blends", bl(1, 0, 1, 0) | Force, Fill, 0, false, false, false, false, false, false, false},
        {"decal does not compare", 0x10 | 0xC00, 0, 0x4, false, true, false, false, false, false, false},
        {"update alone", 0x20, 0, 0, false, false, false, true, false, false, false},
        {"compare and update, coverage add, HDR", 0x30 | 0x100, 0, 0x20000000 | 0x2, false, false, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        // A new record for each row keeps state from the previous row from hiding a field that was
        // not written.
        Prism::PipelineCreation p;
        Prism::RasterShader::fillPipelineState(description(0, 0, c.omL, c.omH, c.flags), p);
        EXPECT_EQ(p.alphaBlend, c.alphaBlend) << c.name;
        EXPECT_EQ(p.culling, c.culling) << c.name;
        EXPECT_EQ(p.zCmp, c.zCmp) << c.name;
        EXPECT_EQ(p.zUpd, c.zUpd) << c.name;
        EXPECT_EQ(p.NoN, c.NoN) << c.name;
        EXPECT_EQ(p.cvgAdd, c.cvgAdd) << c.name;
        EXPECT_EQ(p.usesHDR, c.usesHDR) << c.name;
        // The state alone is filled in; specialisation constants must stay empty for each row.
        EXPECT_TRUE(p.specConstants.empty());
    }
}

TEST(RasterShaderUberLists, ThreadsAndIndices) {
    using U = Prism::RasterShaderUber;
    EXPECT_EQ(U::creationLists(1), (std::vector<std::vector<uint32_t>>{{0, 1, 2, 3, 4, 5, 6, 7}}));
    // Variants are dealt out in turn, variant i going to list i % 3, so the lists differ in length
    // by at most one: 3, 3 and 2.
    EXPECT_EQ(U::creationLists(3), (std::vector<std::vector<uint32_t>>{{0, 3, 6}, {1, 4, 7}, {2, 5}}));
    const auto twenty = U::creationLists(20);
    // The size is asserted because the loop below indexes eight entries.
    ASSERT_EQ(twenty.size(), 8u);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(twenty[i], std::vector<uint32_t>{i});
    // Zero threads is treated as one, so the variants always have a list to be built from.
    EXPECT_EQ(U::creationLists(0).size(), 1u);
    EXPECT_EQ(U::pipelineStateIndex(false, false, false), 0u);
    EXPECT_EQ(U::pipelineStateIndex(true, true, true), 7u);
    // The flags weigh 1, 2 and 4 in argument order, so (true, false, true) is 1 + 4 = 5.
    EXPECT_EQ(U::pipelineStateIndex(true, false, true), 5u);
}

TEST(RasterMultisampling, Pattern) {
    // With multisampling off the requested count of 8 is ignored and the result is one sample
    // without custom locations.
    EXPECT_EQ(Prism::RasterShader::generateMultisamplingPattern(8, false).sampleCount, 1u);
    EXPECT_FALSE(Prism::RasterShader::generateMultisamplingPattern(8, false).sampleLocationsEnabled);
    const auto eight = Prism::RasterShader::generateMultisamplingPattern(8, true);
    EXPECT_EQ(eight.sampleCount, 8u);
    EXPECT_TRUE(eight.sampleLocationsEnabled);
    EXPECT_EQ(eight.sampleLocations[7].x, 7);
    EXPECT_EQ(eight.sampleLocations[7].y, 0);
}

// Adds nothing to the base fixture; it only gives these device tests a suite name of their own.
class RasterPipelines : public ProgramTest {};

// Both forms build on this device for one sample and for a multisampling record handed in (this
// device has no custom sample locations, so the record carries the count only).
TEST_F(RasterPipelines, UberAndSpecialisedBuild) {
    Prism::OptimizerCacheSPIRV optimizer;
    ASSERT_TRUE(optimizer.initialize());
    // The returned value is a bit mask of sample counts that takes both the colour and the depth
    // format into account, since a pipeline here uses the two together.
    const uint32_t counts = device()->getSampleCountsSupported(Prism::RenderTarget::colorBufferFormat(false), Prism::RenderTarget::depthBufferFormat());
    rhi::RenderMultisampling multi;
    // Bit 4 of the mask stands for four samples; without it the test uses two.
    multi.sampleCount = (counts & 4) ? 4 : 2;
    for (const rhi::RenderMultisampling &ms : {rhi::RenderMultisampling{}, multi}) {
        Prism::RasterShaderUber uber(device(), rhi::RenderShaderFormat::SPIRV, ms, *library, 3);
        // The three creation threads fill the pipelines in the background, so nothing is read from
        // the uber shader before this wait. The assertion stops the test if a creation failed.
        ASSERT_TRUE(uber.waitForPipelineCreation());
        EXPECT_TRUE(uber.waitForPipelineCreation()); // free once done
        // The bits of i are the three flags in index order, so the loop visits each of the eight
        // variants once.
        for (uint32_t i = 0; i < 8; i++) EXPECT_NE(uber.getPipeline(i & 1, i & 2, i & 4), nullptr) << i;
        // These three pipelines are separate members outside the eight variants, but the same wait
        // covers them.
        EXPECT_NE(uber.postBlendDitherNoiseAddPipeline, nullptr);
        EXPECT_NE(uber.postBlendDitherNoiseSubPipeline, nullptr);
        EXPECT_NE(uber.postBlendDitherNoiseSubNegativePipeline, nullptr);
        // Flat and smooth shading generate different stage interfaces, so both are built for each
        // sample count.
        for (uint32_t flags : {0u, uint32_t(Prism::RenderFlag::SmoothShade)}) {
            // The description is two-cycle with FORCE_BL, and 0x00400000 puts memory in the first
            // cycle's M input; 0x30 adds both depth bits and 0x4 culling. The shader borrows the
            // uber shader's pipeline layout, so it lives in the inner scope and is destroyed
            // first.
            Prism::RasterShader shader(device(), description(0x00FF0000u, 0x0000F000u, 0x30 | 0x4000 | 0x00400000u, 0x100000, flags | 0x4), uber.pipelineLayout.get(),
                                       rhi::RenderShaderFormat::SPIRV, ms, optimizer);
            EXPECT_NE(shader.pipeline, nullptr) << "samples " << ms.sampleCount << " flags " << flags;
        }
    }
}

} // namespace
