// Full-screen programs: depth/colour copies through the depth word, scrolled texture copies
// and software resolves.
#include "cpu_reference.h"
#include "prism/gpu/raster_interface.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/shader_records.h"
#include "program_harness.h"

#include <algorithm>
#include <cmath>

using namespace prism_test;
using RT = rhi::RenderDescriptorRangeType;
using RL = rhi::RenderTextureLayout;
using rhi::RenderFormat;

namespace {

// Each test builds small input images in memory, runs one or more full-screen programs on the GPU
// and compares the bytes read back with values worked out on the CPU, some of them through
// cpu_ref. A test uploads its inputs as textures in the shader-read layout, binds them in a
// descriptor set, draws into targets of the size it checks and then reads those targets back.
// Programs, worker and device come from the ProgramTest base. Targets that a program leaves partly
// untouched, or that need filling beforehand, are cleared first in a separate command scope, which
// closes before the draw that uses them.
class CopyPrograms : public ProgramTest {};

TEST_F(CopyPrograms, DepthWordsSurviveColourToDepthToColour) {
    const uint32_t w = 4, h = 2;
    // The two low bits of each word are clear, because a depth word keeps nothing there and could
    // not return them. The set covers exponent 0, several in between and 7, with mantissas from 0
    // to full: 0x3FFC is exponent 1 with mantissa 0x7FF, and 0xE004 is exponent 7 with mantissa 1.
    const uint32_t words[8] = {0x0000, 0x2000, 0x3FFC, 0xFFFC, 0x1234 & ~3u, 0x8888, 0xE004, 0x4000};
    std::vector<float> colors;
    for (uint32_t word : words) {
        const auto c = cpu_ref::rgba16ToFloat4(word);
        colors.insert(colors.end(), {c.x, c.y, c.z, c.w});
    }
    // A float texture hands the program the expanded 5-bit channels without a further rounding to
    // 8 bits on upload.
    auto input = texture(w, h, RenderFormat::R32G32B32A32_FLOAT, colors.data(), RL::SHADER_READ);
    auto colorTarget = device()->createTexture(rhi::RenderTextureDesc::ColorTarget(w, h, Prism::RenderTarget::colorBufferFormat(false)));
    auto depthTarget = device()->createTexture(rhi::RenderTextureDesc::DepthTarget(w, h, Prism::RenderTarget::depthBufferFormat()));
    ASSERT_TRUE(colorTarget && depthTarget);
    auto set0 = set({range(RT::TEXTURE, 1)});
    set0->setTexture(0, input.get(), RL::SHADER_READ);
    Prism::RenderTargetCopyCB cb{0};
    draw(library->rtCopyColorToDepth, set0.get(), &cb, colorTarget.get(), depthTarget.get(), w, h);
    auto depthBytes = read(depthTarget.get(), w, h, 4);
    for (uint32_t i = 0; i < w * h; i++) {
        float d;
        memcpy(&d, &depthBytes[i * 4], 4);
        // The program must repack the colour into its 16-bit word and decode that as depth. For
        // 0x2000 the exponent is 1 and the mantissa 0, so the expected depth is 0x20000 / 262143,
        // just above one half.
        EXPECT_FLOAT_EQ(d, cpu_ref::depth16ToFloat(words[i])) << i;
    }
    // Back: the depth as a depth word in the bits of an RGBA16 colour.
    auto back = device()->createTexture(rhi::RenderTextureDesc::ColorTarget(w, h, Prism::RenderTarget::colorBufferFormat(false)));
    {
        Prism::RenderWorkerExecution exec(worker);
        // The depth target was written as an attachment and is sampled next, so it has to be in
        // the layout that the setTexture call below names.
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{depthTarget.get(), RL::SHADER_READ});
    }
    set0->setTexture(0, depthTarget.get(), RL::SHADER_READ);
    draw(library->rtCopyDepthToColor, set0.get(), &cb, back.get(), nullptr, w, h);
    auto px = read(back.get(), w, h, 4);
    for (uint32_t i = 0; i < w * h; i++) {
        // The expected pixel follows the same route as the program: depth to word, word to colour,
        // colour to bytes. For 0x2000 the red field is 4, which expands to 33, and the other
        // channels are 0, so the pixel reads 33, 0, 0, 0.
        const auto expected = cpu_ref::rgba16ToFloat4(cpu_ref::floatToDepth16(cpu_ref::depth16ToFloat(words[i])));
        // This line checks the CPU reference against itself: if its two depth conversions were not
        // inverse for these words, the pixel comparison below would rest on a wrong expectation.
        EXPECT_EQ(cpu_ref::floatToDepth16(cpu_ref::depth16ToFloat(words[i])), words[i] & 0xFFFC) << i;
        for (int c = 0; c < 4; c++) EXPECT_EQ(px[i * 4 + c], cpu_ref::floatToU8(expected[c])) << i << " " << c;
    }
}

