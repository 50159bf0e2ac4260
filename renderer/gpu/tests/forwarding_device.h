// A device that passes every call to a real one; tests and benchmarks override single calls to
// refuse, hold or replace what the real device would do.
#pragma once

#include "rhi/rhi.h"

namespace prism_test {

// Hands each call and its arguments on through one stored pointer and returns that device's result
// unchanged, so a derived class writes only the calls whose behaviour it changes. What the create
// calls return is the inner device's own object, not a wrapper, so later calls on a queue, buffer
// or texture do not come back through here. The pointer is the only state.
class ForwardingDevice : public rhi::RenderDevice {
  public:
    // The device is borrowed: it must be non-null and outlive this object, because the forwarding
    // calls use the pointer without a check.
    explicit ForwardingDevice(rhi::RenderDevice *inner_) : inner(inner_) {}

    std::unique_ptr<rhi::RenderCommandQueue> createCommandQueue(rhi::RenderCommandListType t) override { return inner->createCommandQueue(t); }
    std::unique_ptr<rhi::RenderCommandFence> createCommandFence() override { return inner->createCommandFence(); }
    std::unique_ptr<rhi::RenderCommandSemaphore> createCommandSemaphore() override { return inner->createCommandSemaphore(); }
    std::unique_ptr<rhi::RenderBuffer> createBuffer(const rhi::RenderBufferDesc &d) override { return inner->createBuffer(d); }
    std::unique_ptr<rhi::RenderTexture> createTexture(const rhi::RenderTextureDesc &d) override { return inner->createTexture(d); }
    std::unique_ptr<rhi::RenderFramebuffer> createFramebuffer(const rhi::RenderFramebufferDesc &d) override { return inner->createFramebuffer(d); }
    std::unique_ptr<rhi::RenderDescriptorSet> createDescriptorSet(const rhi::RenderDescriptorSetDesc &d) override { return inner->createDescriptorSet(d); }
    std::unique_ptr<rhi::RenderShader> createShader(const void *data, uint64_t size, const char *entry, rhi::RenderShaderFormat format) override {
        return inner->createShader(data, size, entry, format);
    }
    std::unique_ptr<rhi::RenderSampler> createSampler(const rhi::RenderSamplerDesc &d) override { return inner->createSampler(d); }
    std::unique_ptr<rhi::RenderPipelineLayout> createPipelineLayout(const rhi::RenderPipelineLayoutDesc &d) override { return inner->createPipelineLayout(d); }
    std::unique_ptr<rhi::RenderPipeline> createComputePipeline(const rhi::RenderComputePipelineDesc &d) override { return inner->createComputePipeline(d); }
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc &d) override { return inner->createGraphicsPipeline(d); }
    std::unique_ptr<rhi::RenderQueryPool> createQueryPool(uint32_t n) override { return inner->createQueryPool(n); }
    // This and getDescription pass on the reference the inner device returns. An override that
    // reports changed values has to return something that outlives the call, such as a member, not
    // a local copy.
    const rhi::RenderDeviceCapabilities &getCapabilities() const override { return inner->getCapabilities(); }
    const rhi::RenderDeviceDescription &getDescription() const override { return inner->getDescription(); }
    uint32_t getSampleCountsSupported(rhi::RenderFormat c, rhi::RenderFormat d) const override { return inner->getSampleCountsSupported(c, d); }
    void waitIdle() const override { inner->waitIdle(); }

  protected:
    rhi::RenderDevice *inner;
};

} // namespace prism_test
