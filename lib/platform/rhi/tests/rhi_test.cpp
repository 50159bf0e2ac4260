// The Vulkan backend on the machine's device (a software rasteriser in CI), validation on:
// any validation message fails the test.
#include <gtest/gtest.h>

#include "rhi/rhi.h"
#include "rhi_testing/validated_device.h"
#include "rhi/vulkan_native.h"
#include "vulkan/vulkan_backend.h"

#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives each test a fresh interface, device, queue, list and fence. Validation messages gather
// while the test runs and become failures in TearDown, so a test can meet all its own expectations
// and still fail there. Some tests lean on this: a bad write that should have been ignored may
// show up only as a message.
class RhiTest : public ::testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, whose
    // resets cope with that because resetting an empty pointer does nothing.
    void SetUp() override {
        rhi::testing::PinDriverLibraries();
        rhi::RenderInterfaceOptions options;
        options.validation = true;
        // The lambda keeps the fixture's address and can be called for as long as the interface
        // lives, its destruction included. The lock covers calls that arrive on other threads.
        options.messageCallback = [this](const char *m) {
            std::lock_guard lock(messagesMutex);
            messages.emplace_back(m);
        };
        renderInterface = rhi::CreateVulkanInterface(nullptr, options);
        ASSERT_NE(renderInterface, nullptr);
        device = renderInterface->createDevice();
        ASSERT_NE(device, nullptr);
        queue = device->createCommandQueue(rhi::RenderCommandListType::DIRECT);
        list = queue->createCommandList(rhi::RenderCommandListType::DIRECT);
        fence = device->createCommandFence();
        ASSERT_TRUE(queue && list && fence);
    }
    // Releases children before the objects that made them. The mutex is locked only after the last
    // reset: destroying objects can raise messages too, and the callback would then wait for a
    // lock this thread already holds. Reading the list last also counts those late messages, such
    // as one about an object still alive when the device goes.
    void TearDown() override {
        fence.reset();
        list.reset();
        queue.reset();
        device.reset();
        renderInterface.reset();
        std::lock_guard lock(messagesMutex);
        for (auto &m : messages) ADD_FAILURE() << "validation: " << m;
    }
    // Closes the list the test has been recording, submits it and blocks until the fence is
    // signalled. After a successful wait the readback buffers can be read and local resources
    // destroyed, as the device has finished with them. The caller must have called begin, but not
    // end.
    void submitAndWait() {
        list->end();
        ASSERT_EQ(queue->executeCommandLists(list.get(), fence.get()), rhi::RenderCommandStatus::SUCCESS);
        ASSERT_EQ(queue->waitForCommandFence(fence.get()), rhi::RenderCommandStatus::SUCCESS);
    }

    // Declared ahead of the interface because members are destroyed in reverse order: the mutex
    // and the messages must outlast anything that can still call the callback.
    std::mutex messagesMutex;
    std::vector<std::string> messages;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderCommandQueue> queue;
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;
};

TEST_F(RhiTest, DescribesDeviceAndCapabilities) {
    EXPECT_EQ(renderInterface->getCapabilities().shaderFormat, rhi::RenderShaderFormat::SPIRV);
    const auto &desc = device->getDescription();
    EXPECT_FALSE(desc.name.empty());
    const auto &caps = device->getCapabilities();
    EXPECT_GT(caps.maxSampledImagesPerStage, 0u);
    if (!caps.descriptorIndexing) {
        // Two boundless texture arrays must fit the per-stage limit together.
        EXPECT_LE(2 * caps.boundlessRangeFallbackSize, caps.maxSampledImagesPerStage);
        EXPECT_GT(caps.boundlessRangeFallbackSize, 0u);
    }
    // The result is a bit mask in which each bit's value is a sample count, here for a colour and
    // a depth format used together. One sample has to be possible, and the counts 1, 2, 4 and so
    // on up to 64 add up to 127, or 0x7F, so no higher bit may be set.
    const uint32_t counts = device->getSampleCountsSupported(rhi::RenderFormat::R8G8B8A8_UNORM, rhi::RenderFormat::D32_FLOAT);
    EXPECT_TRUE(counts & 1u);
    EXPECT_EQ(counts & ~0x7Fu, 0u);
}