TEST_F(CopyPrograms, ScrolledAndScaledTextureCopy) {
    const uint32_t iw = 8, ih = 8, ow = 4, oh = 4;
    std::vector<uint8_t> texels(iw * ih * 4);
    for (uint32_t i = 0; i < iw * ih; i++) {
        // Red encodes the column and green the row, so a wrong offset shows up as a wrong value in
        // a known direction. The largest value is 7 * 30 = 210, which fits a byte.
        texels[i * 4 + 0] = uint8_t(i % iw * 30);
        texels[i * 4 + 1] = uint8_t(i / iw * 30);
        texels[i * 4 + 2] = 7;
        texels[i * 4 + 3] = 255;
    }
    auto input = texture(iw, ih, RenderFormat::R8G8B8A8_UNORM, texels.data(), RL::SHADER_READ);
    auto target = device()->createTexture(rhi::RenderTextureDesc::ColorTarget(ow, oh, RenderFormat::R8G8B8A8_UNORM));
    auto set0 = set({range(RT::TEXTURE, 1)});
    set0->setTexture(0, input.get(), RL::SHADER_READ);
    // The first pair is the scroll in texels and the second the output size. The copy runs at one
    // texel per pixel, so output pixel (0, 0) must show texel (2, 1), with red 60 and green 30.
    Prism::TextureCopyCB cb{{2, 1}, {float(ow), float(oh)}};
    draw(library->textureCopy, set0.get(), &cb, target.get(), nullptr, ow, oh);
    auto px = read(target.get(), ow, oh, 4);
    for (uint32_t y = 0; y < oh; y++) {
        for (uint32_t x = 0; x < ow; x++) {
            // The furthest texel read is column 5, row 4, inside the 8 x 8 input, so no edge
            // handling takes part in the expectation.
            const uint8_t *src = &texels[((y + 1) * iw + x + 2) * 4];
            for (int c = 0; c < 4; c++) EXPECT_EQ(px[(y * ow + x) * 4 + c], src[c]) << x << "," << y;
        }
    }
}

