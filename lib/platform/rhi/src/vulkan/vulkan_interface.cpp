// Instance, device, queues, synchronisation objects and swap chains.
#include "vulkan_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rhi::vulkan {

namespace {

// Receives messages from the debug messenger. The user pointer is the VulkanInterface stored in
// messengerInfo.pUserData, so that object has to live as long as the instance; its destructor body
// destroys the instance while the options member still exists.
VKAPI_ATTR VkBool32 VKAPI_CALL debugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                                            const VkDebugUtilsMessengerCallbackDataEXT *data, void *user) {
    auto *iface = static_cast<VulkanInterface *>(user);
    const char *text = (data && data->pMessage) ? data->pMessage : "(no message)";
    if (iface->options.messageCallback) {
        iface->options.messageCallback(text);
    } else {
        fprintf(stderr, "[rhi/vulkan] %s\n", text);
    }
    // Returning VK_FALSE lets the Vulkan call that triggered the message carry on; VK_TRUE would
    // ask the layer to abort it.
    return VK_FALSE;
}

// Uses Vulkan's usual two calls, first for the count and then for the data. With no layers
// installed the loop has nothing to visit and the result is false.
bool hasLayer(const char *name) {
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (auto &l : layers) {
        if (strcmp(l.layerName, name) == 0) return true;
    }
    return false;
}

// With a null layer this looks at extensions from the Vulkan implementation and implicitly enabled
// layers; with a layer name it looks at those the named layer provides.
bool hasInstanceExtension(const char *name, const char *layer = nullptr) {
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(layer, &count, nullptr);
    std::vector<VkExtensionProperties> exts(count);
    vkEnumerateInstanceExtensionProperties(layer, &count, exts.data());
    for (auto &e : exts) {
        if (strcmp(e.extensionName, name) == 0) return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- interface

VulkanInterface::VulkanInterface(SDL_Window *window_, const RenderInterfaceOptions &options_) : window(window_), options(options_) {}

// The surface and messenger belong to the instance, so they go first. Null checks let this run
// after initialize stopped half way.
VulkanInterface::~VulkanInterface() {
    if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(instance, surface, nullptr);
    if (messenger != VK_NULL_HANDLE) {
        // The messenger functions come from an extension, so they are looked up through the
        // instance instead of being called directly.
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy) destroy(instance, messenger, nullptr);
    }
    if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

// Builds the instance, then the optional messenger, then the window surface. Missing validation
// support is reported and tolerated; an old loader, a failed instance or a failed surface makes it
// return false, and the destructor cleans up what exists.
bool VulkanInterface::initialize() {
    uint32_t apiVersion = 0;
    if (vkEnumerateInstanceVersion(&apiVersion) != VK_SUCCESS || apiVersion < VK_API_VERSION_1_3) return false;

    std::vector<const char *> extensions;
    // SDL names the surface extensions this window's platform needs. They must be enabled at
    // instance creation or the surface call at the end fails. Without a window none are requested
    // and no surface is made.
    if (window != nullptr) {
        unsigned int count = 0;
        if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr)) return false;
        extensions.resize(count);
        if (!SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data())) return false;
    }
    std::vector<const char *> layers;
    const bool wantValidation = options.validation && hasLayer("VK_LAYER_KHRONOS_validation");
    if (options.validation && !wantValidation) {
        if (options.messageCallback) options.messageCallback("validation layer requested but not installed");
        else fprintf(stderr, "[rhi/vulkan] validation layer requested but not installed\n");
    }
    if (wantValidation) layers.push_back("VK_LAYER_KHRONOS_validation");
    // Depends on the validation option but not on the layer being present, so driver and loader
    // messages can still be reported when the layer is missing.
    debugUtils = options.validation && hasInstanceExtension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (debugUtils) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    // The layer provides the extension that switches its synchronisation checks on.
    const bool wantSynchronisation = wantValidation && options.synchronisationValidation &&
                                     hasInstanceExtension(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME, "VK_LAYER_KHRONOS_validation");
    if (wantValidation && options.synchronisationValidation && !wantSynchronisation) {
        if (options.messageCallback) options.messageCallback("synchronisation validation requested but the layer does not offer it");
        else fprintf(stderr, "[rhi/vulkan] synchronisation validation requested but the layer does not offer it\n");
    }
    if (wantSynchronisation) extensions.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Prism";
    app.pEngineName = "rhi";
    app.apiVersion = VK_API_VERSION_1_3;

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messengerInfo.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messengerInfo.pfnUserCallback = debugMessage;
    messengerInfo.pUserData = this;

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.enabledLayerCount = uint32_t(layers.size());
    info.ppEnabledLayerNames = layers.data();
    // A messenger object can exist only between instance creation and destruction, hence this copy
    // of its settings in the create chain.
    if (debugUtils) info.pNext = &messengerInfo; // also reports instance creation and destruction
    const VkValidationFeatureEnableEXT synchronisation = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
    VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
    features.enabledValidationFeatureCount = 1;
    features.pEnabledValidationFeatures = &synchronisation;
    if (wantSynchronisation) {
        // Inserted at the head of the chain: features points at what was there, either the
        // messenger settings or null. Assigning info.pNext first would lose that link.
        features.pNext = info.pNext;
        info.pNext = &features;
    }
    if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) {
        instance = VK_NULL_HANDLE;
        return false;
    }
    if (debugUtils) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
        // Failing to make the messenger costs messages but does not fail initialization.
        if (create == nullptr || create(instance, &messengerInfo, nullptr, &messenger) != VK_SUCCESS) messenger = VK_NULL_HANDLE;
    }
    if (window != nullptr && !SDL_Vulkan_CreateSurface(window, instance, &surface)) {
        surface = VK_NULL_HANDLE;
        return false;
    }
    capabilities.shaderFormat = RenderShaderFormat::SPIRV;
    return true;
}

