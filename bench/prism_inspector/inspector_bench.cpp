// Inspector::draw against the VI pass it follows, on the machine's device (lavapipe in CI): each
// iteration records the present's work into one list, submits it and waits. "VIPass" is the
// picture alone; "VIPassAndInspector" adds the interface's frame (ImGui's demo window and a
// window of text over a 640 x 480 image), so the difference is what the interface costs.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <array>
#include <memory>

#include "prism/common/user_configuration.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/vi.h"
#include "prism/gpu/vi_renderer.h"
#include "prism/interpreter/inspector.h"
#include "rhi/rhi.h"

namespace {

// Sizes the chain's images, the extent it reports and ImGui's display alike, so the VI pass and
// the interface cover the same pixels.
constexpr uint32_t Width = 640, Height = 480;

// The images of a swap chain without a window: what the present records into, nothing presented.
class ImageChain : public rhi::RenderSwapChain {
  public:
    // The images are plain colour targets owned by the chain; the device must outlive them.
    explicit ImageChain(rhi::RenderDevice *device) {
        for (auto &image : images) image = device->createTexture(rhi::RenderTextureDesc::ColorTarget(Width, Height, rhi::RenderFormat::B8G8R8A8_UNORM));
    }
    bool present(uint32_t, rhi::RenderCommandSemaphore **, uint32_t) override { return true; }
    void wait() override {}
    bool resize() override { return true; }
    bool needsResize() const override { return false; }
    void setVsyncEnabled(bool) override {}
    bool isVsyncEnabled() const override { return false; }
    uint32_t getWidth() const override { return Width; }
    uint32_t getHeight() const override { return Height; }
    // An index past the last image gives null rather than reading out of bounds.
    rhi::RenderTexture *getTexture(uint32_t index) override { return index < images.size() ? images[index].get() : nullptr; }
    uint32_t getTextureCount() const override { return uint32_t(images.size()); }
    // The index is 0 on each call and the semaphore is left untouched. Present::record() doesn't
    // acquire; it steps through the images with its own counter.
    bool acquireTexture(rhi::RenderCommandSemaphore *, uint32_t *index) override {
        *index = 0;
        return true;
    }
    rhi::RenderWindow getWindow() const override { return {}; }
    bool isEmpty() const override { return false; }
    uint32_t getRefreshRate() const override { return 60; }

    // Present::framebuffers has the same length and pairs with these by index, so both must change
    // together.
    std::array<std::unique_ptr<rhi::RenderTexture>, 2> images;
};

// Holds all that one recorded present needs. Members are destroyed in reverse order of
// declaration, so framebuffers go before the chain's textures they refer to, and the device and
// interface go last; keep that order when adding a member.
struct Present {
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<Prism::RenderWorker> worker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<ImageChain> chain;
    std::array<std::unique_ptr<rhi::RenderFramebuffer>, 2> framebuffers;
    std::unique_ptr<rhi::RenderTexture> picture;
    std::unique_ptr<rhi::RenderCommandFence> fence;
    Prism::VIRenderer viRenderer;
    Prism::VI vi;
    std::unique_ptr<Prism::Inspector> inspector;
    uint32_t next = 0;
    // Turns true at the end of the constructor. Until then the worker, chain or fence may be null,
    // so callers check it before record() or openInspector().
    bool ok = false;

    Present() {
        renderInterface = rhi::CreateVulkanInterface(nullptr);
        if (renderInterface) device = renderInterface->createDevice();
        if (!device) return;
        worker = std::make_unique<Prism::RenderWorker>(device.get(), "Inspector Bench", rhi::RenderCommandListType::DIRECT);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        if (library->setupCommonShaders(renderInterface.get(), device.get()) != 0) return;
        chain = std::make_unique<ImageChain>(device.get());
        for (uint32_t i = 0; i < framebuffers.size(); i++) {
            rhi::RenderFramebufferDesc desc;
            desc.colorAttachments = {chain->getTexture(i)};
            framebuffers[i] = device->createFramebuffer(desc);
        }
        picture = device->createTexture(rhi::RenderTextureDesc::ColorTarget(320, 240, rhi::RenderFormat::R8G8B8A8_UNORM));
        fence = device->createCommandFence();
        vi.status = 2;
        vi.width = 320;
        vi.origin = 0x100000 + 640;
        // Start in the upper 16 bits, end in the lower: 748 - 108 = 640, equal to Width.
        vi.hStart = (108u << 16) | 748u;
        // Packed the same way, from 37 to 511, a span of 474.
        vi.vStart = (37u << 16) | (37u + 474u);
        vi.xScale = 0x200;
        vi.yScale = 0x400;
        // The source starts in the layout the pass samples it in.
        rhi::RenderCommandList *list = worker->commandList.get();
        list->begin();
        // record() has no barrier for the picture, so this single transition has to hold for every
        // later frame.
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, rhi::RenderTextureBarrier{picture.get(), rhi::RenderTextureLayout::SHADER_READ});
        list->end();
        worker->commandQueue->executeCommandLists(list, fence.get());
        // record() begins this same list again, so its first execution has to be finished by then.
        worker->commandQueue->waitForCommandFence(fence.get());
        ok = true;
    }