TEST_F(CopyPrograms, VideoInterfaceOutputWithGammaAndScaling) {
    // A 4 x 4 image shown at its own size and at twice its size by each of the three programs
    // with the sampler the present gives it; every output pixel is compared, the outermost ring
    // included: a sampler that widens its footprint (anisotropic filtering) blends the black
    // border into the picture's edge.
    const uint32_t tw = 4, th = 4;
    std::vector<uint8_t> texels(tw * th * 4);
    for (uint32_t i = 0; i < tw * th; i++) {
        texels[i * 4 + 0] = uint8_t(40 + i * 13);
        texels[i * 4 + 1] = uint8_t(250 - i * 11);
        // The blue ramp wraps past 255, first at i = 7 where 259 becomes 3, which gives
        // neighbouring texels large steps and makes stray blending easy to see. Red ends at 235
        // and green at 85 without wrapping.
        texels[i * 4 + 2] = uint8_t((i * 37) % 256);
        texels[i * 4 + 3] = 255;
    }
    auto input = texture(tw, th, RenderFormat::R8G8B8A8_UNORM, texels.data(), RL::SHADER_READ);
    const auto texel = [&](uint32_t x, uint32_t y, int k) { return float(texels[(y * tw + x) * 4 + k]); };
    // Bilinear between texel centres at source position (u, v) in texels, kept half a texel
    // inside the image as the program keeps it.
    const auto bilinear = [&](float u, float v, int k) {
        // After the clamp and the half-texel shift, u lies between 0 and tw - 1, so the cast to
        // unsigned below acts as a floor and cannot meet a negative value.
        u = std::clamp(u, 0.5f, float(tw) - 0.5f) - 0.5f;
        v = std::clamp(v, 0.5f, float(th) - 0.5f) - 0.5f;
        // At the last texel x0 is already tw - 1. The min keeps x1 inside the image, where its
        // weight is 0.
        const uint32_t x0 = uint32_t(u), y0 = uint32_t(v), x1 = std::min(x0 + 1, tw - 1), y1 = std::min(y0 + 1, th - 1);
        const float fx = u - float(x0), fy = v - float(y0);
        const float top = texel(x0, y0, k) * (1 - fx) + texel(x1, y0, k) * fx;
        const float bottom = texel(x0, y1, k) * (1 - fx) + texel(x1, y1, k) * fx;
        return top * (1 - fy) + bottom * fy;
    };
    // The pixel program at an integer scale shows each texel whole; the linear one blends
    // neighbours between texel centres.
    enum class Filter { Texel, Bilinear };
    const auto &samplers = library->samplerLibrary;
    // One row per combination of program, sampler, gamma exponent and integer scale. The filter
    // names the expected look, not the sampler: the linear program at scale 1 is listed as Texel
    // because pixel centres then fall on texel centres and the blend weights vanish.
    struct Case {
        const Prism::ShaderRecord *record;
        const rhi::RenderSampler *sampler;
        Filter filter;
        float gamma;
        uint32_t scale;
    } cases[] = {{&library->videoInterfaceNearest, samplers.nearest.borderBorder.get(), Filter::Texel, 1.0f, 2},
                 {&library->videoInterfaceNearest, samplers.nearest.borderBorder.get(), Filter::Texel, 2.2f, 2},
                 {&library->videoInterfaceNearest, samplers.nearest.borderBorder.get(), Filter::Texel, 0.5f, 1},
                 {&library->videoInterfaceLinear, samplers.linear.borderBorder.get(), Filter::Texel, 1.0f, 1},
                 {&library->videoInterfaceLinear, samplers.linear.borderBorder.get(), Filter::Bilinear, 1.0f, 2},
                 {&library->videoInterfacePixel, samplers.linear.borderBorder.get(), Filter::Texel, 1.0f, 1},
                 {&library->videoInterfacePixel, samplers.linear.borderBorder.get(), Filter::Texel, 2.2f, 2}};
    for (const Case &c : cases) {
        const uint32_t ow = tw * c.scale, oh = th * c.scale;
        rhi::RenderDescriptorSetDesc desc;
        // The sampler is part of the set description, so every case builds its own set instead of
        // rebinding one.
        desc.ranges = {{RT::TEXTURE, 1, 1, nullptr}, {RT::SAMPLER, 1, 2, c.sampler}};
        auto set0 = device()->createDescriptorSet(desc);
        set0->setTexture(0, input.get(), RL::SHADER_READ);
        auto target = device()->createTexture(rhi::RenderTextureDesc::ColorTarget(ow, oh, RenderFormat::B8G8R8A8_UNORM));
        Prism::VideoInterfaceCB cb;
        cb.videoResolution = {float(tw), float(th)};
        cb.textureResolution = {float(tw), float(th)};
        cb.gamma = c.gamma;
        draw(*c.record, set0.get(), &cb, target.get(), nullptr, ow, oh);
        auto px = read(target.get(), ow, oh, 4);
        for (uint32_t y = 0; y < oh; y++) {
            for (uint32_t x = 0; x < ow; x++) {
                const uint8_t *o = &px[(y * ow + x) * 4];
                for (int k = 0; k < 3; k++) {
                    // Texel cases use integer division, so at scale 2 pixels 2 and 3 both show
                    // texel 1. Bilinear cases map the pixel centre back: pixel 1 lies at 0.75
                    // texels, which mixes three quarters of texel 0 with one quarter of texel 1.
                    const float source = c.filter == Filter::Texel
                                             ? texel(x / c.scale, y / c.scale, k)
                                             : bilinear((float(x) + 0.5f) / float(c.scale), (float(y) + 0.5f) / float(c.scale), k);
                    // Gamma is applied after filtering, as a plain exponent on the normalised
                    // value. With 2.2 a source of 128 becomes about 56, with 0.5 about 181.
                    const float expected = std::pow(source / 255.0f, c.gamma) * 255.0f;
                    // The tolerance admits one 8-bit step of rounding difference. The case number
                    // is a pointer difference, so c must stay a reference into the array; a copy
                    // would make it meaningless.
                    EXPECT_NEAR(float(o[2 - k]), expected, 1.01f) << x << "," << y << " case " << (&c - cases) << " channel " << k; // BGRA
                }
                EXPECT_EQ(o[3], 255);
            }
        }
    }
}

