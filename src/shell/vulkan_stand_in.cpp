/*
 * Opens a Vulkan swap chain on an SDL window and, at each updateScreen, clears one image to black
 * and presents it. setup builds the objects in order of dependence: instance, surface, device,
 * per-frame objects, swap chain. If a step fails it returns a non-zero code and leaves what exists
 * to release, which the destructor runs. updateScreen alternates between two Frame records and
 * rebuilds the swap chain once it no longer fits the window. Nothing here locks the Vulkan
 * objects, so calls on one instance must not overlap; only the process-wide frame count is atomic.
 */
#include "tezo/vulkan_stand_in.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tezo {

namespace {

// How many frames may be under way on the GPU at once; updateScreen waits when it comes back to a
// record that is still in use.
constexpr uint32_t kFramesInFlight = 2;

// A zeroed Vulkan info record with its structure type set.
template <typename T>
T make_info(VkStructureType type) {
    T info{};
    info.sType = type;
    return info;
}

// Total for the process, whereas presented_ belongs to one instance and only picks out its first
// frame.
std::atomic<uint64_t> g_frames_presented{0};

bool validation_requested() {
    const char* v = std::getenv("TEZO_VULKAN_VALIDATION");
    return v && *v && std::strcmp(v, "0") != 0;
}

// Vulkan calls this from inside the API call that caused the message, possibly on whichever thread
// made that call.
VKAPI_ATTR VkBool32 VKAPI_CALL report_validation(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                 VkDebugUtilsMessageTypeFlagsEXT,
                                                 const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
        std::fprintf(stderr, "[TEZO/Prism] Vulkan validation error: %s\n", data->pMessage);
    else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
        std::fprintf(stderr, "[TEZO/Prism] Vulkan validation warning: %s\n", data->pMessage);
    // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would make it abort.
    return VK_FALSE;
}

// Owns the Vulkan objects it creates but not the window, which has to outlive it. Handles start as
// VK_NULL_HANDLE, and release relies on that to tell which objects exist.
class VulkanStandIn final : public RendererApplication {
public:
    VulkanStandIn(const RendererCore& core, const RendererAppConfiguration&) : window_(core.window) {}
    ~VulkanStandIn() override { release(); }

    // Returns 0 on success, 2 for an API other than Vulkan, 3 when a step fails and 4 when no
    // device can present to the window.
    int32_t setup(uint32_t) override {
        if (config_.graphicsAPI == RendererGraphicsApi::D3D12 || config_.graphicsAPI == RendererGraphicsApi::Metal) {
            active_api_ = config_.graphicsAPI;  // what was tried, for the runtime's message
            std::fprintf(stderr, "[TEZO/Prism] The requested graphics API is not supported on this platform\n");
            return 2;
        }
        active_api_ = RendererGraphicsApi::Vulkan;
        if (!window_) return 3;
        if (!create_instance()) return 3;
        // The surface comes before the device, because pick_device checks each queue family
        // against it.
        if (!SDL_Vulkan_CreateSurface(window_, instance_, &surface_)) {
            std::fprintf(stderr, "[TEZO/Prism] SDL_Vulkan_CreateSurface failed: %s\n", SDL_GetError());
            return 3;
        }
        if (!pick_device()) {
            std::fprintf(stderr, "[TEZO/Prism] No Vulkan device can present to the window\n");
            return 4;
        }
        // The order matters: the frames and the swap chain are both created from device_, and the
        // first failure stops the chain.
        if (!create_device() || !create_frames() || !create_swapchain()) return 3;
        return 0;
    }

    RendererUserConfiguration& userConfig() override { return config_; }
    RendererGraphicsApi activeGraphicsAPI() const override { return active_api_; }
    void loadUCodeGBI(uint32_t, uint32_t, bool) override {}
    void processDisplayLists(uint8_t*, uint32_t, uint32_t, bool) override {}
    void updateUserConfig(bool) override { applied_ = config_; }
    void setExtendedRDRAM(bool) override {}

    // 0 means the rate is unknown: there is no window, the query failed, or SDL itself reports the
    // rate as unspecified.
    uint32_t getRefreshRate() const override {
        SDL_DisplayMode mode{};
        const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : -1;
        if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
        return mode.refresh_rate > 0 ? uint32_t(mode.refresh_rate) : 0;
    }

