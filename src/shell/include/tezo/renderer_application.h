// What the renderer bridge needs of a renderer application: its host description, its user
// configuration and the per-frame calls. The stand-in application implements it now; the
// renderer's own application takes its place behind the same calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace tezo {

// Host pointers the renderer reads and writes.
struct RendererCore {
    SDL_Window* window = nullptr;
    uint8_t* aux_block = nullptr;  // 64 bytes
    uint8_t* rdram = nullptr;
    uint8_t* dmem = nullptr;  // RSP data memory, 4096 bytes
    uint8_t* imem = nullptr;  // RSP instruction memory, 4096 bytes
    uint32_t* mi_intr_reg = nullptr;
    uint32_t* dp_regs[8] = {};
    uint32_t* vi_regs[14] = {};  // status, origin, width, v_intr, v_current, burst, v_sync, h_sync,
                                 // leap, h_start, v_start, v_burst, x_scale, y_scale
    void (*check_interrupts)() = nullptr;
};

struct RendererAppConfiguration {
    std::string app_id = "prism";
    std::string app_data_path;
    bool detect_data_path = false;
    bool use_configuration_file = false;
};

enum class RendererGraphicsApi : int32_t { D3D12 = 0, Vulkan = 1, Metal = 2, Automatic = 3 };
enum class RendererResolution : int32_t { Original = 0, WindowIntegerScale = 1, Manual = 2 };
enum class RendererAspectRatio : int32_t { Original = 0, Expand = 1, Manual = 2 };

struct RendererUserConfiguration {
    RendererGraphicsApi graphicsAPI = RendererGraphicsApi::Automatic;
    RendererResolution resolution = RendererResolution::WindowIntegerScale;
    RendererAspectRatio aspectRatio = RendererAspectRatio::Original;
};

// Set-up results: 0 success, 2 API not supported, 3 API failed to initialise, 4 no device.
class RendererApplication {
public:
    virtual ~RendererApplication() = default;
    virtual int32_t setup(uint32_t thread_id) = 0;
    virtual RendererUserConfiguration& userConfig() = 0;
    virtual RendererGraphicsApi activeGraphicsAPI() const = 0;
    virtual void loadUCodeGBI(uint32_t ucode, uint32_t ucode_data, bool reset_state) = 0;
    virtual void processDisplayLists(uint8_t* rdram, uint32_t start, uint32_t end, bool hle) = 0;
    virtual void updateScreen() = 0;
    virtual void updateUserConfig(bool discard_framebuffers) = 0;
    virtual void setExtendedRDRAM(bool enabled) = 0;
    virtual uint32_t getRefreshRate() const = 0;
};

using RendererApplicationFactory = std::unique_ptr<RendererApplication> (*)(const RendererCore&,
                                                                          const RendererAppConfiguration&);

}  // namespace tezo
