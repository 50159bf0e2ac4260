#include "game/testing/fixture.h"

#include <sys/mman.h>

#include <cstdio>
#include <unordered_map>

#include "game/os_imports.h"
#include "game/section_table.h"
#include "recomp/guest_memory.h"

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

void register_function(uint32_t vram, recomp_func_t* func) { registry()[static_cast<int32_t>(vram)] = func; }

void register_game_image() {
    for (const GameFunction& f : jp_functions()) register_function(f.vram, f.func);
}

void clear_function_registry() { registry().clear(); }

GameTest::GameTest() {
    rdram = memory_.rdram();
    os.rdram = rdram;
    recomp_context_init(ctx);
    ctx->r29 = S32(kStackTop);
    clear_function_registry();
    register_game_image();
}

void GameTest::create_dma_queue() { run(osCreateMesgQueue_recomp, {0x80187BC0u, 0x80187B78u, 16u}); }

void GameTest::poke_bytes(uint32_t addr, const std::vector<uint8_t>& bytes) {
    recomp::guest::copy_to_guest(rdram, addr, bytes.data(), bytes.size());
}

std::vector<uint8_t> GameTest::peek_bytes(uint32_t addr, size_t size) const {
    std::vector<uint8_t> out(size);
    recomp::guest::copy_from_guest(rdram, out.data(), addr, size);
    return out;
}

}  // namespace game::testing

// The function lookup of translated code, served from the test registry.
extern "C" recomp_func_t* get_function(int32_t vram) {
    auto& map = game::testing::registry();
    auto it = map.find(vram);
    if (it == map.end()) {
        char text[64];
        std::snprintf(text, sizeof(text), "no function at 0x%08X", static_cast<uint32_t>(vram));
        throw std::runtime_error(text);
    }
    return it->second;
}
