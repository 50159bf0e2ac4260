// A headless renderer context for the harness: accepts every graphics task and screen update
// and counts them, so scenarios run without a GPU.
#ifndef TEZO_HARNESS_RENDERER_H
#define TEZO_HARNESS_RENDERER_H

#include <cstdint>
#include <memory>

#include <n64os/renderer.h>

namespace harness {

std::unique_ptr<n64os::renderer::RendererContext> create_headless_renderer(uint8_t* rdram, SDL_Window* window,
                                                                           bool developer_mode);
uint64_t display_lists_sent();
uint64_t screens_presented();

}  // namespace harness

#endif
