/*
 * Holds the persistent renderer settings with their defaults, plus small helpers that turn a
 * choice into what the renderer needs. Values loaded from a file or set by hand can lie outside
 * their ranges until validate clamps them. ConfigurationJSON reads and writes the whole struct,
 * and falls back to the defaults here when parsing fails.
 */
#pragma once

// The renderer settings a user may change and that persist between runs. The application keeps
// one; the render threads see a copy published through the shared queue resources.

#include <cstdint>

namespace Prism {

struct UserConfiguration {
    // The settings file stores enumerators by name, here and in the enumerations below, so
    // renaming one affects files already saved.
    enum class GraphicsAPI : int32_t { D3D12 = 0, Vulkan = 1, Metal = 2, Automatic = 3 };
    enum class Resolution : int32_t { Original = 0, WindowIntegerScale = 1, Manual = 2 };
    enum class Antialiasing : int32_t { None = 0, MSAA2X = 1, MSAA4X = 2, MSAA8X = 3 };
    enum class Filtering : int32_t { Nearest = 0, Linear = 1, AntiAliasedPixelScaling = 2 };
    enum class AspectRatio : int32_t { Original = 0, Expand = 1, Manual = 2 };
    enum class Upscale2D : int32_t { Original = 0, ScaledOnly = 1, All = 2 };
    enum class RefreshRate : int32_t { Original = 0, Display = 1, Manual = 2 };
    enum class InternalColorFormat : int32_t { Standard = 0, High = 1, Automatic = 2 };
    enum class HardwareResolve : int32_t { Disabled = 0, Enabled = 1, Automatic = 2 };

    static constexpr int32_t ResolutionMultiplierLimit = 32;
    // 16/9 as a single-precision value, widened.
    static constexpr double DefaultAspectTarget = double(16.0f / 9.0f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    int32_t displayBuffering = 0;
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0;
    int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    // About 1.777777791, the float nearest to 16/9, so comparing it for equality with the double
    // 16.0 / 9.0 fails.
    double aspectTarget = DefaultAspectTarget;
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = DefaultAspectTarget;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    int32_t refreshRateTarget = 60;
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    bool idleWorkActive = true;
    // Can change while running: the application installs its key filter at the next retrace after
    // this turns true.
    bool developerMode = false;

    // Clamps every field into its range.
    void validate();
    uint32_t msaaSampleCount() const { return msaaSampleCount(antialiasing); }
    static uint32_t msaaSampleCount(Antialiasing value);
    static bool isGraphicsAPISupported(GraphicsAPI api) { return api != GraphicsAPI::D3D12 && api != GraphicsAPI::Metal; }
    // Only Automatic is replaced, by Vulkan. D3D12 and Metal come back unchanged, so support has
    // to be asked of isGraphicsAPISupported separately.
    static GraphicsAPI resolveGraphicsAPI(GraphicsAPI api) { return api == GraphicsAPI::Automatic ? GraphicsAPI::Vulkan : api; }
};

} // namespace Prism
