// Test support: a headless device with the validation layer on and every message recorded,
// so a test can fail on the first one.
#pragma once

#include "rhi/rhi.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rhi::testing {

// Keeps the driver and the validation layer mapped after the instance is gone, so leak reports
// at exit can name them (an unmapped library shows as an unknown module).
void PinDriverLibraries();

class ValidatedDevice {
  public:
    // Headless unless a window is given.
    bool create(SDL_Window *window = nullptr);
    void destroy();
    std::vector<std::string> takeMessages();

    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;

  private:
    std::mutex mutex;
    std::vector<std::string> messages;
};

} // namespace rhi::testing