// A submission the queue cannot take is refused whole, and waiting for its fence returns at once
// instead of blocking on a signal that will never come.
TEST_F(RhiTest, OversizedSubmissionsAreRefusedAndTheirFenceIsNotWaitedFor) {
    list->begin();
    list->end();
    // One recorded list, repeated until the array is one entry longer than the limit.
    std::vector<const rhi::RenderCommandList *> lists(rhi::RenderMaxSubmissionCount + 1, list.get());
    EXPECT_EQ(queue->executeCommandLists(lists.data(), uint32_t(lists.size()), nullptr, 0, nullptr, 0, fence.get()),
              rhi::RenderCommandStatus::REFUSED);
    EXPECT_EQ(queue->waitForCommandFence(fence.get()), rhi::RenderCommandStatus::REFUSED);
    std::vector<std::unique_ptr<rhi::RenderCommandSemaphore>> owned;
    std::vector<rhi::RenderCommandSemaphore *> semaphores;
    // The <= makes one semaphore more than the limit, while the list count below stays at 1, so
    // here the semaphore count alone has to cause the refusal.
    for (uint32_t i = 0; i <= rhi::RenderMaxSubmissionCount; i++) {
        owned.push_back(device->createCommandSemaphore());
        semaphores.push_back(owned.back().get());
    }
    const rhi::RenderCommandList *one = list.get();
    EXPECT_EQ(queue->executeCommandLists(&one, 1, nullptr, 0, semaphores.data(), uint32_t(semaphores.size()), fence.get()),
              rhi::RenderCommandStatus::REFUSED);
    // Each attempt uses the same fence and list. A refusal must leave both usable, because the
    // last submission takes them again without recording anything new.
    EXPECT_EQ(queue->waitForCommandFence(fence.get()), rhi::RenderCommandStatus::REFUSED);
    // The same list within the limit goes through, and its fence is then waited for.
    EXPECT_EQ(queue->executeCommandLists(list.get(), fence.get()), rhi::RenderCommandStatus::SUCCESS);
    EXPECT_EQ(queue->waitForCommandFence(fence.get()), rhi::RenderCommandStatus::SUCCESS);
}

// Sends bytes from an upload buffer through a device buffer to a readback buffer and compares both
// ends, checking on the way that the barrier for the CPU's read was recorded with the right stage
// and access.
TEST_F(RhiTest, UploadCopyReadbackRoundTrip) {
    const uint64_t size = 10000;
    auto upload = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(size));
    auto gpu = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(size, rhi::RenderBufferFlag::STORAGE));
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(size));
    ASSERT_TRUE(upload && gpu && readback);
    std::vector<uint8_t> bytes(size);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Varied content
    // also exposes a half that landed in the wrong place, which a constant fill would hide.
    std::mt19937 rng(7);
    for (auto &b : bytes) b = uint8_t(rng());
    void *p = upload->map();
    ASSERT_NE(p, nullptr);
    memcpy(p, bytes.data(), size);
    upload->unmap();

    list->begin();
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderBufferBarrier::Write(gpu.get()));
    list->copyBufferRegion({gpu.get(), 0}, {upload.get(), 0}, size);
    // The device buffer turns from copy destination into copy source. Recording order alone does
    // not make the first copy's writes visible to the next ones, so without this barrier they
    // could read stale bytes.
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderBufferBarrier::Read(gpu.get()));
    // Copy in two halves at different offsets: offsets are honoured on both sides.
    list->copyBufferRegion({readback.get(), 5000}, {gpu.get(), 5000}, 5000);
    // The halves go back to front, bytes 5000 to 9999 first and then 0 to 4999. If the destination
    // offset were ignored, both would land at 0 and the upper half would stay unwritten; if the
    // source offset were, the upper half would repeat the lower one.
    list->copyBufferRegion({readback.get(), 0}, {gpu.get(), 0}, 5000);
    // Waiting for a fence does not by itself make device writes visible to the CPU. Vulkan also
    // wants a memory dependency on the host stage, which this barrier supplies before the map
    // below.
    list->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
    // The cast holds because the fixture's interface comes from CreateVulkanInterface. Three
    // barrier calls have been made by now, yet just one entry is expected, the host read.
    auto *vkList = static_cast<rhi::vulkan::VulkanCommandList *>(list.get());
    ASSERT_EQ(vkList->recordedBufferBarriers().size(), 1u);
    EXPECT_EQ(vkList->recordedBufferBarriers()[0].dstStageMask, VK_PIPELINE_STAGE_2_HOST_BIT);
    EXPECT_EQ(vkList->recordedBufferBarriers()[0].dstAccessMask, VK_ACCESS_2_HOST_READ_BIT);
    submitAndWait();
    const void *r = readback->map();
    EXPECT_EQ(memcmp(r, bytes.data(), size), 0);
    readback->unmap();
}