// A device that fails to initialize is destroyed on return and the caller gets null. The device
// keeps a raw pointer to this interface, so the interface must outlive it.
std::unique_ptr<RenderDevice> VulkanInterface::createDevice(const std::string &preferredDeviceName) {
    auto device = std::make_unique<VulkanDevice>(this);
    if (!device->initialize(preferredDeviceName)) return nullptr;
    return device;
}

std::unique_ptr<RenderInterface> CreateVulkanInterfaceImpl(SDL_Window *window, const RenderInterfaceOptions &options) {
    auto iface = std::make_unique<VulkanInterface>(window, options);
    if (!iface->initialize()) return nullptr;
    return iface;
}

// ---------------------------------------------------------------- device

VulkanDevice::VulkanDevice(VulkanInterface *iface) : renderInterface(iface) {}

// The GPU must be finished before anything is released. The allocator was built on this device, so
// it is reset while the device handle still exists.
VulkanDevice::~VulkanDevice() {
    if (device != VK_NULL_HANDLE) vkDeviceWaitIdle(device);
    allocator.reset();
    if (device != VK_NULL_HANDLE) vkDestroyDevice(device, nullptr);
}

// Picks a physical device, enables the features it shares with the renderer, creates one device
// with a single queue, and fills in capabilities and description. Later steps read what earlier
// ones stored, so the order matters. False means no suitable GPU, a missing required feature or
// extension, or failed device creation.
bool VulkanDevice::initialize(const std::string &preferredDeviceName) {
    VkInstance instance = renderInterface->instance;
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());

    // Choose: the named device if present, else discrete > integrated > others; each must have a
    // graphics+compute family (that can present when a window is in use) and Vulkan 1.3.
    int bestScore = -1;
    for (VkPhysicalDevice pd : devices) {
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(pd, &props);
        // Checked per device because a loader that supports 1.3 can still list older GPUs.
        if (props.apiVersion < VK_API_VERSION_1_3) continue;
        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(pd, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(pd, &familyCount, families.data());
        int family = -1;
        // Takes the first family that does graphics and compute together and, with a surface, can
        // present to it. One family for everything means resources need no ownership transfers
        // between queues.
        for (uint32_t f = 0; f < familyCount; f++) {
            const VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
            if ((families[f].queueFlags & need) != need) continue;
            if (renderInterface->surface != VK_NULL_HANDLE) {
                VkBool32 present = VK_FALSE;
                vkGetPhysicalDeviceSurfaceSupportKHR(pd, f, renderInterface->surface, &present);
                if (!present) continue;
            }
            family = int(f);
            break;
        }
        if (family < 0) continue;
        // The scores are 4 for discrete, 3 for integrated, 2 for virtual and 1 for anything else.
        // An exact name match scores 100 and beats them all, but a named device that failed a
        // check above never gets this far. A name that matches nothing just leaves the type
        // ranking in force.
        int score = 1;
        if (props.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU) score = 4;
        else if (props.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU) score = 3;
        else if (props.deviceType == VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU) score = 2;
        if (!preferredDeviceName.empty() && preferredDeviceName == props.deviceName) score = 100;
        // Strictly greater, so among equals the first one enumerated stays: of two discrete GPUs
        // at 4, the second does not replace the first.
        if (score > bestScore) {
            bestScore = score;
            physicalDevice = pd;
            queueFamily = uint32_t(family);
        }
    }
    if (physicalDevice == VK_NULL_HANDLE) return false;
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);

    // Extensions.
    uint32_t extCount = 0;
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &extCount, nullptr);
    std::vector<VkExtensionProperties> exts(extCount);
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &extCount, exts.data());
    auto hasExt = [&](const char *name) {
        return std::any_of(exts.begin(), exts.end(), [&](const VkExtensionProperties &e) { return strcmp(e.extensionName, name) == 0; });
    };
    std::vector<const char *> enabledExts;
    if (renderInterface->window != nullptr) {
        // With a window the device has to be able to present, so a missing swap chain extension is
        // fatal; without one it is not even requested.
        if (!hasExt(VK_KHR_SWAPCHAIN_EXTENSION_NAME)) return false;
        enabledExts.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    }
    sampleLocationsExtension = hasExt(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME);
    if (sampleLocationsExtension) enabledExts.push_back(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME);

    // Features: enable what the renderer uses when the device has it.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    f12.pNext = &f13;
    VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    f2.pNext = &f12;
    // One call fills the core, 1.2 and 1.3 feature structures through the pNext chain.
    vkGetPhysicalDeviceFeatures2(physicalDevice, &f2);
    // Both features are enabled unconditionally below, and asking for an unsupported one would
    // make device creation fail.
    if (!f13.dynamicRendering || !f13.synchronization2) return false;

    VkPhysicalDeviceVulkan13Features e13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    e13.dynamicRendering = VK_TRUE;
    e13.synchronization2 = VK_TRUE;
    VkPhysicalDeviceVulkan12Features e12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    e12.pNext = &e13;
    // All six are needed together: the boundless path uses variable counts, partially bound arrays
    // and update-after-bind, so one missing feature turns the whole path off and boundless ranges
    // fall back to a fixed size.
    const bool indexing = f12.descriptorIndexing && f12.runtimeDescriptorArray && f12.descriptorBindingPartiallyBound &&
                          f12.descriptorBindingVariableDescriptorCount && f12.shaderSampledImageArrayNonUniformIndexing &&
                          f12.descriptorBindingSampledImageUpdateAfterBind;
    if (indexing) {
        e12.descriptorIndexing = VK_TRUE;
        e12.runtimeDescriptorArray = VK_TRUE;
        e12.descriptorBindingPartiallyBound = VK_TRUE;
        e12.descriptorBindingVariableDescriptorCount = VK_TRUE;
        e12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
        e12.descriptorBindingSampledImageUpdateAfterBind = VK_TRUE;
    }
    // A separate structure is filled field by field, so that supported features outside this list
    // stay disabled. Copying a value the device reported as false is harmless.
    VkPhysicalDeviceFeatures2 e2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    e2.pNext = &e12;
    const VkPhysicalDeviceFeatures &have = f2.features;
    e2.features.samplerAnisotropy = have.samplerAnisotropy;
    e2.features.dualSrcBlend = have.dualSrcBlend;
    e2.features.depthClamp = have.depthClamp;
    e2.features.independentBlend = have.independentBlend;
    e2.features.shaderStorageImageWriteWithoutFormat = have.shaderStorageImageWriteWithoutFormat;
    e2.features.shaderStorageImageReadWithoutFormat = have.shaderStorageImageReadWithoutFormat;
    e2.features.fragmentStoresAndAtomics = have.fragmentStoresAndAtomics;
    e2.features.shaderInt16 = have.shaderInt16;
    e2.features.sampleRateShading = have.sampleRateShading;
    e2.features.shaderImageGatherExtended = have.shaderImageGatherExtended;
    e2.features.textureCompressionBC = have.textureCompressionBC;
    anisotropy = have.samplerAnisotropy;
    // Needs both directions, since reading and writing without a format are separate features in
    // Vulkan.
    storageWithoutFormat = have.shaderStorageImageWriteWithoutFormat && have.shaderStorageImageReadWithoutFormat;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    // Core features travel inside this chain, so pEnabledFeatures stays null; Vulkan does not
    // allow both at once.
    info.pNext = &e2;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = uint32_t(enabledExts.size());
    info.ppEnabledExtensionNames = enabledExts.data();
    if (vkCreateDevice(physicalDevice, &info, nullptr, &device) != VK_SUCCESS) {
        device = VK_NULL_HANDLE;
        return false;
    }
    // There is a single VkQueue, shared by the command queue objects made from this device. Vulkan
    // requires callers to synchronise access to a queue, which is why submit, present and the idle
    // waits of queues and swap chains take queueMutex.
    vkGetDeviceQueue(device, queueFamily, 0, &queue);
    queueMutexStorage = std::make_unique<std::mutex>();
    queueMutex = queueMutexStorage.get();
    allocator = std::make_unique<MemoryAllocator>(device, physicalDevice);
    // The naming function exists only with the debug extension enabled on the instance; otherwise
    // the pointer is not looked up.
    if (renderInterface->debugUtils) {
        setObjectName = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(vkGetDeviceProcAddr(device, "vkSetDebugUtilsObjectNameEXT"));
    }

    // Capabilities and description.
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory);
    // Keeps the largest device-local heap, not the sum. With local heaps of 8 GiB and 256 MiB the
    // result is 8 GiB.
    uint64_t largestLocal = 0;
    for (uint32_t h = 0; h < memory.memoryHeapCount; h++) {
        if (memory.memoryHeaps[h].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) largestLocal = std::max<uint64_t>(largestLocal, memory.memoryHeaps[h].size);
    }
    capabilities.sampleLocations = sampleLocationsExtension;
    capabilities.raytracing = false;
    capabilities.descriptorIndexing = indexing;
    capabilities.presentWait = false;
    capabilities.displayTiming = false;
    // 512ull << 20 is 512 MiB. The comparison is strict, so a heap of exactly that size does not
    // qualify.
    capabilities.preferHDR = largestLocal > (512ull << 20);
    capabilities.dualSourceBlending = have.dualSrcBlend;
    capabilities.depthClamp = have.depthClamp;
    capabilities.maxSampledImagesPerStage = properties.limits.maxPerStageDescriptorSampledImages;
    // Two boundless texture arrays (textures and TMEM images) must fit beside the other resources
    // of a raster layout (about 64 buffers, images and attachments) within the per-stage limits.
    const uint32_t sampledBudget = capabilities.maxSampledImagesPerStage > 16 ? capabilities.maxSampledImagesPerStage - 16 : 2;
    const uint32_t resources = properties.limits.maxPerStageResources;
    const uint32_t resourceBudget = resources > 64 ? resources - 64 : 2;
    // Half of the tighter budget, kept between 1 and 8192. A sampled image limit of 116 leaves 100
    // and a resource limit of 264 leaves 200, so each array gets 50; a limit in the millions on
    // both sides ends at 8192, and two budgets of 2 give 1.
    capabilities.boundlessRangeFallbackSize = std::max<uint32_t>(1, std::min<uint32_t>(8192, std::min(sampledBudget, resourceBudget) / 2));
    // The period becomes whole nanoseconds with the fraction dropped, so 52.08 gives 52. The floor
    // of 1 keeps periods below one nanosecond from turning into 0.
    capabilities.timestampPeriodNs = uint64_t(std::max(1.0f, properties.limits.timestampPeriod));
    capabilities.maxTextureSize = properties.limits.maxImageDimension2D;
    capabilities.textureCompressionBC = have.textureCompressionBC;

    description.name = properties.deviceName;
    description.vendorId = properties.vendorID;
    description.driverVersion = properties.driverVersion;
    description.dedicatedVideoMemory = largestLocal;
    return true;
}

