// Runs the shader library's programs on small inputs: one validated device and library per
// test suite, resources made and read back synchronously.
#pragma once

#include <gtest/gtest.h>

#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/raster_interface.h"
#include "prism/gpu/render_target.h"
#include "gpu_upload.h"
#include "prism/gpu/render_worker.h"
#include "raster_frame.h"
#include "prism/gpu/shader_description.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/shader_records.h"
#include "rhi_testing/validated_device.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace prism_test {

// Gives the tests of a suite one validated device, worker and shader library, held in static
// pointers from suite setup to suite teardown. A test makes buffers, textures and sets with the
// helpers, runs a shader record through dispatch or draw on the shared worker, and reads the
// result back to the CPU. Validation messages are collected after each test and again after the
// device is destroyed, and each one is a failure. The derived fixture draws a hand-filled raster
// frame instead of a single record.
class ProgramTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        vd = new rhi::testing::ValidatedDevice();
        // A failed ASSERT leaves this function at once, so the pointers not yet assigned stay
        // null.
        ASSERT_TRUE(vd->create());
        worker = new Prism::RenderWorker(vd->device.get(), "Program Test", rhi::RenderCommandListType::DIRECT);
        library = new Prism::ShaderLibrary(false, false);
        ASSERT_EQ(library->setupCommonShaders(vd->renderInterface.get(), vd->device.get()), 0);
        ASSERT_EQ(library->setupMultisamplingShaders(vd->renderInterface.get(), vd->device.get(), rhi::RenderMultisampling{}), 0);
    }
    static void TearDownTestSuite() {
        // The library and worker hold objects made from the device, so they are deleted before it
        // is destroyed. The messages are read after destroy() to include those of the teardown,
        // and vd itself goes last.
        delete library;
        delete worker;
        vd->destroy();
        for (auto &m : vd->takeMessages()) ADD_FAILURE() << "validation: " << m;
        delete vd;
        // Derived fixtures share these statics, and the next suite assigns them afresh.
        library = nullptr;
        worker = nullptr;
        vd = nullptr;
    }
    void TearDown() override {
        // Taking the messages here charges them to the test that caused them rather than to a
        // later one.
        for (auto &m : vd->takeMessages()) ADD_FAILURE() << "validation: " << m;
    }

    rhi::RenderDevice *device() { return vd->device.get(); }

    // A GPU-local buffer holding `bytes` (zero-filled past the data), usable as storage, formatted, constant and vertex buffer.
    std::unique_ptr<rhi::RenderBuffer> buffer(const void *data, size_t bytes, size_t size = 0) {
        auto b = uploadBuffer(device(), worker, data, bytes, size);
        // ASSERT macros cannot be used in a function that returns a value, so the helpers record a
        // failure and still return the null pointer.
        EXPECT_NE(b, nullptr);
        return b;
    }
    // The optional size is in bytes, not elements: three uint32_t values upload 12 bytes, and a
    // size of 64 asks for a 64-byte buffer.
    template <typename T> std::unique_ptr<rhi::RenderBuffer> buffer(const std::vector<T> &v, size_t size = 0) { return buffer(v.data(), v.size() * sizeof(T), size); }

    std::vector<uint8_t> read(rhi::RenderBuffer *b, size_t bytes) { return readBuffer(device(), worker, b, bytes); }
    template <typename T> std::vector<T> readAs(rhi::RenderBuffer *b, size_t count) {
        // Here count is in elements, so four floats read 16 bytes. T must be trivially copyable,
        // as its values are filled by memcpy.
        auto bytes = read(b, count * sizeof(T));
        std::vector<T> out(count);
        memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }

    // A texture with the given texels, left in `layout` (SHADER_READ or GENERAL).
    std::unique_ptr<rhi::RenderTexture> texture(uint32_t w, uint32_t h, rhi::RenderFormat format, const void *texels, rhi::RenderTextureLayout layout,
                                                uint32_t flags = rhi::RenderTextureFlag::NONE, bool oneDimensional = false) {
        auto t = uploadTexture(device(), worker, w, h, format, texels, layout, flags, oneDimensional);
        EXPECT_NE(t, nullptr);
        return t;
    }

    std::vector<uint8_t> read(rhi::RenderTexture *t, uint32_t w, uint32_t h, uint32_t texelBytes) { return readTexture(device(), worker, t, w, h, texelBytes); }

    std::unique_ptr<rhi::RenderDescriptorSet> set(std::initializer_list<rhi::RenderDescriptorRange> ranges) {
        rhi::RenderDescriptorSetDesc d;
        d.ranges = ranges;
        // The set comes back with its descriptors unwritten; the test fills them before using it.
        auto s = device()->createDescriptorSet(d);
        EXPECT_NE(s, nullptr);
        return s;
    }

    // One synchronous dispatch of a compute record with its sets and push constants.
    void dispatch(const Prism::ShaderRecord &record, std::initializer_list<rhi::RenderDescriptorSet *> sets, const void *push, uint32_t x, uint32_t y = 1,
                  uint32_t z = 1) {
        // A fatal failure returns from this helper only; the calling test carries on.
        ASSERT_TRUE(record.built());
        // The recording is bracketed by this object's lifetime, so commands must be recorded
        // before it leaves scope, and the results are ready once the helper returns.
        Prism::RenderWorkerExecution exec(worker);
        auto *list = worker->commandList.get();
        list->setPipeline(record.pipeline.get());
        list->setComputePipelineLayout(record.pipelineLayout.get());
        uint32_t index = 0;
        // The position in the list is the set number: {a, b} binds a as set 0 and b as set 1.
        for (auto *s : sets) list->setComputeDescriptorSet(s, index++);
        if (push) list->setComputePushConstants(0, push);
        list->dispatch(x, y, z);
    }

    // One full-screen draw of a graphics record into `color` (and `depth`), each w x h.
    void draw(const Prism::ShaderRecord &record, rhi::RenderDescriptorSet *set0, const void *push, rhi::RenderTexture *color, rhi::RenderTexture *depth,
              uint32_t w, uint32_t h) {
        ASSERT_TRUE(record.built());
        rhi::RenderFramebufferDesc fbDesc;
        fbDesc.colorAttachments = {color};
        fbDesc.depthAttachment = depth;
        // Declared before the execution object and therefore destroyed after it, so the
        // framebuffer outlives the GPU work that uses it.
        auto framebuffer = device()->createFramebuffer(fbDesc);
        ASSERT_NE(framebuffer, nullptr);
        Prism::RenderWorkerExecution exec(worker);
        auto *list = worker->commandList.get();
        // Nothing is cleared here: pixels the shader discards keep what the target held before.
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{color, rhi::RenderTextureLayout::COLOR_WRITE});
        if (depth) list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{depth, rhi::RenderTextureLayout::DEPTH_WRITE});
        list->setFramebuffer(framebuffer.get());
        list->setPipeline(record.pipeline.get());
        list->setGraphicsPipelineLayout(record.pipelineLayout.get());
        if (set0) list->setGraphicsDescriptorSet(set0, 0);
        if (push) list->setGraphicsPushConstants(0, push);
        list->setViewports(rhi::RenderViewport{0, 0, float(w), float(h), 0, 1});
        list->setScissors(rhi::RenderRect{0, 0, int32_t(w), int32_t(h)});
        // The three vertices have no vertex buffer behind them; the record's vertex shader must
        // produce the covering triangle.
        list->drawInstanced(3, 1, 0, 0);
    }

    static inline rhi::testing::ValidatedDevice *vd = nullptr;
    static inline Prism::RenderWorker *worker = nullptr;
    static inline Prism::ShaderLibrary *library = nullptr;
};

// A single descriptor with no sampler built into the range.
inline rhi::RenderDescriptorRange range(rhi::RenderDescriptorRangeType type, uint32_t binding) { return {type, 1, binding, nullptr}; }

class RasterProgramTest : public ProgramTest {
  protected:
    // Draws every call of the frame with the pipeline `pipelineFor(drawIndex)` on `layout` and
    // returns the colour target's RGBA8 bytes. A null pipeline skips its draw.
    std::vector<uint8_t> drawRaster(const RasterFrame &f, const rhi::RenderPipelineLayout *layout,
                                    const std::function<const rhi::RenderPipeline *(uint32_t)> &pipelineFor) {
        // The GPU resources are built anew for each call. If that fails, draw does nothing and
        // readColor returns an empty vector, so a caller must check the size before indexing the
        // result.
        RasterFrameResources resources(device(), worker, *library, f);
        EXPECT_TRUE(resources.valid());
        resources.draw(layout, pipelineFor);
        return resources.readColor();
    }
};

} // namespace prism_test