TEST_F(RhiTest, ClearThroughFramebufferAndReadTexture) {
    auto target = device->createTexture(rhi::RenderTextureDesc::ColorTarget(8, 4, rhi::RenderFormat::R8G8B8A8_UNORM));
    // 8 by 4 pixels at 4 bytes each: 128 bytes, with no padding between rows.
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(8 * 4 * 4));
    ASSERT_TRUE(target && readback);
    rhi::RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = {target.get()};
    auto framebuffer = device->createFramebuffer(fbDesc);
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_EQ(framebuffer->getWidth(), 8u);

    list->begin();
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{target.get(), rhi::RenderTextureLayout::COLOR_WRITE});
    list->setFramebuffer(framebuffer.get());
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    list->clearColor(0, red);
    // Rectangles past the target are cut to it; those left empty are dropped.
    const rhi::RenderRect rightHalf[] = {{4, 0, 64, 64}, {10, 10, 20, 20}, {-5, -5, -1, -1}, {-8, 0, 4, 0}};
    // Read as left, top, right, bottom on an 8 by 4 target, the first rectangle is cut to columns
    // 4 to 7 and rows 0 to 3. The second lies wholly past the target, the third wholly before it,
    // and the fourth has top equal to bottom, so it covers no rows. Vulkan requires clear
    // rectangles to have a size and to stay inside the render area, so passing these on as they
    // are would raise messages.
    list->clearColor(0, blue, rightHalf, 4);
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{target.get(), rhi::RenderTextureLayout::COPY_SOURCE});
    // The tracked layout changes when the barrier is recorded, not when the device runs it:
    // nothing has been submitted yet.
    EXPECT_EQ(target->getLayout(), rhi::RenderTextureLayout::COPY_SOURCE);
    rhi::RenderTextureCopyLocation loc;
    loc.texture = target.get();
    loc.buffer = readback.get();
    list->copyTextureToBuffer(loc, rhi::RenderBox{0, 0, 0, 8, 4, 1});
    list->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
    submitAndWait();
    const auto *px = static_cast<const uint8_t *>(readback->map());
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            // Pixel 5,2 starts at byte (2 * 8 + 5) * 4 = 84. Red must survive in columns 0 to 3,
            // which also shows that the rectangle from -8 to 4 painted nothing.
            const uint8_t *p = px + (y * 8 + x) * 4;
            EXPECT_EQ(p[0], x < 4 ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p[2], x < 4 ? 0 : 255) << x << "," << y;
            EXPECT_EQ(p[3], 255);
        }
    }
}