    // Two semaphores order the work on the GPU: acquired holds the clear back until the image is
    // available, and the image's entry in rendered_ holds presentation back until the clear is
    // done. The fence is for the CPU, which must not reuse a Frame too early.
    void updateScreen() override {
        if (device_ == VK_NULL_HANDLE) return;
        if (swapchain_ == VK_NULL_HANDLE || needs_recreate_) {
            if (!create_swapchain()) return;  // minimised: nothing to present to
        }
        Frame& f = frames_[frame_index_];
        // Once this returns, the GPU has finished with the record's command buffer and its
        // acquired semaphore, so both can be used again.
        vkWaitForFences(device_, 1, &f.done, VK_TRUE, UINT64_MAX);
        uint32_t image = 0;
        // Waits at most one second, given in nanoseconds. The driver picks the image and may
        // return them in any order, so images_ and rendered_ are indexed by image, not by
        // frame_index_.
        VkResult r = vkAcquireNextImageKHR(device_, swapchain_, 1000000000ull, f.acquired, VK_NULL_HANDLE, &image);
        // No image was acquired and the semaphore was not signalled, so the same record can be
        // used at the next update. A suboptimal image, by contrast, has been acquired and goes on
        // to be presented.
        if (r == VK_ERROR_OUT_OF_DATE_KHR) {
            needs_recreate_ = true;
            return;
        }
        if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) return;  // timeout or device trouble: skip
        // Comes after the returns above, which submit nothing: had the fence been reset before
        // them, the next wait on this record would never end.
        vkResetFences(device_, 1, &f.done);
        record_clear(f.commands, images_[image]);

        // The clear runs in the transfer stage, so only that stage waits for the image. The first
        // barrier in record_clear starts from the same stage, which puts its layout change after
        // the wait too.
        const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
        auto submit = make_info<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &f.acquired;
        submit.pWaitDstStageMask = &wait_stage;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &f.commands;
        submit.signalSemaphoreCount = 1;
        // One semaphore per image, not per frame: presentation may still be using it after the
        // frame's fence has signalled, and only getting the same image again shows that it is
        // free.
        submit.pSignalSemaphores = &rendered_[image];
        if (vkQueueSubmit(queue_, 1, &submit, f.done) != VK_SUCCESS) return;

        auto present = make_info<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &rendered_[image];
        present.swapchainCount = 1;
        present.pSwapchains = &swapchain_;
        present.pImageIndices = &image;
        r = vkQueuePresentKHR(queue_, &present);
        // The rebuild is left to the start of the next update, when the frame just submitted no
        // longer needs this swap chain's image.
        if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) needs_recreate_ = true;
        frame_index_ = (frame_index_ + 1) % kFramesInFlight;
        ++g_frames_presented;
        if (presented_++ == 0)
            std::fprintf(stderr, "[TEZO/Prism] first frame presented (%dx%d)\n", int(extent_.width),
                         int(extent_.height));
    }