// Returns a bit mask of the sample counts that both attachments support, 0 if either format cannot
// be used this way. With colour supporting 1, 2, 4 and 8 (binary 1111) and depth 1 and 4 (0101),
// the result is 0101, so 1 and 4.
uint32_t VulkanDevice::getSampleCountsSupported(RenderFormat colorFormat, RenderFormat depthFormat) const {
    auto countsFor = [&](RenderFormat format, VkImageUsageFlags usage) -> uint32_t {
        // An absent attachment sets no limit: all bits are on, so the AND below leaves the other
        // format's mask as it is. The final 0x7F keeps the bits for 1 to 64 samples.
        if (format == RenderFormat::UNKNOWN) return 0xFFu;
        VkImageFormatProperties props{};
        if (vkGetPhysicalDeviceImageFormatProperties(physicalDevice, toVk(format), VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
                                                     usage | VK_IMAGE_USAGE_SAMPLED_BIT, 0, &props) != VK_SUCCESS) {
            return 0;
        }
        return uint32_t(props.sampleCounts);
    };
    // VkSampleCountFlagBits values equal the sample counts.
    return countsFor(colorFormat, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) & countsFor(depthFormat, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT) & 0x7Fu;
}

// Waiting on the device counts as access to its queues, so it takes the same lock as submissions.
// The mutex is created in initialize, which has to succeed before this is called.
void VulkanDevice::waitIdle() const {
    std::lock_guard lock(*queueMutex);
    vkDeviceWaitIdle(device);
}

