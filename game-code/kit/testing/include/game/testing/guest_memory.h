// Guest memory as the runtime reserves it (512 MiB, mapped lazily), and the function registry
// that get_function serves in tests and benchmarks.
#ifndef GAME_TESTING_GUEST_MEMORY_H
#define GAME_TESTING_GUEST_MEMORY_H

#include <cstdint>

#include "recomp.h"

namespace game::testing {

class GuestMemory {
public:
    GuestMemory();
    ~GuestMemory();
    GuestMemory(const GuestMemory&) = delete;
    GuestMemory& operator=(const GuestMemory&) = delete;
    uint8_t* rdram() const { return base_; }

private:
    uint8_t* base_ = nullptr;
};

// Registers every function of the game image and the stand-ins; tests may add their own.
void register_function(uint32_t vram, recomp_func_t* func);
void register_game_image();
void clear_function_registry();

}  // namespace game::testing

#endif
