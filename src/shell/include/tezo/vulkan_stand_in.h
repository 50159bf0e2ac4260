// A small renderer application that opens a Vulkan swap chain on the game window and clears
// and presents it at every screen update. It stands where the display-list renderer will be:
// display lists are accepted and counted, not drawn.
//
// With TEZO_VULKAN_VALIDATION=1 the Khronos validation layer is enabled and every message it
// reports as an error is printed as "[TEZO/Prism] Vulkan validation error: ...".
#pragma once

#include <cstdint>
#include <memory>

#include "tezo/renderer_application.h"

namespace tezo {

std::unique_ptr<RendererApplication> create_vulkan_stand_in(const RendererCore& core,
                                                            const RendererAppConfiguration& config);

// Frames the stand-in has presented in this process (any thread).
uint64_t stand_in_frames_presented();

}  // namespace tezo