// The type is recorded in the returned object; submissions go to the device's one queue whichever
// type is asked for.
std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<VulkanCommandQueue>(this, type);
}

// The constructor signals failure through a null handle, which is turned into a null result here.
// Semaphores are handled the same way.
std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
    auto fence = std::make_unique<VulkanCommandFence>(this);
    if (fence->fence == VK_NULL_HANDLE) return nullptr;
    return fence;
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
    auto semaphore = std::make_unique<VulkanCommandSemaphore>(this);
    if (semaphore->semaphore == VK_NULL_HANDLE) return nullptr;
    return semaphore;
}

// ---------------------------------------------------------------- fences, semaphores, queues

VulkanCommandFence::VulkanCommandFence(VulkanDevice *device_) : device(device_) {
    // Created unsignalled, so a wait finishes only after a submission that carries the fence has
    // completed.
    VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateFence(device->device, &info, nullptr, &fence) != VK_SUCCESS) fence = VK_NULL_HANDLE;
}
VulkanCommandFence::~VulkanCommandFence() {
    if (fence != VK_NULL_HANDLE) vkDestroyFence(device->device, fence, nullptr);
}

VulkanCommandSemaphore::VulkanCommandSemaphore(VulkanDevice *device_) : device(device_) {
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    if (vkCreateSemaphore(device->device, &info, nullptr, &semaphore) != VK_SUCCESS) semaphore = VK_NULL_HANDLE;
}
VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (semaphore != VK_NULL_HANDLE) vkDestroySemaphore(device->device, semaphore, nullptr);
}