// Code with Vulkan commands of its own ends the layer's rendering and draws in a classic render
// pass on the layer's target: what the layer cleared is loaded, the pass's clear lands beside it,
// and the layer's tracked layout still holds for the barrier after.
TEST_F(RhiTest, NativeRenderPassLoadsWhatTheLayerDrewAndKeepsItsLayout) {
    namespace native = rhi::vulkan_native;
    auto target = device->createTexture(rhi::RenderTextureDesc::ColorTarget(8, 4, rhi::RenderFormat::B8G8R8A8_UNORM));
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(8 * 4 * 4));
    ASSERT_TRUE(target && readback);
    rhi::RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = {target.get()};
    auto framebuffer = device->createFramebuffer(fbDesc);

    native::DeviceHandles handles;
    ASSERT_TRUE(native::deviceHandles(device.get(), &handles));
    EXPECT_NE(handles.instance, VK_NULL_HANDLE);
    EXPECT_NE(handles.getInstanceProcAddr, nullptr);
    EXPECT_NE(handles.physicalDevice, VK_NULL_HANDLE);
    EXPECT_NE(handles.queue, VK_NULL_HANDLE);
    EXPECT_EQ(native::textureFormat(target.get()), VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_NE(native::textureView(target.get()), VK_NULL_HANDLE);
    auto other = device->createTexture(rhi::RenderTextureDesc::ColorTarget(8, 4, rhi::RenderFormat::B8G8R8A8_UNORM));
    // A null texture gives serial 0, so a live one must not, and two textures alive together must
    // differ even with identical descriptions.
    EXPECT_NE(native::textureSerial(target.get()), 0u);
    EXPECT_NE(native::textureSerial(other.get()), native::textureSerial(target.get()));
    EXPECT_EQ(native::textureSerial(nullptr), 0u);
    // The filled struct is passed again here and handles.device is used further down, so a refused
    // call has to leave it untouched.
    EXPECT_FALSE(native::deviceHandles(nullptr, &handles));
    EXPECT_EQ(native::textureView(nullptr), VK_NULL_HANDLE);

    VkRenderPass pass = native::createRenderPass(device.get(), native::textureFormat(target.get()));
    ASSERT_NE(pass, VK_NULL_HANDLE);
    EXPECT_EQ(native::createRenderPass(device.get(), VK_FORMAT_UNDEFINED), VK_NULL_HANDLE);
    // This framebuffer refers to the target's view, so it has to be destroyed before the target
    // is.
    VkFramebuffer nativeFramebuffer = native::createFramebuffer(device.get(), pass, target.get());
    ASSERT_NE(nativeFramebuffer, VK_NULL_HANDLE);
    VkDescriptorPool pool = native::createDescriptorPool(device.get(), 4);
    ASSERT_NE(pool, VK_NULL_HANDLE);
    // Vulkan does not allow a pool for zero sets. The helper must turn this down before calling
    // the driver, or the resulting message would fail the test in TearDown.
    EXPECT_EQ(native::createDescriptorPool(device.get(), 0), VK_NULL_HANDLE);

    // A set of the pool can be allocated and freed one by one.
    VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layoutInfo.bindingCount = 1;
    layoutInfo.pBindings = &binding;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDescriptorSetLayout(handles.device, &layoutInfo, nullptr, &setLayout), VK_SUCCESS);
    VkDescriptorSetAllocateInfo allocInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    allocInfo.descriptorPool = pool;
    allocInfo.descriptorSetCount = 1;
    allocInfo.pSetLayouts = &setLayout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    EXPECT_EQ(vkAllocateDescriptorSets(handles.device, &allocInfo, &set), VK_SUCCESS);
    // Freeing a single set is legal only if the pool was created with the free-descriptor-set
    // flag, so this call checks how the helper made it.
    EXPECT_EQ(vkFreeDescriptorSets(handles.device, pool, 1, &set), VK_SUCCESS);

    list->begin();
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{target.get(), rhi::RenderTextureLayout::COLOR_WRITE});
    list->setFramebuffer(framebuffer.get());
    EXPECT_EQ(native::framebufferColor(list.get(), 0), target.get());
    // The framebuffer has one colour attachment, so index 1 has nothing to return.
    EXPECT_EQ(native::framebufferColor(list.get(), 1), nullptr);
    const float red[4] = {1, 0, 0, 1};
    list->clearColor(0, red);
    // A render pass cannot begin while dynamic rendering is active on the same command buffer, so
    // whatever the layer opened for its clear must be closed before native commands are recorded.
    native::endRendering(list.get());
    VkCommandBuffer cb = native::commandBuffer(list.get());
    ASSERT_NE(cb, VK_NULL_HANDLE);
    // No clear values are given, which Vulkan accepts only when no attachment of the pass is
    // cleared on load. This pass has to load the red that is already there.
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = pass;
    begin.framebuffer = nativeFramebuffer;
    begin.renderArea = {{0, 0}, {8, 4}};
    vkCmdBeginRenderPass(cb, &begin, VK_SUBPASS_CONTENTS_INLINE);
    VkClearAttachment clear{VK_IMAGE_ASPECT_COLOR_BIT, 0, {}};
    clear.clearValue.color = {{0.0f, 1.0f, 0.0f, 1.0f}};
    // Offset 6,0 and extent 2,4 cover columns 6 and 7 over the full height, in the single layer 0.
    // The pass clears nothing else, so columns 0 to 5 show what was loaded.
    VkClearRect rect{{{6, 0}, {2, 4}}, 0, 1};
    vkCmdClearAttachments(cb, 1, &clear, 1, &rect);
    vkCmdEndRenderPass(cb);
    // The layer knows nothing of the raw pass and takes the old layout from its own tracking,
    // still COLOR_WRITE. The pass must therefore leave the image in that layout, or this
    // transition would start from the wrong one.
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{target.get(), rhi::RenderTextureLayout::COPY_SOURCE});
    rhi::RenderTextureCopyLocation loc;
    loc.texture = target.get();
    loc.buffer = readback.get();
    list->copyTextureToBuffer(loc, rhi::RenderBox{0, 0, 0, 8, 4, 1});
    list->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
    submitAndWait();
    const auto *px = static_cast<const uint8_t *>(readback->map());
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            const uint8_t *p = px + (y * 8 + x) * 4; // B, G, R, A
            EXPECT_EQ(p[2], x < 6 ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p[1], x < 6 ? 0 : 255) << x << "," << y;
        }
    }
    readback->unmap();
    // These are raw handles that no wrapper in the test owns, so they are destroyed by hand. That
    // has to follow submitAndWait, as the device may not still be using them, and come before
    // TearDown, where a leftover would be reported when the device goes.
    vkDestroyDescriptorSetLayout(handles.device, setLayout, nullptr);
    vkDestroyDescriptorPool(handles.device, pool, nullptr);
    vkDestroyFramebuffer(handles.device, nativeFramebuffer, nullptr);
    vkDestroyRenderPass(handles.device, pass, nullptr);
}