private:
    // What one frame under way needs, reused once done has signalled. The command buffer is freed
    // together with pool_; the semaphore and fence are destroyed one by one in release.
    struct Frame {
        VkCommandBuffer commands = VK_NULL_HANDLE;
        VkSemaphore acquired = VK_NULL_HANDLE;
        VkFence done = VK_NULL_HANDLE;
    };

    // Asks SDL which extensions a surface on this window needs, and adds the validation layer and
    // its message extension if they are requested and the layer is installed. A missing layer is
    // reported, but the instance is still created without it.
    bool create_instance() {
        unsigned count = 0;
        // The first call only gets the count; the second fills an array of that size. The Vulkan
        // enumerations below work the same way.
        if (!SDL_Vulkan_GetInstanceExtensions(window_, &count, nullptr)) {
            std::fprintf(stderr, "[TEZO/Prism] SDL_Vulkan_GetInstanceExtensions failed: %s\n", SDL_GetError());
            return false;
        }
        std::vector<const char*> extensions(count);
        SDL_Vulkan_GetInstanceExtensions(window_, &count, extensions.data());
        std::vector<const char*> layers;
        if (validation_requested()) {
            uint32_t n = 0;
            vkEnumerateInstanceLayerProperties(&n, nullptr);
            std::vector<VkLayerProperties> available(n);
            vkEnumerateInstanceLayerProperties(&n, available.data());
            const bool found = std::any_of(available.begin(), available.end(), [](const VkLayerProperties& l) {
                return std::strcmp(l.layerName, "VK_LAYER_KHRONOS_validation") == 0;
            });
            if (found) {
                std::fprintf(stderr, "[TEZO/Prism] Vulkan validation layer enabled\n");
                layers.push_back("VK_LAYER_KHRONOS_validation");
                extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
            } else {
                // Starts like the messages from report_validation, so a search of the log for
                // validation errors also finds a layer that never ran.
                std::fprintf(stderr, "[TEZO/Prism] Vulkan validation error: validation layer requested but not installed\n");
            }
        }
        auto app = make_info<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
        app.pApplicationName = "tezo-recomp";
        app.apiVersion = VK_API_VERSION_1_1;
        auto info = make_info<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
        info.pApplicationInfo = &app;
        info.enabledExtensionCount = uint32_t(extensions.size());
        info.ppEnabledExtensionNames = extensions.data();
        info.enabledLayerCount = uint32_t(layers.size());
        info.ppEnabledLayerNames = layers.data();
        if (VkResult r = vkCreateInstance(&info, nullptr, &instance_); r != VK_SUCCESS) {
            std::fprintf(stderr, "[TEZO/Prism] vkCreateInstance failed (%d)\n", int(r));
            // Set back to null so that release does not try to destroy an instance that was never
            // created.
            instance_ = VK_NULL_HANDLE;
            return false;
        }
        // layers is non-empty only if the layer was found, which is also the only case in which
        // the debug extension was enabled.
        if (!layers.empty()) {
            // An extension function has to be looked up through the instance. If it is not found,
            // messenger_ stays null and the program runs without messages.
            auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(instance_, "vkCreateDebugUtilsMessengerEXT"));
            auto m = make_info<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
            m.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
            m.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
            m.pfnUserCallback = report_validation;
            if (create) create(instance_, &m, nullptr, &messenger_);
        }
        return true;
    }

    // Takes the first device, in the order the driver lists them, that has the swap chain
    // extension and one queue family able both to draw and to present to surface_. Requiring a
    // single family means one queue serves for submitting and presenting, and images never change
    // owner between families.
    bool pick_device() {
        uint32_t n = 0;
        vkEnumeratePhysicalDevices(instance_, &n, nullptr);
        std::vector<VkPhysicalDevice> devices(n);
        vkEnumeratePhysicalDevices(instance_, &n, devices.data());
        for (VkPhysicalDevice d : devices) {
            uint32_t ext_count = 0;
            vkEnumerateDeviceExtensionProperties(d, nullptr, &ext_count, nullptr);
            std::vector<VkExtensionProperties> exts(ext_count);
            vkEnumerateDeviceExtensionProperties(d, nullptr, &ext_count, exts.data());
            const bool has_swapchain = std::any_of(exts.begin(), exts.end(), [](const VkExtensionProperties& e) {
                return std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0;
            });
            if (!has_swapchain) continue;
            uint32_t qn = 0;
            vkGetPhysicalDeviceQueueFamilyProperties(d, &qn, nullptr);
            std::vector<VkQueueFamilyProperties> families(qn);
            vkGetPhysicalDeviceQueueFamilyProperties(d, &qn, families.data());
            for (uint32_t q = 0; q < qn; ++q) {
                VkBool32 present = VK_FALSE;
                vkGetPhysicalDeviceSurfaceSupportKHR(d, q, surface_, &present);
                if ((families[q].queueFlags & VK_QUEUE_GRAPHICS_BIT) && present) {
                    physical_ = d;
                    family_ = q;
                    return true;
                }
            }
        }
        return false;
    }

    bool create_device() {
        const float priority = 1.0f;
        auto q = make_info<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
        q.queueFamilyIndex = family_;
        q.queueCount = 1;
        q.pQueuePriorities = &priority;
        const char* ext = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
        auto info = make_info<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
        info.queueCreateInfoCount = 1;
        info.pQueueCreateInfos = &q;
        info.enabledExtensionCount = 1;
        info.ppEnabledExtensionNames = &ext;
        if (vkCreateDevice(physical_, &info, nullptr, &device_) != VK_SUCCESS) {
            device_ = VK_NULL_HANDLE;
            return false;
        }
        // Index 0 is the one queue requested above; it is destroyed with the device and needs no
        // release of its own.
        vkGetDeviceQueue(device_, family_, 0, &queue_);
        return true;
    }

    bool create_frames() {
        auto pool = make_info<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
        // Without this flag a buffer could not be reset on its own, as record_clear does for every
        // frame.
        pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        pool.queueFamilyIndex = family_;
        if (vkCreateCommandPool(device_, &pool, nullptr, &pool_) != VK_SUCCESS) return false;
        for (Frame& f : frames_) {
            auto a = make_info<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
            a.commandPool = pool_;
            a.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
            a.commandBufferCount = 1;
            auto s = make_info<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
            auto fi = make_info<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
            // Created signalled, because updateScreen waits before it has ever submitted anything;
            // an unsignalled fence would block the first frame forever.
            fi.flags = VK_FENCE_CREATE_SIGNALED_BIT;
            if (vkAllocateCommandBuffers(device_, &a, &f.commands) != VK_SUCCESS ||
                vkCreateSemaphore(device_, &s, nullptr, &f.acquired) != VK_SUCCESS ||
                vkCreateFence(device_, &fi, nullptr, &f.done) != VK_SUCCESS)
                return false;
        }
        return true;
    }

    // (Re)creates the swap chain for the window's current size; false while it has no area.
    bool create_swapchain() {
        VkSurfaceCapabilitiesKHR caps{};
        if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_, surface_, &caps) != VK_SUCCESS) return false;
        VkExtent2D extent = caps.currentExtent;
        // This special width means the surface takes its size from the swap chain. The window's
        // drawable size is used instead, kept within the surface's limits: a width of 5000 with a
        // maximum of 4096 becomes 4096. Negative sizes are raised to 0 first, as they would turn
        // into huge unsigned numbers.
        if (extent.width == 0xFFFFFFFFu) {
            int w = 0, h = 0;
            SDL_Vulkan_GetDrawableSize(window_, &w, &h);
            extent.width = std::clamp(uint32_t(std::max(w, 0)), caps.minImageExtent.width, caps.maxImageExtent.width);
            extent.height = std::clamp(uint32_t(std::max(h, 0)), caps.minImageExtent.height, caps.maxImageExtent.height);
        }
        // Vulkan does not allow a swap chain with no area. Returning here, before anything is
        // replaced, lets a later update try again.
        if (extent.width == 0 || extent.height == 0) return false;
        // The images are filled by a transfer clear and not by a render pass, so the surface has
        // to support transfer writes.
        if (!(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT)) {
            std::fprintf(stderr, "[TEZO/Prism] The window's swap chain cannot be cleared\n");
            return false;
        }

        uint32_t n = 0;
        vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &n, nullptr);
        std::vector<VkSurfaceFormatKHR> formats(n);
        vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &n, formats.data());
        if (formats.empty()) return false;
        // The first format listed is the fallback; the preferred 8-bit BGRA format replaces it
        // wherever it stands in the list.
        VkSurfaceFormatKHR format = formats[0];
        for (const auto& f : formats)
            if (f.format == VK_FORMAT_B8G8R8A8_UNORM && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) format = f;

        // Asks for at least two images within the surface's limits, where a maximum of 0 means no
        // limit. Minimum 1 and maximum 0 give 2, minimum 3 and maximum 8 give 3, minimum 1 and
        // maximum 1 give 1.
        uint32_t image_count = std::max(caps.minImageCount, 2u);
        if (caps.maxImageCount != 0) image_count = std::min(image_count, caps.maxImageCount);

        // The old swap chain and its semaphores are destroyed below, so no submitted work may
        // still be using them.
        vkDeviceWaitIdle(device_);
        VkSwapchainKHR old = swapchain_;
        auto info = make_info<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
        info.surface = surface_;
        info.minImageCount = image_count;
        info.imageFormat = format.format;
        info.imageColorSpace = format.colorSpace;
        info.imageExtent = extent;
        info.imageArrayLayers = 1;
        info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
        info.preTransform = caps.currentTransform;
        // Opaque if offered; otherwise the lowest supported bit, because exactly one mode must be
        // given. x & -x keeps only that bit: 0xA gives 0x2.
        info.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                                  ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                                  : VkCompositeAlphaFlagBitsKHR(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
        // FIFO is the one mode that every Vulkan implementation with swap chains must support, so
        // it needs no query. It shows images in step with the display.
        info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
        info.clipped = VK_TRUE;
        // Passing the old swap chain lets the driver reuse its resources, but it still has to be
        // destroyed here afterwards.
        info.oldSwapchain = old;
        VkSwapchainKHR created = VK_NULL_HANDLE;
        if (vkCreateSwapchainKHR(device_, &info, nullptr, &created) != VK_SUCCESS) return false;
        destroy_swapchain_images();
        if (old != VK_NULL_HANDLE) vkDestroySwapchainKHR(device_, old, nullptr);
        swapchain_ = created;
        extent_ = extent;
        // The driver may create more images than were asked for, so both arrays are sized by the
        // count it reports and not by image_count.
        vkGetSwapchainImagesKHR(device_, swapchain_, &n, nullptr);
        images_.resize(n);
        vkGetSwapchainImagesKHR(device_, swapchain_, &n, images_.data());
        rendered_.assign(n, VK_NULL_HANDLE);
        auto s = make_info<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
        for (VkSemaphore& sem : rendered_)
            if (vkCreateSemaphore(device_, &s, nullptr, &sem) != VK_SUCCESS) return false;
        needs_recreate_ = false;
        return true;
    }

    // Records three steps: move the image to a layout that can be cleared, clear it to opaque
    // black, and move it to the layout that presentation requires. The caller must have waited for
    // the frame's fence, since a buffer still in use cannot be reset.
    void record_clear(VkCommandBuffer cb, VkImage image) {
        vkResetCommandBuffer(cb, 0);
        auto begin = make_info<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cb, &begin);
        // The colour data of mip level 0 and array layer 0, one of each, which is all that a swap
        // chain image created here has.
        VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        auto to_clear = make_info<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        to_clear.srcAccessMask = 0;
        to_clear.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        // UNDEFINED drops the old contents, which the clear overwrites anyway, and it is valid
        // both for a new image and for one that was presented before.
        to_clear.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        to_clear.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        to_clear.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        to_clear.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        to_clear.image = image;
        to_clear.subresourceRange = range;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                             nullptr, 1, &to_clear);
        const VkClearColorValue colour{{0.0f, 0.0f, 0.0f, 1.0f}};
        vkCmdClearColorImage(cb, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1, &range);
        // Copied so that the image, range and queue families stay the same; only the access masks
        // and layouts differ.
        VkImageMemoryBarrier to_present = to_clear;
        to_present.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        // No later access in this queue needs the result; the semaphore signalled by the submit
        // makes it available to presentation.
        to_present.dstAccessMask = 0;
        to_present.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        to_present.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr,
                             0, nullptr, 1, &to_present);
        vkEndCommandBuffer(cb);
    }

    // The images belong to the swap chain and are only forgotten here, while the semaphores are
    // this class's own. The GPU must be idle, and both callers wait for that first.
    void destroy_swapchain_images() {
        for (VkSemaphore s : rendered_)
            if (s != VK_NULL_HANDLE) vkDestroySemaphore(device_, s, nullptr);
        rendered_.clear();
        images_.clear();
    }

    // Destroys everything in reverse order of creation where one object depends on another: what
    // was made from the device, the device, then the surface and messenger, and the instance last.
    // The null checks let it run after a setup that stopped at any step. With no device there can
    // be no swap chain, frames or pool, so that whole block is skipped.
    void release() {
        if (device_ != VK_NULL_HANDLE) {
            vkDeviceWaitIdle(device_);
            destroy_swapchain_images();
            if (swapchain_ != VK_NULL_HANDLE) vkDestroySwapchainKHR(device_, swapchain_, nullptr);
            for (Frame& f : frames_) {
                if (f.acquired != VK_NULL_HANDLE) vkDestroySemaphore(device_, f.acquired, nullptr);
                if (f.done != VK_NULL_HANDLE) vkDestroyFence(device_, f.done, nullptr);
            }
            if (pool_ != VK_NULL_HANDLE) vkDestroyCommandPool(device_, pool_, nullptr);
            vkDestroyDevice(device_, nullptr);
            device_ = VK_NULL_HANDLE;
        }
        if (instance_ != VK_NULL_HANDLE) {
            // The surface has to outlast the swap chain made on it but go before the instance it
            // was created from.
            if (surface_ != VK_NULL_HANDLE) vkDestroySurfaceKHR(instance_, surface_, nullptr);
            if (messenger_ != VK_NULL_HANDLE) {
                auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                    vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
                if (destroy) destroy(instance_, messenger_, nullptr);
            }
            vkDestroyInstance(instance_, nullptr);
            instance_ = VK_NULL_HANDLE;
        }
    }

    SDL_Window* window_;
    RendererUserConfiguration config_{};
    RendererUserConfiguration applied_{};
    RendererGraphicsApi active_api_ = RendererGraphicsApi::Automatic;

    VkInstance instance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkPhysicalDevice physical_ = VK_NULL_HANDLE;
    // Meaningful only after pick_device has succeeded, since 0 is also a valid family index.
    uint32_t family_ = 0;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    Frame frames_[kFramesInFlight];
    uint32_t frame_index_ = 0;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkExtent2D extent_{};
    // Runs parallel to rendered_: the image number from the acquire call indexes both.
    std::vector<VkImage> images_;
    std::vector<VkSemaphore> rendered_;
    // Set when acquiring or presenting reports that the swap chain no longer fits. Only a
    // successful create_swapchain clears it, so a failed rebuild is tried again at the next
    // update.
    bool needs_recreate_ = false;
    uint64_t presented_ = 0;
};

}  // namespace

uint64_t stand_in_frames_presented() { return g_frames_presented.load(); }

std::unique_ptr<RendererApplication> create_vulkan_stand_in(const RendererCore& core,
                                                            const RendererAppConfiguration& config) {
    return std::make_unique<VulkanStandIn>(core, config);
}

}  // namespace tezo
