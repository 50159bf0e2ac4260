// Seeded random functions (tests/mod_fixtures/random_program_tool.cpp) leave the same registers
// and guest memory through the reference interpreter, the C text and the live generator, with
// the float registers in the 32-bit model (FR clear) and the 64-bit one (FR set).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <recomp.h>

#include "live_module.h"
#include "mips_interpreter.h"

namespace {

constexpr uint32_t guest_base = 0x80000000u;
constexpr size_t guest_size = 1u << 20;
constexpr uint32_t window = 0x80080000u;  // $s7; the functions reach 4 KiB from it

void no_trap(const char*, uint32_t, uint32_t) { std::abort(); }
void no_break(uint32_t) { std::abort(); }
recomp_func_t* no_lookup(int32_t) { std::abort(); }

uint64_t float_bits(std::mt19937_64& rng) {
    static const float values[] = {0.0f, -0.0f, 1.0f, -1.5f, 2.5f, 3.25f, 1e10f, -3e9f, 2147483520.0f, 1e-40f,
                                   std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                   0.1f, 123456.7f, -0.5f, 65536.0f};
    static const double doubles[] = {0.0, -2.5, 1e300, 3.0, -1e-310, 0.3, 9.5e18, -7.25};
    uint32_t low, high;
    std::memcpy(&low, &values[rng() % 16], 4);
    std::memcpy(&high, &values[rng() % 16], 4);
    if (rng() % 3 == 0) {
        uint64_t bits;
        std::memcpy(&bits, &doubles[rng() % 8], 8);
        return bits;
    }
    return (uint64_t(high) << 32) | low;
}

uint64_t gpr_value(std::mt19937_64& rng) {
    switch (rng() % 4) {
    case 0: return uint64_t(int64_t(int32_t(uint32_t(rng()))));
    case 1: return rng() % 64;
    case 2: return uint64_t(-int64_t(rng() % 4));
    default: return rng();
    }
}

TEST(RandomPrograms, InterpreterCTextAndLiveCodeAgreeInBothFloatModes) {
    void* library = dlopen(TEZO_MOD_RANDOM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    V64Ezadid::LiveGeneratorInputs inputs;
    inputs.switch_error = &no_trap;
    inputs.do_break = &no_break;
    inputs.get_function = &no_lookup;
    LiveModule live(TEZO_MOD_RANDOM_DIR, inputs);
    *static_cast<int32_t*>(dlsym(library, "section_addresses")) = live.section_addresses[0];
    const auto image = LiveModule::read(std::string(TEZO_MOD_RANDOM_DIR) + "/mod_binary.bin");
    const uint32_t section_vram = uint32_t(live.section_addresses[0]);

    std::vector<uint8_t> reference(guest_size), text_memory, live_memory;
    size_t tested = 0;
    for (const auto& [name, vram] : live.vram_of) {
        SCOPED_TRACE(name);
        const bool fr = name.rfind("rand_fr1_", 0) == 0;
        auto* text = reinterpret_cast<recomp_func_t*>(dlsym(library, ("mod_func_" + std::to_string(
            std::distance(live.output.functions.begin(),
                          std::find(live.output.functions.begin(), live.output.functions.end(), live.by_name[name])))).c_str()));
        ASSERT_NE(text, nullptr);
        std::mt19937_64 rng(std::hash<std::string>{}(name));

        std::fill(reference.begin(), reference.end(), 0);
        mips_reference::Interpreter interpreter(reference.data(), guest_size);
        for (size_t i = 0; i + 4 <= image.size(); i += 4) {
            const uint8_t* p = &image[i];
            interpreter.store32(section_vram + uint32_t(i), (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
        }
        for (uint32_t i = 0; i < 4096; i += 4) interpreter.store32(window + i, uint32_t(rng()));
        mips_reference::State state;
        state.fr = fr;
        for (int i = 1; i < 32; i++) state.r[i] = gpr_value(rng);
        state.r[23] = uint64_t(int64_t(int32_t(window)));
        state.r[29] = uint64_t(int64_t(int32_t(0x800F0000u)));
        for (auto& f : state.f) f = float_bits(rng);

        recomp_context start;
        recomp_context_init(&start);
        std::memcpy(&start.r0, state.r, sizeof state.r);
        std::memcpy(&start.f0, state.f, sizeof state.f);
        text_memory = reference;
        live_memory = reference;
        ASSERT_NO_THROW(interpreter.run(state, vram));
        start.r31 = state.r[31];

        for (int back_end = 0; back_end < 2; back_end++) {
            SCOPED_TRACE(back_end == 0 ? "C text" : "live");
            recomp_context ctx = start;
            ctx.f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&ctx) + (fr ? 264 : 260));
            std::vector<uint8_t>& memory = back_end == 0 ? text_memory : live_memory;
            (back_end == 0 ? text : live.by_name[name])(memory.data(), &ctx);
            const uint64_t* gprs = &ctx.r0;
            for (int i = 1; i < 32; i++) EXPECT_EQ(gprs[i], state.r[i]) << "r" << i;
            for (int i = 0; i < 32; i++) {
                uint64_t bits;
                std::memcpy(&bits, reinterpret_cast<uint8_t*>(&ctx.f0) + 8 * i, 8);
                EXPECT_EQ(bits, state.f[i]) << "f" << i;
            }
            auto mismatch = std::mismatch(reference.begin(), reference.end(), memory.begin());
            EXPECT_TRUE(mismatch.first == reference.end())
                << "memory differs at guest 0x" << std::hex << guest_base + (mismatch.first - reference.begin());
        }
        tested++;
    }
    EXPECT_EQ(tested, size_t(2 * TEZO_RANDOM_FUNCTIONS_PER_MODE));
    dlclose(library);
}

}  // namespace