// Clears a multisampled target, resolves it into a single-sampled one and reads that back, with a
// timestamp at each end of the recording.
TEST_F(RhiTest, TimestampsAndHardwareResolve) {
    auto pool = device->createQueryPool(2);
    ASSERT_NE(pool, nullptr);
    const uint32_t counts = device->getSampleCountsSupported(rhi::RenderFormat::R8G8B8A8_UNORM, rhi::RenderFormat::UNKNOWN);
    // Prefers 4 samples and falls back to 2. The assertion below stops the test if the device
    // offers neither.
    const uint32_t n = (counts & 4) ? 4 : 2;
    ASSERT_TRUE(counts & n);
    rhi::RenderMultisampling ms;
    ms.sampleCount = n;
    auto msTarget = device->createTexture(rhi::RenderTextureDesc::ColorTarget(4, 4, rhi::RenderFormat::R8G8B8A8_UNORM, ms));
    auto resolved = device->createTexture(rhi::RenderTextureDesc::ColorTarget(4, 4, rhi::RenderFormat::R8G8B8A8_UNORM));
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(64));
    ASSERT_TRUE(msTarget && resolved && readback);
    rhi::RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = {msTarget.get()};
    auto fb = device->createFramebuffer(fbDesc);

    list->begin();
    // A query must be reset before it is written, and the reset has to be recorded outside
    // rendering, so it comes ahead of the first clear.
    list->resetQueryPool(pool.get(), 0, 2);
    list->writeTimestamp(pool.get(), 0);
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{msTarget.get(), rhi::RenderTextureLayout::COLOR_WRITE});
    list->setFramebuffer(fb.get());
    const float color[4] = {0.0f, 1.0f, 0.2f, 1.0f};
    list->clearColor(0, color);
    // Both textures change layout in one call, and both must be ready before the resolve. The
    // detour through the second texture is needed because Vulkan cannot copy a multisampled image
    // to a buffer.
    const rhi::RenderTextureBarrier toResolve[] = {{msTarget.get(), rhi::RenderTextureLayout::RESOLVE_SOURCE}, {resolved.get(), rhi::RenderTextureLayout::RESOLVE_DEST}};
    list->barriers(rhi::RenderBarrierStage::COPY, nullptr, 0, toResolve, 2);
    list->resolveTexture(resolved.get(), msTarget.get());
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier{resolved.get(), rhi::RenderTextureLayout::COPY_SOURCE});
    rhi::RenderTextureCopyLocation loc;
    loc.texture = resolved.get();
    loc.buffer = readback.get();
    list->copyTextureToBuffer(loc, rhi::RenderBox{0, 0, 0, 4, 4, 1});
    list->barriers(rhi::RenderBarrierStage::HOST, rhi::RenderBufferBarrier::HostRead(readback.get()));
    list->writeTimestamp(pool.get(), 1);
    submitAndWait();
    // Fetches the values into the pool, where getResults reads them. It comes after the wait, when
    // both timestamps have been written.
    pool->queryResults();
    // Equal values are allowed, since the timer may be too coarse to separate two points in such a
    // short list.
    EXPECT_GE(pool->getResults()[1], pool->getResults()[0]);
    const auto *px = static_cast<const uint8_t *>(readback->map());
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(px[i * 4 + 0], 0);
        EXPECT_EQ(px[i * 4 + 1], 255);
        // 0.2 * 255 = 51 exactly. Every sample of a pixel holds the same colour, so averaging them
        // in the resolve changes nothing.
        EXPECT_EQ(px[i * 4 + 2], 51);
    }
}