    // Builds one interface frame, outside the timed loop. record() then draws that same frame each
    // iteration, so the measured cost is that of drawing it, not of laying out its widgets.
    void openInspector() {
        inspector = std::make_unique<Prism::Inspector>(device.get(), chain.get(), Prism::UserConfiguration::GraphicsAPI::Vulkan, nullptr);
        // GetIO() needs a current ImGui context, so the inspector has to be constructed first.
        ImGuiIO &io = ImGui::GetIO();
        // Without an ini file ImGui neither loads nor saves window positions, so earlier runs
        // can't change the layout.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(float(Width), float(Height));
        inspector->newFrame(nullptr);
        ImGui::ShowDemoWindow();
        // Spans x 360 to 620 and y 20 to 460, wholly inside the 640 x 480 display.
        ImGui::SetNextWindowPos(ImVec2(360, 20));
        ImGui::SetNextWindowSize(ImVec2(260, 440));
        ImGui::Begin("Draw calls");
        // Each line differs, ending with call 39: 0x80100000 + 39 * 0x40 = 0x801009C0, tris 117.
        for (int i = 0; i < 40; i++) ImGui::Text("Call %d: 0x%08X tris %d", i, 0x80100000u + i * 0x40, i * 3);
        ImGui::End();
        inspector->endFrame();
    }

    // One present: the VI pass into the next image, then (with the interface open) its frame.
    void record() {
        namespace Stage = rhi::RenderBarrierStage;
        rhi::RenderCommandList *list = worker->commandList.get();
        rhi::RenderTexture *image = chain->getTexture(next);
        list->begin();
        // This image was left in SHADER_READ by its previous turn, or is still unused on its
        // first.
        list->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::COLOR_WRITE});
        list->setFramebuffer(framebuffers[next].get());
        const float black[4] = {0, 0, 0, 1};
        list->clearColor(0, black);
        Prism::VIRenderer::RenderParams params;
        params.device = device.get();
        params.commandList = list;
        params.sourceTexture = picture.get();
        params.swapChain = chain.get();
        params.shaderLibrary = library.get();
        params.sourceFormat = rhi::RenderFormat::R8G8B8A8_UNORM;
        params.sourceWidth = 320;
        params.sourceHeight = 240;
        params.vi = &vi;
        viRenderer.render(params);
        // draw() is given only the list, not a target, so it belongs after the framebuffer is set
        // and before the image leaves COLOR_WRITE. Following the VI pass puts the interface on top
        // of the picture.
        if (inspector) inspector->draw(list);
        list->barriers(Stage::GRAPHICS, rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::SHADER_READ});
        list->end();
        worker->commandQueue->executeCommandLists(list, fence.get());
        // Waiting here brings the GPU's work into the iteration's time and frees the list and
        // fence for the next call.
        worker->commandQueue->waitForCommandFence(fence.get());
        // Alternates 0, 1, 0 with two images.
        next = (next + 1) % uint32_t(chain->images.size());
    }

    // The GPU must be idle before the inspector's resources are released. The device is null when
    // its creation failed.
    ~Present() {
        if (device) device->waitIdle();
        inspector.reset();
    }
};

// Set-up happens before the loop, so only record() is timed; inspector stays null and its draw is
// skipped.
void BM_VIPass(benchmark::State &state) {
    Present present;
    if (!present.ok) return state.SkipWithError("no Vulkan device");
    for (auto _ : state) present.record();
}
// Real time, because the thread sleeps on the fence and CPU time would leave out most of that
// wait.
BENCHMARK(BM_VIPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_VIPassAndInspector(benchmark::State &state) {
    Present present;
    if (!present.ok) return state.SkipWithError("no Vulkan device");
    present.openInspector();
    for (auto _ : state) present.record();
    // Guards against reporting a time for a run in which draw() recorded nothing.
    if (present.inspector->drawnFrames() == 0) state.SkipWithError("the interface drew nothing");
    // The draw data is still that of the frame built in openInspector(), since no new ImGui frame
    // was begun; it is read while present keeps the inspector alive.
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(BM_VIPassAndInspector)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