TEST_F(CopyPrograms, DrawingChangesOnlyWhereTheMaskIsSet) {
    const uint32_t w = 4, h = 4;
    std::vector<uint8_t> colors(w * h * 4);
    std::vector<float> depths(w * h);
    std::vector<uint32_t> mask(w * h);
    for (uint32_t i = 0; i < w * h; i++) {
        colors[i * 4 + 0] = uint8_t(i * 15);
        colors[i * 4 + 1] = 200;
        colors[i * 4 + 2] = uint8_t(255 - i * 15);
        colors[i * 4 + 3] = 255;
        // Thirty-seconds are exact in a float and stay below the cleared depth of 1, so a written
        // depth cannot be mistaken for an untouched one.
        depths[i] = float(i) / 32.0f;
        // Every third texel is marked, which on a 4 pixel wide image moves the marks from row to
        // row instead of forming columns.
        mask[i] = (i % 3 == 0) ? 1 : 0;
    }
    auto color = texture(w, h, RenderFormat::R8G8B8A8_UNORM, colors.data(), RL::SHADER_READ);
    auto depth = texture(w, h, RenderFormat::R32_FLOAT, depths.data(), RL::SHADER_READ);
    auto boolean = texture(w, h, RenderFormat::R32_UINT, mask.data(), RL::SHADER_READ);
    // setTexture counts by position in this list, 0 to 2, not by the 1 to 3 given to the ranges.
    auto set0 = set({range(RT::TEXTURE, 1), range(RT::TEXTURE, 2), range(RT::TEXTURE, 3)});
    set0->setTexture(0, color.get(), RL::SHADER_READ);
    set0->setTexture(1, depth.get(), RL::SHADER_READ);
    set0->setTexture(2, boolean.get(), RL::SHADER_READ);
    auto colorTarget = device()->createTexture(rhi::RenderTextureDesc::ColorTarget(w, h, Prism::RenderTarget::colorBufferFormat(false)));
    auto depthTarget = device()->createTexture(rhi::RenderTextureDesc::DepthTarget(w, h, Prism::RenderTarget::depthBufferFormat()));
    {
        // Known contents first: grey colour, depth 1.
        rhi::RenderFramebufferDesc fbDesc;
        fbDesc.colorAttachments = {colorTarget.get()};
        fbDesc.depthAttachment = depthTarget.get();
        // The framebuffer is declared before exec, so it is destroyed after it and outlives the
        // recording that refers to it.
        auto fb = device()->createFramebuffer(fbDesc);
        Prism::RenderWorkerExecution exec(worker);
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{colorTarget.get(), RL::COLOR_WRITE});
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{depthTarget.get(), RL::DEPTH_WRITE});
        worker->commandList->setFramebuffer(fb.get());
        const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        worker->commandList->clearColor(0, grey);
        worker->commandList->clearDepthStencil(true, false, 1.0f, 0);
    }
    Prism::FbChangesDrawCommonCB cb{{w, h}};
    draw(library->fbChangesDrawColor, set0.get(), &cb, colorTarget.get(), nullptr, w, h);
    // The order matters for the checks: this pass also writes colour in the masked texels, so it
    // hides what the colour pass just drew there. That is why the colour pass is repeated and
    // checked on its own at the end.
    draw(library->fbChangesDrawDepth, set0.get(), &cb, colorTarget.get(), depthTarget.get(), w, h);
    auto px = read(colorTarget.get(), w, h, 4);
    auto dz = read(depthTarget.get(), w, h, 4);
    for (uint32_t i = 0; i < w * h; i++) {
        float d;
        memcpy(&d, &dz[i * 4], 4);
        if (mask[i]) {
            // The depth pass overwrites colour with 0 and depth with the change, whatever was there.
            EXPECT_EQ(px[i * 4 + 0], 0) << i;
            EXPECT_FLOAT_EQ(d, depths[i]) << i;
        } else {
            // The clear value 0.5 is 127.5 in 8-bit units and is stored as 128; unmasked texels
            // must still hold it after both passes.
            EXPECT_EQ(px[i * 4 + 0], 128) << i;
            EXPECT_EQ(d, 1.0f) << i;
        }
    }
    // Colour alone: the masked texels take the change colour.
    draw(library->fbChangesDrawColor, set0.get(), &cb, colorTarget.get(), nullptr, w, h);
    px = read(colorTarget.get(), w, h, 4);
    for (uint32_t i = 0; i < w * h; i++) {
        for (int c = 0; c < 4; c++) EXPECT_EQ(px[i * 4 + c], mask[i] ? colors[i * 4 + c] : 128) << i;
    }
}