VulkanCommandQueue::VulkanCommandQueue(VulkanDevice *device_, RenderCommandListType type_) : device(device_), type(type_) {}

std::unique_ptr<RenderCommandList> VulkanCommandQueue::createCommandList(RenderCommandListType listType) {
    auto list = std::make_unique<VulkanCommandList>(device, listType);
    if (list->commandBuffer == VK_NULL_HANDLE) return nullptr;
    return list;
}

// The last parameter is ignored. A null window is the one case that yields null here.
std::unique_ptr<RenderSwapChain> VulkanCommandQueue::createSwapChain(RenderWindow renderWindow, uint32_t textureCount, RenderFormat format, uint32_t) {
    if (renderWindow.window == nullptr) return nullptr;
    auto swapChain = std::make_unique<VulkanSwapChain>(device, renderWindow, textureCount, format);
    // A swap chain that could not be made yet (minimised window) stays usable: resize() retries.
    return swapChain;
}

namespace {

// Sets a lost device apart from other errors, because nothing more can run on that device while
// other failures may be limited to one call.
RenderCommandStatus statusOf(VkResult result) {
    if (result == VK_SUCCESS) return RenderCommandStatus::SUCCESS;
    return result == VK_ERROR_DEVICE_LOST ? RenderCommandStatus::DEVICE_LOST : RenderCommandStatus::FAILED;
}

} // namespace

