// The game program with a one-function image for tests: its entry idles until the runtime
// quits, and its expected ROM hash comes from TEZO_TEST_ROM_XXH3 (the image the test made).
// With TEZO_TEST_GAME_FATAL set, the entry ends the game through game::fatal with that text.
// With TEZO_TEST_LOSE_DEVICE_AT=N the renderer's queues report the device lost from their Nth
// submission on (counted from 0 over all of them), as a driver does once the device is gone.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "game/kit/log.h"
#include "losing_device.h"
#include "n64os/lifecycle.h"
#include "prism/application/application.h"
#include "prism/gpu/render_worker.h"
#include "recomp/overlays.h"
#include "tezo/game_program.h"
#include "tezo/game_variants.h"
#include "tezo/renderer_bridge.h"

namespace {

void idle_entry(uint8_t*, recomp_context*) {
    if (const char* text = std::getenv("TEZO_TEST_GAME_FATAL"); text && *text) game::fatal("%s", text);
    while (!n64os::exit_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FuncEntry entry_funcs[] = {{idle_entry, 0, 0x38}};
SectionTableEntry sections[] = {{0x1000, 0x80000400, 0x50, entry_funcs, 1, nullptr, 0, 3}};
const int32_t overlays[] = {-1};

const bool registered = [] {
    recomp::overlays::register_overlays({sections, 1, 4}, {overlays, 1});
    return true;
}();

uint32_t g_lose_device_at = 0;

// The device outlives the renderer's queues it wraps: it is never freed.
void lose_device(Prism::Application& app) {
    auto* losing = new prism_test::LosingDevice(app.device.get(), g_lose_device_at);
    for (Prism::RenderWorker* worker : {app.framebufferGraphicsWorker.get(), app.textureDirectWorker.get(), app.textureCopyWorker.get(),
                                        app.workloadGraphicsWorker.get(), app.presentGraphicsWorker.get()}) {
        worker->commandQueue = losing->wrap(std::move(worker->commandQueue));
    }
}

}  // namespace

int main(int argc, char** argv) {
    tezo::message_box_command(argc, argv);
    if (const char* at = std::getenv("TEZO_TEST_LOSE_DEVICE_AT"); at && *at) {
        g_lose_device_at = static_cast<uint32_t>(std::strtoul(at, nullptr, 10));
        tezo::set_renderer_ready_hook(lose_device);
    }
    std::optional<uint64_t> hash;
    if (const char* text = std::getenv("TEZO_TEST_ROM_XXH3"); text && *text) hash = std::strtoull(text, nullptr, 16);
#ifdef TEZO_TEST_VARIANT_EN
    const tezo::GameVariant variant = tezo::en_game_variant(hash, "TEZO_TEST_ROM_XXH3");
#else
    const tezo::GameVariant variant = tezo::jp_game_variant(hash, "TEZO_TEST_ROM_XXH3");
#endif
    return tezo::run_game_program(variant);
}