TEST_F(RhiTest, AllocatorReusesFreedRangesAndReturnsEmptyBlocks) {
    auto *vk = static_cast<rhi::vulkan::VulkanDevice *>(device.get());
    // The baseline is taken first because the device may already hold allocations of its own; the
    // checks below compare against it instead of an absolute count.
    const uint32_t before = vk->allocator->deviceAllocationCount();
    {
        std::vector<std::unique_ptr<rhi::RenderBuffer>> buffers;
        // Sizes run from 1000 to 1000 + 199 * 37 = 8363 bytes, about 936 KB in total. The uneven
        // step makes the allocator deal with alignment between neighbours.
        for (int i = 0; i < 200; i++) buffers.push_back(device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(1000 + i * 37)));
        for (auto &b : buffers) ASSERT_NE(b, nullptr);
        // 200 small buffers share pooled blocks instead of taking one device allocation each.
        EXPECT_LE(vk->allocator->deviceAllocationCount(), before + 2);
        // Distinct buffers never overlap.
        std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
        // The buffers are all alive and mapped together, so their CPU addresses can be compared
        // directly. Each pair is a start and the address just past the end.
        for (auto &b : buffers) {
            auto p = reinterpret_cast<uintptr_t>(b->map());
            ranges.emplace_back(p, p + b->getSize());
        }
        std::sort(ranges.begin(), ranges.end());
        // After sorting by start, comparing neighbours is enough to find any overlap. Equal values
        // pass, as one buffer may begin exactly where the last one ends.
        for (size_t i = 1; i < ranges.size(); i++) EXPECT_LE(ranges[i - 1].second, ranges[i].first);
    }
    // A large buffer goes to its own allocation and is returned when freed.
    const uint32_t pooled = vk->allocator->deviceAllocationCount();
    {
        // 40 << 20 is 41,943,040 bytes, or 40 MiB.
        auto big = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(40ull << 20));
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(vk->allocator->deviceAllocationCount(), pooled + 1);
    }
    EXPECT_EQ(vk->allocator->deviceAllocationCount(), pooled);
}

