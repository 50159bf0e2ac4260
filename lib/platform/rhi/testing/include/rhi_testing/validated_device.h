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

// What the layer checks. Synchronisation adds hazards between commands and submissions, at a cost
// of several times the run time: for the tests that record and submit whole frames.
enum class Checks { Plain, WithSynchronisation };

class ValidatedDevice {
  public:
    // Headless unless a window is given.
    bool create(SDL_Window *window = nullptr, Checks checks = Checks::Plain);
    void destroy();
    std::vector<std::string> takeMessages();

    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;

  private:
    std::mutex mutex;
    std::vector<std::string> messages;
};

} // namespace rhi::testing
