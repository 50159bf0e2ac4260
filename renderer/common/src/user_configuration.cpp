/*
 * Pulls the fields of a configuration back into range in place and turns an antialiasing choice
 * into a sample count. validate corrects instead of rejecting: it returns nothing, so a caller
 * that needs to know what changed must compare copies.
 */
#include "prism/common/user_configuration.h"

#include <algorithm>
#include <cmath>

namespace Prism {
namespace {

// Going through int32_t lets a negative value become the member 0 and a too large one become last,
// which fits only enumerations numbered from 0 without gaps.
template <typename E> void clampEnum(E &value, E last) {
    value = E(std::clamp(int32_t(value), 0, int32_t(last)));
}

// NaN takes the lower bound: a comparison-based clamp would keep it.
double clampNumber(double value, double low, double high) {
    if (std::isnan(value)) return low;
    return std::clamp(value, low, high);
}

} // namespace

void UserConfiguration::validate() {
    const int32_t api = int32_t(graphicsAPI);
    // The range test comes first, so the support check sees only declared values.
    if (api < 0 || api > int32_t(GraphicsAPI::Automatic) || !isGraphicsAPISupported(graphicsAPI)) {
        graphicsAPI = GraphicsAPI::Automatic;
    }
    clampEnum(resolution, Resolution::Manual);
    clampEnum(antialiasing, Antialiasing::MSAA8X);
    clampEnum(filtering, Filtering::AntiAliasedPixelScaling);
    clampEnum(aspectRatio, AspectRatio::Manual);
    clampEnum(extAspectRatio, AspectRatio::Manual);
    clampEnum(upscale2D, Upscale2D::All);
    clampEnum(refreshRate, RefreshRate::Manual);
    clampEnum(internalColorFormat, InternalColorFormat::Automatic);
    clampEnum(hardwareResolve, HardwareResolve::Automatic);
    displayBuffering = std::clamp(displayBuffering, 0, 1);
    resolutionMultiplier = clampNumber(resolutionMultiplier, 0.0, double(ResolutionMultiplierLimit));
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, ResolutionMultiplierLimit);
    // The bounds are floats widened to double, so 0.1 itself rises to about 0.1000000015.
    aspectTarget = clampNumber(aspectTarget, double(0.1f), double(100.0f));
    extAspectTarget = clampNumber(extAspectTarget, double(0.1f), double(100.0f));
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
}

uint32_t UserConfiguration::msaaSampleCount(Antialiasing value) {
    switch (value) {
    case Antialiasing::MSAA2X: return 2;
    case Antialiasing::MSAA4X: return 4;
    case Antialiasing::MSAA8X: return 8;
    default: return 1;
    }
}

} // namespace Prism
