#include "prism/interpreter/inspector.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_vulkan.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gizmo/gizmo.h"
#include "rhi/rhi.h"
#include "rhi/vulkan_native.h"

namespace Prism {

namespace {

// ImGui keeps a pointer to the settings file's name, so the text lives for the whole run.
std::string IniFilenameUTF8;

} // namespace

namespace native = rhi::vulkan_native;

// ImGui's Vulkan backend over the render layer: its render pass, descriptor pool, the font texture
// uploaded once, and a framebuffer of the pass on each swap-chain image.
struct Inspector::VulkanDraw {
    rhi::RenderDevice *device = nullptr;
    native::DeviceHandles handles;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    bool backend = false;
    bool failed = false; // tried once and could not: never tried again
    struct ImageFramebuffer {
        uint64_t serial = 0;
        uint32_t width = 0, height = 0;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
    };
    std::vector<ImageFramebuffer> framebuffers;

    ~VulkanDraw() {
        if (backend) ImGui_ImplVulkan_Shutdown();
        releaseFramebuffers();
        if (descriptorPool != VK_NULL_HANDLE) vkDestroyDescriptorPool(handles.device, descriptorPool, nullptr);
        if (renderPass != VK_NULL_HANDLE) vkDestroyRenderPass(handles.device, renderPass, nullptr);
    }