// Checks how a flat descriptor index maps to a binding and an array element, then makes calls that
// must have no effect. Nothing is returned by those calls, so a write that got through would be
// noticed by the validation messages collected in the fixture.
TEST_F(RhiTest, DescriptorIndicesCountAcrossRangesAndRefuseBadInput) {
    rhi::RenderDescriptorSetDesc desc;
    desc.ranges = {{rhi::RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 0, nullptr},
                   {rhi::RenderDescriptorRangeType::TEXTURE, 3, 1, nullptr},
                   {rhi::RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 2, nullptr}};
    auto set = device->createDescriptorSet(desc);
    ASSERT_NE(set, nullptr);
    auto *vkSet = static_cast<rhi::vulkan::VulkanDescriptorSet *>(set.get());
    // Ranges of 1, 3 and 1 descriptors give 5 slots: 0 is the constant buffer, 1 to 3 the textures
    // and 4 the structured buffer. Index 3 is thus binding 1, element 3 - 1 = 2.
    ASSERT_EQ(vkSet->info.table.slots.size(), 5u);
    EXPECT_EQ(vkSet->info.table.slots[3].binding, 1u);
    EXPECT_EQ(vkSet->info.table.slots[3].arrayElement, 2u);
    EXPECT_EQ(vkSet->info.table.slots[4].binding, 2u);
    auto buffer = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(256, rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::CONSTANT));
    set->setBuffer(0, buffer.get(), 64);
    set->setBuffer(4, buffer.get());
    // Out-of-range indices and wrong kinds are ignored, not written.
    set->setBuffer(99, buffer.get());
    // Wrong twice over: slot 0 holds a constant buffer, and the sampler is null.
    set->setSampler(0, nullptr);
    set->setBuffer(2, buffer.get());  // a texture slot
    auto sampler = device->createSampler(rhi::RenderSamplerDesc{});
    ASSERT_NE(sampler, nullptr);
    // A real sampler and a real texture follow, so here only the kind of slot can be the reason to
    // ignore the call: 4 is a structured buffer and 0 a constant buffer.
    set->setSampler(4, sampler.get());
    auto texture = device->createTexture(rhi::RenderTextureDesc::Texture2D(4, 4, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
    ASSERT_NE(texture, nullptr);
    set->setTexture(0, texture.get(), rhi::RenderTextureLayout::SHADER_READ);
    // A shader that is not SPIR-V is refused.
    const uint32_t garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Three bytes are not even one 32-bit SPIR-V word. The next call passes all 32 bytes but names
    // an unknown format; both must return null.
    EXPECT_EQ(device->createShader(garbage, 3, "CSMain", rhi::RenderShaderFormat::SPIRV), nullptr);
    EXPECT_EQ(device->createShader(garbage, sizeof(garbage), "CSMain", rhi::RenderShaderFormat::UNKNOWN), nullptr);
}

// The slot table numbers descriptors as the set's builder does (every range its declared
// count) and never lets a write reach past what was allocated.
TEST(DescriptorSlotTable, IndicesFollowDeclaredCountsAndWritesStopAtTheAllocation) {
    using rhi::RenderDescriptorRangeType;
    // The table builder needs no device, so this test runs without the fixture. The address of an
    // int stands in for a sampler: it serves only as a non-null pointer and must not be
    // dereferenced.
    const int samplerTag = 0;
    const auto *immutable = reinterpret_cast<const rhi::RenderSampler *>(&samplerTag);
    rhi::RenderDescriptorSetDesc desc;
    desc.ranges = {{RenderDescriptorRangeType::SAMPLER, 2, 0, immutable},
                   {RenderDescriptorRangeType::CONSTANT_BUFFER, 1, 1, nullptr},
                   {RenderDescriptorRangeType::TEXTURE, 8192, 2, nullptr}};
    // The last range declares 8192 textures, but the set asks for 64. Which number counts depends
    // on descriptor indexing, as the cases below show.
    desc.lastRangeIsBoundless = true;
    desc.boundlessRangeSize = 64;
    struct Case {
        bool indexing;
        uint32_t fallback;
        uint32_t textures;
    } cases[] = {{true, 16, 64}, {false, 16, 16}, {false, 100000, 8192}};
    // With indexing, the requested 64 is allocated and the fallback of 16 is ignored. Without it,
    // the fallback applies but cannot exceed the declared count: 16 stays 16, while 100000 is cut
    // to 8192.
    for (const Case &c : cases) {
        const rhi::vulkan::DescriptorSlotTable t = rhi::vulkan::buildDescriptorSlotTable(desc, c.indexing, c.fallback);
        // The 3 is two samplers and one constant buffer, which come before the textures. In the
        // first case that makes 67 slots, the last being index 66, element 63.
        ASSERT_EQ(t.slots.size(), 3u + c.textures) << c.indexing;
        EXPECT_FALSE(t.slots[0].writable);  // immutable samplers are never written
        EXPECT_FALSE(t.slots[1].writable);
        EXPECT_EQ(t.slots[2].binding, 1u);  // where the builder numbers the constant buffer
        EXPECT_TRUE(t.slots[2].writable);
        EXPECT_EQ(t.slots.back().binding, 2u);
        EXPECT_EQ(t.slots.back().arrayElement, c.textures - 1);
        EXPECT_TRUE(t.slots.back().writable);
        // A variable descriptor count is expected only with indexing; the fallback uses a fixed
        // size.
        EXPECT_EQ(t.variableCount, c.indexing);
        EXPECT_EQ(t.ranges[2].allocated, c.textures);
        // The immutable sampler range takes two slots in the numbering but has a count of 1 in the
        // layout, so the two counts must not be used for each other.
        EXPECT_EQ(t.ranges[0].layoutCount, 1u);
    }
}

} // namespace