// Unwraps the interface objects into Vulkan handles and sends them as a single batch. Counts of
// zero and a null fence are accepted. The lists, semaphores and fence have to stay alive until the
// GPU is done with them.
RenderCommandStatus VulkanCommandQueue::executeCommandLists(const RenderCommandList **commandLists, uint32_t commandListCount,
                                                            RenderCommandSemaphore **waitSemaphores, uint32_t waitSemaphoreCount,
                                                            RenderCommandSemaphore **signalSemaphores, uint32_t signalSemaphoreCount,
                                                            RenderCommandFence *signalFence) {
    constexpr uint32_t limit = RenderMaxSubmissionCount;
    // The handles go into fixed arrays on the stack, so counts above their size are refused before
    // anything is written. Nothing has been submitted at that point and the fence is unchanged.
    if (commandListCount > limit || waitSemaphoreCount > limit || signalSemaphoreCount > limit) {
        fprintf(stderr, "[rhi/vulkan] refused a submission of %u lists, %u waits and %u signals (at most %u each)\n",
                commandListCount, waitSemaphoreCount, signalSemaphoreCount, limit);
        return RenderCommandStatus::REFUSED;
    }
    VkCommandBuffer buffers[limit];
    VkSemaphore waits[limit], signals[limit];
    VkPipelineStageFlags waitStages[limit];
    for (uint32_t i = 0; i < commandListCount; i++) buffers[i] = static_cast<const VulkanCommandList *>(commandLists[i])->commandBuffer;
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        waits[i] = static_cast<VulkanCommandSemaphore *>(waitSemaphores[i])->semaphore;
        // Every command in the batch waits for the semaphores, whichever pipeline stage it uses.
        waitStages[i] = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    }
    for (uint32_t i = 0; i < signalSemaphoreCount; i++) signals[i] = static_cast<VulkanCommandSemaphore *>(signalSemaphores[i])->semaphore;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = commandListCount;
    submit.pCommandBuffers = buffers;
    submit.waitSemaphoreCount = waitSemaphoreCount;
    submit.pWaitSemaphores = waits;
    submit.pWaitDstStageMask = waitStages;
    submit.signalSemaphoreCount = signalSemaphoreCount;
    submit.pSignalSemaphores = signals;
    auto *vkFence = static_cast<VulkanCommandFence *>(signalFence);
    VkResult result;
    {
        // The lock covers just the submit call, so other threads are held up as briefly as
        // possible.
        std::lock_guard lock(*device->queueMutex);
        result = vkQueueSubmit(device->queue, 1, &submit, vkFence ? vkFence->fence : VK_NULL_HANDLE);
    }
    if (result != VK_SUCCESS) {
        fprintf(stderr, "[rhi/vulkan] queue submission failed (%d)\n", int(result));
        return statusOf(result);
    }
    // Marked only after a successful submit, because waitForCommandFence waits without a timeout
    // and relies on this flag to know that a signal will come.
    if (vkFence) vkFence->submitted = true;
    return RenderCommandStatus::SUCCESS;
}

// Blocks until the fence signals, then resets it for the next submission. Each successful
// submission allows one completed wait; a second wait without a new submission is refused.
RenderCommandStatus VulkanCommandQueue::waitForCommandFence(RenderCommandFence *fence) {
    auto *vkFence = static_cast<VulkanCommandFence *>(fence);
    // Nothing will signal it: waiting would never end.
    if (vkFence == nullptr || !vkFence->submitted) return RenderCommandStatus::REFUSED;
    const VkResult result = vkWaitForFences(device->device, 1, &vkFence->fence, VK_TRUE, UINT64_MAX);
    if (result != VK_SUCCESS) {
        fprintf(stderr, "[rhi/vulkan] waiting for a fence failed (%d)\n", int(result));
        return statusOf(result);
    }
    // Cleared before the reset, so even if the reset fails a repeated wait is refused instead of
    // entered.
    vkFence->submitted = false;
    const VkResult reset = vkResetFences(device->device, 1, &vkFence->fence);
    return statusOf(reset);
}

// ---------------------------------------------------------------- swap chain

VulkanSwapChain::VulkanSwapChain(VulkanDevice *device_, RenderWindow window_, uint32_t textureCount_, RenderFormat format_)
    : device(device_), window(window_), textureCount(textureCount_), format(format_) {
    // The interface already made a surface for its own window, so that one is borrowed. Any other
    // window gets a surface of its own, and ownsSurface records that the destructor must destroy
    // it.
    if (device->renderInterface->window == window.window) {
        surface = device->renderInterface->surface;
    } else if (SDL_Vulkan_CreateSurface(window.window, device->renderInterface->instance, &surface)) {
        ownsSurface = true;
    } else {
        surface = VK_NULL_HANDLE;
    }
    // The result is not needed here: on failure the handle stays null, so needsResize returns true
    // and acquireTexture returns false.
    resize();
}

VulkanSwapChain::~VulkanSwapChain() {
    {
        // The queue may still be drawing to or presenting the images, so it has to run dry before
        // they are released. The lock ends before the release, which does not touch the queue.
        std::lock_guard lock(*device->queueMutex);
        vkQueueWaitIdle(device->queue);
    }
    releaseSwapChain(VK_NULL_HANDLE);
    // The surface goes last, because a swap chain must be destroyed before the surface it was made
    // for.
    if (ownsSurface) vkDestroySurfaceKHR(device->renderInterface->instance, surface, nullptr);
}

