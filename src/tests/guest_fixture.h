// Guest memory and a register record for calling replacements from tests.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "recomp.h"
#include "recomp/guest_memory.h"

namespace tezo::test {

class GuestMemory {
public:
    GuestMemory() {
        void* p = ::mmap(nullptr, recomp::guest::memory_size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) std::abort();
        rdram = static_cast<uint8_t*>(p);
    }
    ~GuestMemory() { ::munmap(rdram, recomp::guest::memory_size); }
    GuestMemory(const GuestMemory&) = delete;
    GuestMemory& operator=(const GuestMemory&) = delete;

    uint8_t* rdram;
};

// A register record with a0..a3 and the stack words at sp+16 onward.
inline recomp_context make_call(uint8_t* rdram, std::initializer_list<uint32_t> args, uint32_t sp = 0x80300000u) {
    recomp_context ctx;
    recomp_context_init(&ctx);
    ctx.r29 = S32(sp);
    gpr* regs[4] = {&ctx.r4, &ctx.r5, &ctx.r6, &ctx.r7};
    int i = 0;
    for (uint32_t a : args) {
        if (i < 4)
            *regs[i] = S32(a);
        else
            recomp::guest::store_u32(rdram, sp + 16 + 4 * uint32_t(i - 4), a);
        ++i;
    }
    return ctx;
}

inline int32_t v0(const recomp_context& ctx) { return int32_t(ctx.r2); }

// A fresh folder under the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tezo-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

}  // namespace tezo::test
