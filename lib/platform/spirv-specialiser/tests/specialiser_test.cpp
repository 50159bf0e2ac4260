/*
 * Tests the parser on a compiled shader and on damaged input, then whole runs whose output is
 * searched for leftover specialisation constants, validated by SPIRV-Tools and dispatched on a
 * device. The shader's effect is judged by four words read back from a buffer. One Specialiser and
 * one output vector serve all cases in turn, so state leaking from one run into the next would
 * show up as wrong numbers.
 */
#include <gtest/gtest.h>

#include "rhi_testing/validated_device.h"
#include "spec_test_shaders.h"
#include "spirv_specialiser/specialiser.h"

#include <spirv-tools/libspirv.hpp>

#include <cstring>

using spirv_specialiser::ParsedModule;
using spirv_specialiser::SpecConstant;
using spirv_specialiser::Specialiser;

namespace {

bool hasSpecConstants(const std::vector<uint32_t> &w) {
    for (size_t i = 5; i < w.size();) {
        const uint32_t op = w[i] & 0xFFFF, n = w[i] >> 16;
        if (op == 48 || op == 49 || op == 50) return true; // OpSpecConstantTrue/False/OpSpecConstant
        // A zero word count would stall the walk, so it then steps a single word.
        i += n ? n : 1;
    }
    return false;
}

// Runs the module on the device and returns the four values it writes.
std::vector<uint32_t> runOnDevice(rhi::RenderDevice *device, const std::vector<uint32_t> &code) {
    auto queue = device->createCommandQueue(rhi::RenderCommandListType::DIRECT);
    auto list = queue->createCommandList(rhi::RenderCommandListType::DIRECT);
    auto fence = device->createCommandFence();
    rhi::RenderDescriptorSetDesc setDesc;
    setDesc.ranges = {{rhi::RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0, nullptr}};
    rhi::RenderPipelineLayoutDesc layoutDesc;
    layoutDesc.descriptorSetDescs = {setDesc};
    auto layout = device->createPipelineLayout(layoutDesc);
    auto shader = device->createShader(code.data(), code.size() * 4, "CSMain", rhi::RenderShaderFormat::SPIRV);
    EXPECT_TRUE(layout && shader);
    // EXPECT_TRUE records a failure but carries on, so the null case has to leave here; the empty
    // result also differs from any four expected values.
    if (!layout || !shader) return {};
    rhi::RenderComputePipelineDesc pd;
    pd.pipelineLayout = layout.get();
    pd.computeShader = shader.get();
    pd.threadGroupSizeX = 4;
    auto pipeline = device->createComputePipeline(pd);
    auto set = device->createDescriptorSet(setDesc);
    // 16 bytes hold the four 32-bit results.
    auto out = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(16, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::UNORDERED_ACCESS));
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(16));
    EXPECT_TRUE(pipeline && set && out && readback);
    if (!pipeline || !set || !out || !readback) return {};
    set->setBuffer(0, out.get());
    list->begin();
    list->barriers(rhi::RenderBarrierStage::COMPUTE, rhi::RenderBufferBarrier::Write(out.get()));
    list->setPipeline(pipeline.get());
    list->setComputePipelineLayout(layout.get());
    list->setComputeDescriptorSet(set.get(), 0);
    list->dispatch(1, 1, 1);
    // Makes the shader's writes visible to the copy; without it the copy could read the buffer too
    // early.
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderBufferBarrier::Read(out.get()));
    list->copyBuffer(readback.get(), out.get());
    list->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
    list->end();
    queue->executeCommandLists(list.get(), fence.get());
    // The readback may be mapped only once the GPU is done, and the local objects must outlive the
    // submitted work.
    queue->waitForCommandFence(fence.get());
    std::vector<uint32_t> values(4);
    memcpy(values.data(), readback->map(), 16);
    return values;
}

TEST(SpirvSpecialiser, ParsesDeclaredConstantsAndRefusesGarbage) {
    auto module = ParsedModule::parse(SpecFillCSBlobSPIRV, SpecFillCSBlobSPIRV_size);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->specIds(), (std::vector<uint32_t>{3, 7}));
    const uint32_t garbage[8] = {0xDEADBEEF, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ParsedModule::parse(garbage, sizeof(garbage)), nullptr);
    // Two bytes short is no longer a multiple of four, so the size check refuses it.
    EXPECT_EQ(ParsedModule::parse(SpecFillCSBlobSPIRV, SpecFillCSBlobSPIRV_size - 2), nullptr);
    // A truncated instruction stream (word count running past the end) is refused.
    std::vector<uint32_t> cut(SpecFillCSBlobSPIRV_size / 4);
    memcpy(cut.data(), SpecFillCSBlobSPIRV, SpecFillCSBlobSPIRV_size);
    // Word 5 is the first instruction's header: its opcode stays, while its count becomes 65535.
    cut[5] = (0xFFFFu << 16) | (cut[5] & 0xFFFF);
    EXPECT_EQ(ParsedModule::parse(cut.data(), cut.size() * 4), nullptr);
}

TEST(SpirvSpecialiser, FixedValuesReachTheDeviceAndBuffersAreReused) {
    rhi::testing::ValidatedDevice vd;
    ASSERT_TRUE(vd.create());
    auto module = ParsedModule::parse(SpecFillCSBlobSPIRV, SpecFillCSBlobSPIRV_size);
    ASSERT_NE(module, nullptr);
    Specialiser specialiser;
    std::vector<uint32_t> output;
    // The expected values fit constant 3 plus the element index, doubled when constant 7 is
    // non-zero: 10 and 1 give (10 + 0) * 2 = 20 up to (10 + 3) * 2 = 26, while 100 and 0 give 100
    // to 103. The second case also lists its ids in reverse order.
    struct Case {
        std::vector<SpecConstant> constants;
        std::vector<uint32_t> expected;
    } cases[] = {
        {{{3, 10}, {7, 1}}, {20, 22, 24, 26}},
        {{{7, 0}, {3, 100}}, {100, 101, 102, 103}},
        {{{99, 5}}, {1, 2, 3, 4}}, // unknown id ignored: defaults stay
    };
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    for (const Case &c : cases) {
        ASSERT_TRUE(specialiser.run(*module, c.constants.data(), c.constants.size(), output));
        EXPECT_FALSE(hasSpecConstants(output));
        // The specialiser turns off the optimiser's own validator, so validity is checked here.
        EXPECT_TRUE(tools.Validate(output));
        EXPECT_EQ(runOnDevice(vd.device.get(), output), c.expected);
    }
    // Messages are collected after teardown, so those raised while destroying the device count as
    // well.
    vd.destroy();
    for (auto &m : vd.takeMessages()) ADD_FAILURE() << "validation: " << m;
}

} // namespace
