// The raster interface on this device: the raster layout (common set, texture arrays, framebuffer
// set) takes the raster modules, and the post-blend dither-noise programs follow their rules.
#include "cpu_reference.h"
#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/raster_interface.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/shader_records.h"
#include "prism_shaders.h"
#include "program_harness.h"

using namespace prism_test;
using RL = rhi::RenderTextureLayout;

namespace {

// Both tests build their pipelines against the one layout made here, so a program whose bindings
// stray from the shared sets fails where its pipeline is created or drawn.
class RasterInterface : public ProgramTest {
  protected:
    // The order in desc.descriptorSetDescs fixes the set numbers: common is 0, the same texture
    // description fills 1 and 2, and the framebuffer set is 3. The common set gets no device here
    // because only its description is read; PostBlendDitherNoise passes one, since it binds a real
    // set.
    std::unique_ptr<rhi::RenderPipelineLayout> rasterLayout() {
        const auto &caps = device()->getCapabilities();
        Prism::FramebufferRendererDescriptorCommonSet common(library->samplerLibrary, caps.raytracing);
        Prism::FramebufferRendererDescriptorTextureSet textures(64, caps);
        Prism::FramebufferRendererDescriptorFramebufferSet framebuffer;
        rhi::RenderPipelineLayoutDesc desc;
        desc.descriptorSetDescs = {common.getDesc(), textures.getDesc(), textures.getDesc(), framebuffer.getDesc()};
        desc.pushConstantRanges = {{0, 32, rhi::RenderShaderStageFlag::VERTEX | rhi::RenderShaderStageFlag::PIXEL}};
        return device()->createPipelineLayout(desc);
    }
    std::unique_ptr<rhi::RenderShader> module(const uint8_t *code, size_t size, const char *entry) {
        return device()->createShader(code, size, entry, rhi::RenderShaderFormat::SPIRV);
    }
};

TEST_F(RasterInterface, RasterModulesBuildPipelinesOnTheRasterLayout) {
    auto layout = rasterLayout();
    ASSERT_NE(layout, nullptr);
    // The multisampled rows reuse the vertex modules of the first three rows; only the pixel
    // module has a multisampled form.
    struct Pair {
        const uint8_t *vs;
        size_t vsSize;
        const uint8_t *ps;
        size_t psSize;
        bool multisampled;
    } pairs[] = {
        {RasterVSDynamicBlobSPIRV, RasterVSDynamicBlobSPIRV_size, RasterPSDynamicBlobSPIRV, RasterPSDynamicBlobSPIRV_size, false},
        {RasterVSSpecConstantBlobSPIRV, RasterVSSpecConstantBlobSPIRV_size, RasterPSSpecConstantBlobSPIRV, RasterPSSpecConstantBlobSPIRV_size, false},
        {RasterVSSpecConstantFlatBlobSPIRV, RasterVSSpecConstantFlatBlobSPIRV_size, RasterPSSpecConstantFlatBlobSPIRV, RasterPSSpecConstantFlatBlobSPIRV_size, false},
        {RasterVSDynamicBlobSPIRV, RasterVSDynamicBlobSPIRV_size, RasterPSDynamicMSBlobSPIRV, RasterPSDynamicMSBlobSPIRV_size, true},
        {RasterVSSpecConstantBlobSPIRV, RasterVSSpecConstantBlobSPIRV_size, RasterPSSpecConstantMSBlobSPIRV, RasterPSSpecConstantMSBlobSPIRV_size, true},
        {RasterVSSpecConstantFlatBlobSPIRV, RasterVSSpecConstantFlatBlobSPIRV_size, RasterPSSpecConstantFlatMSBlobSPIRV, RasterPSSpecConstantFlatMSBlobSPIRV_size, true},
    };
    // The result is a bit mask in which bit value n stands for n samples. A mask of 7 (1, 2 and 4
    // samples) picks 4, and a mask of 3 picks 2.
    const uint32_t counts = device()->getSampleCountsSupported(Prism::RenderTarget::colorBufferFormat(false), Prism::RenderTarget::depthBufferFormat());
    const uint32_t msCount = (counts & 4) ? 4 : 2;
    // The SRC1 blend factors read the pixel program's second output and are valid only with
    // dual-source blending, so without it the pipelines are built unblended.
    const bool dual = device()->getCapabilities().dualSourceBlending;
    for (const Pair &p : pairs) {
        auto vs = module(p.vs, p.vsSize, "VSMain");
        auto ps = module(p.ps, p.psSize, "PSMain");
        ASSERT_TRUE(vs && ps);
        rhi::RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = layout.get();
        desc.vertexShader = vs.get();
        desc.pixelShader = ps.get();
        desc.inputSlots = Prism::RasterInputSlots;
        desc.inputSlotsCount = 3;
        desc.inputElements = Prism::RasterInputElements;
        desc.inputElementsCount = 3;
        desc.frontFaceClockwise = true;
        desc.depthEnabled = true;
        desc.depthWriteEnabled = true;
        desc.depthFunction = rhi::RenderComparisonFunction::LESS;
        desc.depthTargetFormat = Prism::RenderTarget::depthBufferFormat();
        desc.renderTargetFormat[0] = Prism::RenderTarget::colorBufferFormat(false);
        desc.renderTargetCount = 1;
        if (dual) {
            // The colour result is source * a1 + target * (1 - a1), where a1 is the alpha of the
            // second output.
            desc.renderTargetBlend[0].blendEnabled = true;
            desc.renderTargetBlend[0].srcBlend = rhi::RenderBlend::SRC1_ALPHA;
            desc.renderTargetBlend[0].dstBlend = rhi::RenderBlend::INV_SRC1_ALPHA;
        }
        if (p.multisampled) desc.multisampling.sampleCount = msCount;
        // EXPECT rather than ASSERT lets the loop go on, so one run reports each pair that fails.
        EXPECT_NE(device()->createGraphicsPipeline(desc), nullptr);
    }
}

TEST_F(RasterInterface, PostBlendDitherNoise) {
    auto layout = rasterLayout();
    ASSERT_NE(layout, nullptr);
    auto vs = module(FullScreenVSBlobSPIRV, FullScreenVSBlobSPIRV_size, "VSMain");
    const uint32_t w = 8, h = 4;
    Prism::FramebufferRendererDescriptorCommonSet common(library->samplerLibrary, device()->getCapabilities().raytracing, device());
    ASSERT_NE(common.get(), nullptr);
    struct Mode {
        const uint8_t *code;
        size_t size;
        int kind; // 0 add, 1 sub, 2 sub-negative
    } modes[] = {{PostBlendDitherNoiseAddPSBlobSPIRV, PostBlendDitherNoiseAddPSBlobSPIRV_size, 0},
                 {PostBlendDitherNoiseSubPSBlobSPIRV, PostBlendDitherNoiseSubPSBlobSPIRV_size, 1},
                 {PostBlendDitherNoiseSubNegativePSBlobSPIRV, PostBlendDitherNoiseSubNegativePSBlobSPIRV_size, 2}};
    // Strength 0 must leave exact zeros, 1 is the plain noise, and 2.5 shows that the range scales
    // with the strength.
    for (float strength : {0.0f, 1.0f, 2.5f}) {
        // The 17 here must equal the first argument of initRand below, or the CPU noise follows
        // another sequence. The buffer made from it has to outlive the draws of the three modes,
        // because the common set refers to it.
        Prism::FrameParams frame{17, 0, strength};
        auto frameBuffer = buffer(&frame, sizeof(frame), 256);
        common.get()->setBuffer(common.frParams, frameBuffer.get(), sizeof(frame));
        Prism::RasterParams raster;
        // The CPU seed multiplies the pixel position by this same 3: pixel (2, 1) gives 3 * (65536
        // + 2) = 196614.
        raster.renderIndex = 3;
        for (const Mode &m : modes) {
            auto ps = module(m.code, m.size, "PSMain");
            rhi::RenderGraphicsPipelineDesc desc;
            desc.pipelineLayout = layout.get();
            desc.vertexShader = vs.get();
            desc.pixelShader = ps.get();
            // A float target with blending left off stores what the program returns, so values far
            // below one 8-bit step can be compared.
            desc.renderTargetFormat[0] = rhi::RenderFormat::R32G32B32A32_FLOAT;
            desc.renderTargetCount = 1;
            auto pipeline = device()->createGraphicsPipeline(desc);
            ASSERT_NE(pipeline, nullptr);
            auto target = device()->createTexture(rhi::RenderTextureDesc::ColorTarget(w, h, rhi::RenderFormat::R32G32B32A32_FLOAT));
            Prism::ShaderRecord record;
            record.pipeline = std::move(pipeline);
            record.pipelineLayout = nullptr;
            {
                // exec is declared after fb and dies first at the end of this block, so the
                // framebuffer outlives the recorded work and exec is gone before read() copies the
                // target.
                rhi::RenderFramebufferDesc fbDesc;
                fbDesc.colorAttachments = {target.get()};
                auto fb = device()->createFramebuffer(fbDesc);
                Prism::RenderWorkerExecution exec(worker);
                auto *list = worker->commandList.get();
                list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{target.get(), RL::COLOR_WRITE});
                list->setFramebuffer(fb.get());
                list->setPipeline(record.pipeline.get());
                list->setGraphicsPipelineLayout(layout.get());
                list->setGraphicsDescriptorSet(common.get(), 0);
                list->setGraphicsPushConstants(0, &raster);
                list->setViewports(rhi::RenderViewport{0, 0, float(w), float(h), 0, 1});
                list->setScissors(rhi::RenderRect{0, 0, int32_t(w), int32_t(h)});
                // Three vertices with no vertex buffer bound: the vertex program makes the
                // covering triangle from the vertex index.
                list->drawInstanced(3, 1, 0, 0);
            }
            // 16 bytes a texel are four 32-bit floats.
            auto bytes = read(target.get(), w, h, 16);
            const auto *px = reinterpret_cast<const float *>(bytes.data());
            for (uint32_t y = 0; y < h; y++) {
                for (uint32_t x = 0; x < w; x++) {
                    uint32_t state = cpu_ref::initRand(17, 3 * (y * 65536 + x), 16);
                    const float s = strength * 7.0f / 255.0f;
                    float n[3];
                    // Red, green and blue take three successive states of one generator, so the
                    // channel order matters. The multiplication relies on unsigned wrap-around.
                    // The low 24 bits over 2^24 give a value in [0, 1), which s scales to at most
                    // 7 steps of 1/255 at strength 1.
                    for (float &v : n) {
                        state = 1664525u * state + 1013904223u;
                        v = float(state & 0xFFFFFF) / 16777216.0f * s;
                    }
                    for (int c = 0; c < 3; c++) {
                        // Add and sub split the noise around its middle, 3.5 steps, and clamp the
                        // other side to 0. With strength 1 and n = 5/255, add gives 1.5/255, sub
                        // gives 0, and sub-negative gives (7 - 5)/255 = 2/255.
                        float expected = m.kind == 0 ? std::max(n[c] - strength * 3.5f / 255.0f, 0.0f)
                                         : m.kind == 1 ? std::max(strength * 3.5f / 255.0f - n[c], 0.0f)
                                                       : std::max(s - n[c], 0.0f);
                        ASSERT_NEAR(px[(y * w + x) * 4 + c], expected, 1e-6f) << "mode " << m.kind << " strength " << strength;
                        if (strength == 0.0f) {
                            // The tolerance above would let a tiny residue through; at strength 0
                            // the noise must vanish exactly.
                            ASSERT_EQ(px[(y * w + x) * 4 + c], 0.0f);
                        }
                    }
                    // Alpha is 0 in each mode, so the noise carries colour only.
                    ASSERT_EQ(px[(y * w + x) * 4 + 3], 0.0f);
                }
            }
        }
    }
}

} // namespace