void VulkanSwapChain::releaseSwapChain(VkSwapchainKHR keep) {
    // The textures wrap images owned by the swap chain, so they go before it does.
    textures.clear();
    if (swapChain != VK_NULL_HANDLE && swapChain != keep) vkDestroySwapchainKHR(device->device, swapChain, nullptr);
    swapChain = VK_NULL_HANDLE;
}

// Asks for the drawable size in pixels, which on high-DPI displays can differ from the window
// size. Negative values are raised to 0 first, since -1 cast to unsigned would read as 4294967295.
void VulkanSwapChain::queryWindowSize(uint32_t &w, uint32_t &h) const {
    int iw = 0, ih = 0;
    SDL_Vulkan_GetDrawableSize(window.window, &iw, &ih);
    w = uint32_t(std::max(iw, 0));
    h = uint32_t(std::max(ih, 0));
}

// True when Vulkan reported a mismatch, when there is no swap chain, or when the window's pixel
// size differs from the stored one. After minimising, the missing handle keeps this true until
// resize succeeds.
bool VulkanSwapChain::needsResize() const {
    if (outOfDate || swapChain == VK_NULL_HANDLE) return true;
    uint32_t w, h;
    queryWindowSize(w, h);
    return w != width || h != height;
}

// Rebuilds the swap chain for the current window size and wraps its images. On success, texture
// pointers obtained earlier are invalid. A failed surface query or a missing format returns before
// the existing swap chain is touched.
bool VulkanSwapChain::resize() {
    if (surface == VK_NULL_HANDLE) return false;
    {
        // Images of the old swap chain may still be in use by submitted work, and they are
        // destroyed further down.
        std::lock_guard lock(*device->queueMutex);
        vkQueueWaitIdle(device->queue);
    }
    VkSurfaceCapabilitiesKHR caps{};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device->physicalDevice, surface, &caps) != VK_SUCCESS) return false;
    uint32_t w, h;
    queryWindowSize(w, h);
    // UINT32_MAX is Vulkan's sign that the surface takes its size from the swap chain, so the
    // window's pixel size is used. Any other value is the size the surface already has, and it
    // takes precedence.
    if (caps.currentExtent.width != UINT32_MAX) {
        w = caps.currentExtent.width;
        h = caps.currentExtent.height;
    }
    // std::clamp is undefined when the upper bound is below the lower, so the upper one is raised
    // to at least the minimum. With limits 1 and 4096, a width of 5000 becomes 4096.
    w = std::clamp(w, caps.minImageExtent.width, std::max(caps.minImageExtent.width, caps.maxImageExtent.width));
    h = std::clamp(h, caps.minImageExtent.height, std::max(caps.minImageExtent.height, caps.maxImageExtent.height));
    if (w == 0 || h == 0) {
        // Minimised: nothing to present to until the window comes back.
        releaseSwapChain(VK_NULL_HANDLE);
        width = height = 0;
        // The state now matches the minimised window; needsResize still returns true because the
        // handle is null.
        outOfDate = false;
        return false;
    }

    uint32_t formatCount = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(device->physicalDevice, surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(device->physicalDevice, surface, &formatCount, formats.data());
    const VkFormat wanted = toVk(format);
    VkSurfaceFormatKHR chosen{};
    bool found = false;
    // The first entry with the requested format wins and brings its colour space along. There is
    // no substitute format: without a match the resize fails.
    for (auto &f : formats) {
        if (f.format == wanted) {
            chosen = f;
            found = true;
            break;
        }
    }
    if (!found) return false;

    // Asking for 2 textures on a surface with a minimum of 3 gives 3. A maxImageCount of 0 means
    // no upper limit, so it must not be used as one.
    uint32_t imageCount = std::max(textureCount, caps.minImageCount);
    if (caps.maxImageCount > 0) imageCount = std::min(imageCount, caps.maxImageCount);

    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(device->physicalDevice, surface, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(device->physicalDevice, surface, &modeCount, modes.data());
    // FIFO waits for vertical sync and is the one mode every Vulkan surface must support, so it
    // needs no check. Without vsync, the last immediate or mailbox entry in the list replaces it,
    // and FIFO remains if neither is offered.
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    if (!vsync) {
        for (auto m : modes) {
            if (m == VK_PRESENT_MODE_IMMEDIATE_KHR || m == VK_PRESENT_MODE_MAILBOX_KHR) mode = m;
        }
    }

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface;
    info.minImageCount = imageCount;
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = {w, h};
    info.imageArrayLayers = 1;
    // Colour attachment use is guaranteed for surfaces. Copying from the images is optional, so
    // that bit is requested only where the surface reports it.
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = (caps.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR) ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR : caps.currentTransform;
    // Opaque if offered, otherwise the lowest supported bit: x & -x keeps just that one, so binary
    // 0110 becomes 0010. Exactly one mode may be set here.
    info.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                                                                                            : VkCompositeAlphaFlagBitsKHR(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    // Handing over the current swap chain lets the driver reuse its resources. It is retired by
    // this call even if creation fails, so it is destroyed below in both cases.
    info.oldSwapchain = swapChain;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    const VkResult result = vkCreateSwapchainKHR(device->device, &info, nullptr, &created);
    textures.clear();
    if (swapChain != VK_NULL_HANDLE) vkDestroySwapchainKHR(device->device, swapChain, nullptr);
    swapChain = VK_NULL_HANDLE;
    if (result != VK_SUCCESS) return false;
    swapChain = created;
    width = w;
    height = h;
    outOfDate = false;

    uint32_t count = 0;
    vkGetSwapchainImagesKHR(device->device, swapChain, &count, nullptr);
    std::vector<VkImage> images(count);
    vkGetSwapchainImagesKHR(device->device, swapChain, &count, images.data());
    RenderTextureDesc desc = RenderTextureDesc::ColorTarget(w, h, format);
    // The driver may create more images than the minimum asked for, so the number of textures
    // follows the count it returns, not imageCount.
    for (VkImage image : images) textures.push_back(std::make_unique<VulkanTexture>(device, image, desc));
    return true;
}

// The pointer belongs to the swap chain and lasts until the next rebuild or release; an index past
// the end gives null.
RenderTexture *VulkanSwapChain::getTexture(uint32_t textureIndex) {
    return textureIndex < textures.size() ? textures[textureIndex].get() : nullptr;
}

// Waits without a timeout for an image and writes its index. The semaphore must not be null; it
// signals once the image may really be used, so the drawing submission has to wait on it.
bool VulkanSwapChain::acquireTexture(RenderCommandSemaphore *signalSemaphore, uint32_t *textureIndex) {
    if (swapChain == VK_NULL_HANDLE) return false;
    VkSemaphore semaphore = static_cast<VulkanCommandSemaphore *>(signalSemaphore)->semaphore;
    const VkResult result = vkAcquireNextImageKHR(device->device, swapChain, UINT64_MAX, semaphore, VK_NULL_HANDLE, textureIndex);
    // Suboptimal still delivers an image and signals the semaphore, so the frame goes on and the
    // rebuild is left to the next needsResize check.
    if (result == VK_SUBOPTIMAL_KHR) outOfDate = true;
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
        outOfDate = true;
        return false;
    }
    return true;
}

// Queues the image for display once the given semaphores have signalled. False means nothing was
// queued or Vulkan reported an error; a suboptimal result counts as shown but asks for a resize.
bool VulkanSwapChain::present(uint32_t textureIndex, RenderCommandSemaphore **waitSemaphores, uint32_t waitSemaphoreCount) {
    if (swapChain == VK_NULL_HANDLE) return false;
    // Guards the fixed array below; nothing is presented in that case.
    if (waitSemaphoreCount > RenderMaxSubmissionCount) return false;
    VkSemaphore waits[RenderMaxSubmissionCount];
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) waits[i] = static_cast<VulkanCommandSemaphore *>(waitSemaphores[i])->semaphore;
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = waitSemaphoreCount;
    info.pWaitSemaphores = waits;
    info.swapchainCount = 1;
    info.pSwapchains = &swapChain;
    info.pImageIndices = &textureIndex;
    VkResult result;
    {
        // Presenting uses the same queue as submissions, so it needs the same lock.
        std::lock_guard lock(*device->queueMutex);
        result = vkQueuePresentKHR(device->queue, &info);
    }
    // Keeps the tracked layout in step with the image. It is set before the result is examined, so
    // it applies on the error path as well.
    if (textureIndex < textures.size()) textures[textureIndex]->layout = RenderTextureLayout::PRESENT;
    if (result == VK_SUBOPTIMAL_KHR) outOfDate = true;
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
        outOfDate = true;
        return false;
    }
    return true;
}

} // namespace rhi::vulkan

namespace rhi {

// Entry point outside the vulkan namespace; null means that initialize failed.
std::unique_ptr<RenderInterface> CreateVulkanInterface(SDL_Window *window, const RenderInterfaceOptions &options) {
    return vulkan::CreateVulkanInterfaceImpl(window, options);
}

} // namespace rhi
