#include "game/testing/guest_memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "game/kit/lookup.h"
#include "game/system/section_table.h"
#include "recomp/guest_memory.h"

namespace recomp::overlays {
[[gnu::weak]] void add_loaded_function(int32_t vram, recomp_func_t* func);
}

namespace game::testing {

namespace {
std::unordered_map<int32_t, recomp_func_t*>& registry() {
    static std::unordered_map<int32_t, recomp_func_t*> map;
    return map;
}
}  // namespace

GuestMemory::GuestMemory() {
    void* p = mmap(nullptr, recomp::guest::memory_size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("cannot map guest memory");
    base_ = static_cast<uint8_t*>(p);
}

GuestMemory::~GuestMemory() { munmap(base_, recomp::guest::memory_size); }

void register_function(uint32_t vram, recomp_func_t* func) {
    registry()[static_cast<int32_t>(vram)] = func;
    // A program that links the runtime's lookup (whose strong definition then wins over the
    // weak one below) serves the same functions.
    if (recomp::overlays::add_loaded_function) recomp::overlays::add_loaded_function(static_cast<int32_t>(vram), func);
}

void register_game_image() {
    for (const GameFunction& f : jp_functions()) register_function(f.vram, f.func);
}

void clear_function_registry() { registry().clear(); }

}  // namespace game::testing

// The non-fatal lookup of game code, served from the registry.
recomp_func_t* game::find_function(uint32_t vram) {
    auto& map = game::testing::registry();
    auto it = map.find(static_cast<int32_t>(vram));
    return it == map.end() ? nullptr : it->second;
}

// The function lookup of translated code, served from the test registry. Weak: a program
// that also links the runtime's lookup (through the port's pak images) keeps the runtime's.
extern "C" [[gnu::weak]] recomp_func_t* get_function(int32_t vram) {
    auto& map = game::testing::registry();
    auto it = map.find(vram);
    if (it == map.end()) {
        char text[64];
        std::snprintf(text, sizeof(text), "no function at 0x%08X", static_cast<uint32_t>(vram));
        throw std::runtime_error(text);
    }
    return it->second;
}