    void releaseFramebuffers() {
        for (const ImageFramebuffer &f : framebuffers) {
            if (f.framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(handles.device, f.framebuffer, nullptr);
        }
        framebuffers.clear();
    }

    // Sets the backend up for images of `imageFormat`; false (and a message, once) when it cannot.
    bool initialize(rhi::RenderDevice *renderDevice, VkFormat imageFormat, uint32_t imageCount) {
        if (backend) return imageFormat == format;
        if (failed) return false;
        failed = true;
        device = renderDevice;
        format = imageFormat;
        if (!native::deviceHandles(device, &handles) || format == VK_FORMAT_UNDEFINED) return false;
        renderPass = native::createRenderPass(device, format);
        descriptorPool = native::createDescriptorPool(device, 8);
        if (renderPass == VK_NULL_HANDLE || descriptorPool == VK_NULL_HANDLE) {
            std::fprintf(stderr, "Inspector: the render layer could not make the interface's render pass; it will not be drawn.\n");
            return false;
        }
        ImGui_ImplVulkan_InitInfo info{};
        info.Instance = handles.instance;
        info.PhysicalDevice = handles.physicalDevice;
        info.Device = handles.device;
        info.QueueFamily = handles.queueFamily;
        info.Queue = handles.queue;
        info.DescriptorPool = descriptorPool;
        info.Subpass = 0;
        // One vertex and index buffer per frame in flight, with one to spare.
        info.MinImageCount = std::max(2u, imageCount);
        info.ImageCount = info.MinImageCount + 1;
        info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
        if (!ImGui_ImplVulkan_Init(&info, renderPass)) return false;
        backend = true;
        failed = false;
        uploadFonts();
        return true;
    }

    // Recorded and submitted on a queue of the render layer, which serialises it with every
    // other submission, and waited for before the staging buffer goes.
    void uploadFonts() {
        auto queue = device->createCommandQueue(rhi::RenderCommandListType::DIRECT);
        auto list = queue ? queue->createCommandList(rhi::RenderCommandListType::DIRECT) : nullptr;
        auto fence = device->createCommandFence();
        if (!list || !fence) return;
        list->begin();
        ImGui_ImplVulkan_CreateFontsTexture(native::commandBuffer(list.get()));
        list->end();
        if (queue->executeCommandLists(list.get(), fence.get()) == rhi::RenderCommandStatus::SUCCESS) {
            queue->waitForCommandFence(fence.get());
        } else {
            std::fprintf(stderr, "Inspector: the font upload was not submitted; text will not show.\n");
        }
        ImGui_ImplVulkan_DestroyFontUploadObjects();
    }

    // The framebuffer on swap-chain image `index`; made again for every image once any image is
    // new, after the device has finished with the old ones.
    VkFramebuffer framebufferFor(rhi::RenderSwapChain *swapChain, uint32_t index) {
        const uint32_t count = swapChain->getTextureCount();
        bool current = framebuffers.size() == count;
        for (uint32_t i = 0; current && i < count; i++) {
            const rhi::RenderTexture *texture = swapChain->getTexture(i);
            current = framebuffers[i].serial == native::textureSerial(texture) && framebuffers[i].width == texture->getDesc().width &&
                      framebuffers[i].height == texture->getDesc().height;
        }
        if (!current) {
            if (!framebuffers.empty()) device->waitIdle();
            releaseFramebuffers();
            for (uint32_t i = 0; i < count; i++) {
                const rhi::RenderTexture *texture = swapChain->getTexture(i);
                framebuffers.push_back({native::textureSerial(texture), texture->getDesc().width, texture->getDesc().height,
                                        native::createFramebuffer(device, renderPass, texture)});
            }
        }
        return index < framebuffers.size() ? framebuffers[index].framebuffer : VK_NULL_HANDLE;
    }
};

Inspector::Inspector(rhi::RenderDevice *device, rhi::RenderSwapChain *swapChain, UserConfiguration::GraphicsAPI graphicsAPI,
                     SDL_Window *sdlWindow)
    : device(device), swapChain(swapChain), graphicsAPI(graphicsAPI), sdlWindow(sdlWindow) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    if (sdlWindow != nullptr) platformBackend = ImGui_ImplSDL2_InitForVulkan(sdlWindow);
    // The font atlas is built here once; the draw data refers to it by the atlas texture.
    ImGuiIO &io = ImGui::GetIO();
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (device != nullptr && swapChain != nullptr && graphicsAPI == UserConfiguration::GraphicsAPI::Vulkan) {
        vulkanDraw = std::make_unique<VulkanDraw>();
        if (swapChain->getTextureCount() > 0) {
            vulkanDraw->initialize(device, native::textureFormat(swapChain->getTexture(0)), swapChain->getTextureCount());
        }
    }
}

Inspector::~Inspector() {
    std::lock_guard lock(frameMutex);
    if (vulkanDraw && device != nullptr) device->waitIdle();
    vulkanDraw.reset();
    if (platformBackend) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void Inspector::setIniPath(const std::filesystem::path &path) {
    IniFilenameUTF8 = path.string();
    iniPathText = path;
    iniPathSet = true;
    ImGui::GetIO().IniFilename = IniFilenameUTF8.c_str();
}

void Inspector::newFrame(RenderWorker *) {
    frameMutex.lock();
    ImGuiIO &io = ImGui::GetIO();
    // Releases held back for the last frame take effect now; those held back since stay for this one.
    for (int key : releasesAtNextFrame) {
        if (key >= 0 && key < int(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[key] = false;
    }
    releasesAtNextFrame.swap(releasesHeldBack);
    releasesHeldBack.clear();
    keysPressedSinceFrame.clear();
    if (vulkanDraw && vulkanDraw->backend) ImGui_ImplVulkan_NewFrame();
    if (platformBackend) {
        ImGui_ImplSDL2_NewFrame();
    } else if (io.DeltaTime <= 0.0f) {
        io.DeltaTime = 1.0f / 60.0f;
    }
    ImGui::NewFrame();
    gizmo::newFrame();
}

void Inspector::endFrame() {
    ImGui::Render();
    gizmo::endFrame();
    finishedFrameCount++;
    frameMutex.unlock();
}

void Inspector::draw(rhi::RenderCommandList *commandList) {
    std::lock_guard lock(frameMutex);
    ImDrawData *data = ImGui::GetDrawData();
    if (data == nullptr || !data->Valid || data->TotalVtxCount == 0 || !vulkanDraw || commandList == nullptr) return;
    const rhi::RenderTexture *target = native::framebufferColor(commandList, 0);
    if (target == nullptr) return;
    uint32_t index = 0;
    const uint32_t count = swapChain->getTextureCount();
    while (index < count && swapChain->getTexture(index) != target) index++;
    if (index == count) return;
    if (!vulkanDraw->initialize(device, native::textureFormat(target), count)) return;
    const uint32_t width = target->getDesc().width, height = target->getDesc().height;
    // ImGui clips to the size it laid out for; past the image that would draw outside the pass.
    if (data->DisplaySize.x * data->FramebufferScale.x > float(width) || data->DisplaySize.y * data->FramebufferScale.y > float(height)) return;
    VkFramebuffer framebuffer = vulkanDraw->framebufferFor(swapChain, index);
    VkCommandBuffer commandBuffer = native::commandBuffer(commandList);
    if (framebuffer == VK_NULL_HANDLE || commandBuffer == VK_NULL_HANDLE) return;
    native::endRendering(commandList);
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = vulkanDraw->renderPass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, {width, height}};
    vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
    ImGui_ImplVulkan_RenderDrawData(data, commandBuffer);
    vkCmdEndRenderPass(commandBuffer);
    drawnFrameCount++;
}

bool Inspector::handleSdlEvent(SDL_Event *event) {
    if (!platformBackend) return false;
    const ImGuiIO &io = ImGui::GetIO();
    if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) {
        const int key = int(event->key.keysym.scancode);
        const auto pressed = std::find(keysPressedSinceFrame.begin(), keysPressedSinceFrame.end(), key);
        // Modifiers are left as they come: ImGui takes their state from each key event.
        const SDL_Scancode code = event->key.keysym.scancode;
        const bool modifier = code == SDL_SCANCODE_LCTRL || code == SDL_SCANCODE_RCTRL || code == SDL_SCANCODE_LSHIFT || code == SDL_SCANCODE_RSHIFT ||
                              code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT || code == SDL_SCANCODE_LGUI || code == SDL_SCANCODE_RGUI;
        if (event->type == SDL_KEYUP && pressed != keysPressedSinceFrame.end() && !modifier) {
            keysPressedSinceFrame.erase(pressed);
            releasesHeldBack.push_back(key);
            return io.WantCaptureKeyboard;
        }
        if (event->type == SDL_KEYDOWN) {
            if (pressed == keysPressedSinceFrame.end()) keysPressedSinceFrame.push_back(key);
            // Pressed again before a held-back release took effect: the key stays down.
            releasesHeldBack.erase(std::remove(releasesHeldBack.begin(), releasesHeldBack.end(), key), releasesHeldBack.end());
            releasesAtNextFrame.erase(std::remove(releasesAtNextFrame.begin(), releasesAtNextFrame.end(), key), releasesAtNextFrame.end());
        }
    }
    if (!ImGui_ImplSDL2_ProcessEvent(event)) return false;
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return io.WantCaptureKeyboard;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
    default:
        return false;
    }
}

} // namespace Prism