TEST_F(CopyPrograms, SoftwareResolveAveragesTheSamples) {
    const uint32_t counts = device()->getSampleCountsSupported(Prism::RenderTarget::colorBufferFormat(false), Prism::RenderTarget::depthBufferFormat());
    // The support value is a bit mask in which the bit with value n stands for n samples. Four is
    // preferred, then two, then eight; with none of them n is 0 and the test stops at the
    // assertion.
    uint32_t n = (counts & 4) ? 4 : ((counts & 2) ? 2 : ((counts & 8) ? 8 : 0));
    ASSERT_NE(n, 0u);
    // The resolve program depends on the sample count, so a library of its own is set up for n,
    // apart from the shared one.
    Prism::ShaderLibrary msLibrary(false, false);
    ASSERT_EQ(msLibrary.setupCommonShaders(vd->renderInterface.get(), device()), 0);
    rhi::RenderMultisampling ms = Prism::generateMultisamplingPattern(n, true);
    ASSERT_EQ(msLibrary.setupMultisamplingShaders(vd->renderInterface.get(), device(), ms), 0);
    const uint32_t w = 8, h = 8;
    rhi::RenderMultisampling plain;
    // Only the count is set here, not the sample pattern given to the library. The target is
    // filled by a clear, which gives every sample the same colour wherever it lies.
    plain.sampleCount = n;
    auto msTarget = device()->createTexture(rhi::RenderTextureDesc::ColorTarget(w, h, Prism::RenderTarget::colorBufferFormat(false), plain));
    auto resolved = device()->createTexture(rhi::RenderTextureDesc::ColorTarget(w, h, Prism::RenderTarget::colorBufferFormat(false)));
    ASSERT_TRUE(msTarget && resolved);
    {
        rhi::RenderFramebufferDesc fbDesc;
        fbDesc.colorAttachments = {msTarget.get()};
        auto fb = device()->createFramebuffer(fbDesc);
        Prism::RenderWorkerExecution exec(worker);
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{msTarget.get(), RL::COLOR_WRITE});
        worker->commandList->setFramebuffer(fb.get());
        const float color[4] = {0.2f, 0.6f, 1.0f, 1.0f};
        worker->commandList->clearColor(0, color);
        // The barrier follows the clear in the same command list, so the samples are written
        // before the resolve program reads them.
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{msTarget.get(), RL::SHADER_READ});
    }
    auto set0 = set({range(RT::TEXTURE, 1)});
    set0->setTexture(0, msTarget.get(), RL::SHADER_READ);
    Prism::TextureCopyCB cb{{0, 0}, {float(w), float(h)}};
    draw(msLibrary.textureResolve, set0.get(), &cb, resolved.get(), nullptr, w, h);
    auto px = read(resolved.get(), w, h, 4);
    for (uint32_t i = 0; i < w * h; i++) {
        // Averaging equal samples returns the clear colour whatever n was chosen: 0.2, 0.6 and 1.0
        // times 255 are 51, 153 and 255.
        EXPECT_EQ(px[i * 4 + 0], 51);
        EXPECT_EQ(px[i * 4 + 1], 153);
        EXPECT_EQ(px[i * 4 + 2], 255);
    }
}

} // namespace
