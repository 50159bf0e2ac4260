// Each test mod, translated to C text and compiled as C into a shared library, and compiled by
// the live generator, leaves the same registers and guest memory as the reference interpreter
// running its MIPS code.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <recomp.h>

#include "live_module.h"
#include "mips_interpreter.h"

namespace {

// Guest address 0x80000000 is byte 0 of the host buffer, and the buffer holds 1 MiB, so a test may
// touch 0x80000000 up to 0x800FFFFF.
constexpr uint32_t guest_base = 0x80000000u;
constexpr size_t guest_size = 1u << 20;
// These areas must stay inside the 1 MiB window and clear of the loaded section. Results belong at
// out_at, not just below stack_top, because expect_same blanks that range before it compares.
constexpr uint32_t data_at = 0x80080000u, out_at = 0x80090000u, stack_top = 0x800F0000u;
// Frames below the caller's stack pointer are dead after the return, and the translated code
// keeps no return address in ra across its calls, so the ra its callees save there differs.
constexpr uint32_t dead_stack_from = stack_top - 0x10000u;

// The functions calls through a pointer reach: the C text's or the live generator's.
std::map<int32_t, recomp_func_t*> functions_by_vram;

// Both back ends are handed this one function, so its answer depends on which table run_cases put
// into functions_by_vram last. The key is signed: 0x80001000 is looked up as a negative int32_t. A
// miss aborts the process, since the translated caller would jump to whatever came back.
recomp_func_t* lookup(int32_t vram) {
    auto it = functions_by_vram.find(vram);
    if (it == functions_by_vram.end()) {
        std::fprintf(stderr, "no function at 0x%08X\n", uint32_t(vram));
        std::abort();
    }
    return it->second;
}
// Called when a translated switch meets an index it has no entry for. It must not return, because
// the caller has no valid target to go on with.
void trap_switch(const char* func, uint32_t vram, uint32_t table) {
    std::fprintf(stderr, "switch error in %s at 0x%08X (table 0x%08X)\n", func, vram, table);
    std::abort();
}
void trap_break(uint32_t vram) {
    std::fprintf(stderr, "break at 0x%08X\n", vram);
    std::abort();
}

// Loads one translated mod and ties three views of it together: host functions by name, guest
// addresses by name, and the raw section bytes that run_cases copies into guest memory. The
// function pointers are valid while the handle is open, so the object has to outlive each call
// through them.
struct ModLibrary {
    void* handle = nullptr;
    std::map<std::string, recomp_func_t*> by_name;  // ELF name -> host function
    std::map<std::string, uint32_t> vram_of;
    std::vector<uint8_t> image;
    uint32_t section_vram = 0;

    explicit ModLibrary(const std::string& dir, const std::string& library) {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a case.
        // RTLD_LOCAL keeps the library's symbols out of the global scope, as other mods use the
        // same mod_func_N names.
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(dlerror());
        std::ifstream bin(dir + "/mod_binary.bin", std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
        std::ifstream listing(dir + "/mod_funcs.txt");
        size_t index;
        std::string vram, size, name;
        bool first = true;
        // Each listing row is index, address, size and name. The size is read just to reach the
        // name. The decimal index selects the exported symbol, so index 3 looks up mod_func_3.
        while (listing >> index >> vram >> size >> name) {
            auto* f = reinterpret_cast<recomp_func_t*>(dlsym(handle, ("mod_func_" + std::to_string(index)).c_str()));
            if (!f) throw std::runtime_error("missing mod_func_" + std::to_string(index));
            by_name[name] = f;
            // The address column is hexadecimal, and base 16 accepts it with or without a 0x
            // prefix.
            vram_of[name] = uint32_t(std::stoul(vram, nullptr, 16));
            // The first row's address is taken as the address of the image's first byte. The
            // listing therefore has to start with the function at offset 0, or the whole image
            // would be loaded shifted.
            if (first) section_vram = vram_of[name];
            first = false;
        }
        // The loader's part: the section lives at its link address; traps and lookup.
        *static_cast<int32_t*>(dlsym(handle, "section_addresses")) = int32_t(section_vram);
        *static_cast<decltype(&lookup)*>(dlsym(handle, "get_function")) = &lookup;
        *static_cast<decltype(&trap_switch)*>(dlsym(handle, "switch_error")) = &trap_switch;
        *static_cast<decltype(&trap_break)*>(dlsym(handle, "do_break")) = &trap_break;
    }
    ~ModLibrary() {
        if (handle) dlclose(handle);
    }
};

// What a case sets up before the call: memory through the interpreter's helpers, registers.
struct Prepare {
    // Writes go through the interpreter's store helpers and not straight into the buffer. The
    // buffer keeps each guest word in host byte order, so a plain copy of bytes would land
    // reversed within each word.
    mips_reference::Interpreter& memory;
    mips_reference::State& state;
    void bytes(uint32_t at, const std::vector<uint8_t>& data) {
        for (size_t i = 0; i < data.size(); i++) memory.store8(at + uint32_t(i), data[i]);
    }
    void word(uint32_t at, uint32_t value) { memory.store32(at, value); }
    // memcpy takes the float's bit pattern unchanged, where a cast to an integer would convert the
    // value.
    void single(uint32_t at, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        memory.store32(at, bits);
    }
    // The high word goes to the lower address, as a big-endian guest expects: 1.0 is
    // 0x3FF0000000000000, so 0x3FF00000 is stored at `at` and 0 at `at + 4`.
    void dbl(uint32_t at, double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        memory.store32(at, uint32_t(bits >> 32));
        memory.store32(at + 4, uint32_t(bits));
    }
    // Fills registers from r4 (a0) upward. Each value is cut to 32 bits and sign-extended, the
    // form a 32-bit value has in a 64-bit register: 0x80080000 becomes 0xFFFFFFFF80080000. The
    // calling convention passes four words this way; a fifth argument belongs on the stack, as
    // calls_many shows.
    void args(std::initializer_list<int64_t> values) {
        int reg = 4;
        for (int64_t v : values) state.r[reg++] = uint64_t(int64_t(int32_t(v)));
    }
    // Assigning the 32-bit pattern to the 64-bit slot clears its upper half, so the starting state
    // is fully defined for the bitwise comparison.
    void fpr_single(int n, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        state.f[n] = bits;
    }
    void fpr_double(int n, double value) { std::memcpy(&state.f[n], &value, 8); }
    // For a float that the calling convention passes in an integer register. 12.25f, for example,
    // becomes 0x41440000.
    static uint32_t bits(float value) {
        uint32_t b;
        std::memcpy(&b, &value, 4);
        return b;
    }
};

// One call to compare. The setup runs once on the interpreter's state, and run_cases then copies
// the result for both back ends, so the three runs start from equal registers and memory.
struct Case {
    const char* function;
    std::function<void(Prepare&)> setup;
    // A check of the reference itself against known values, where there is one.
    std::function<void(const mips_reference::State&, const mips_reference::Interpreter&)> known = nullptr;
    // Temporaries may differ where a jump-table load became the entry's address.
    bool compare_temporaries = true;
};

// Covers r1 to r15, r24 and r25, which a callee may change without restoring. This takes in the
// result register r2, so expect_same makes an exception for it.
bool is_temporary(int reg) { return (reg >= 1 && reg <= 15) || reg == 24 || reg == 25; }

struct Outcome {
    recomp_context ctx;
    std::vector<uint8_t> memory;
};

// Compares one back end's final registers and memory with the interpreter's. The reference memory
// is taken by value because part of it is blanked below, and the caller needs it intact for the
// second back end and for the known check.
void expect_same(const char* back_end, const Outcome& got, const mips_reference::State& state,
                 std::vector<uint8_t> reference_memory, const Case& c) {
    SCOPED_TRACE(back_end);
    // Treats the context's registers as one array, which relies on r0 to r31 lying next to each
    // other as 64-bit fields. The loop starts at 1 because r0 is constantly zero.
    const uint64_t* gprs = &got.ctx.r0;
    for (int i = 1; i < 32; i++) {
        // With compare_temporaries off, r3 and r8 are skipped while r2 is still checked, because
        // it carries the function's result.
        if (i != 2 && is_temporary(i) && !c.compare_temporaries) continue;
        EXPECT_EQ(gprs[i], state.r[i]) << "r" << i;
    }
    for (int i = 0; i < 32; i++) {
        // Floating-point registers are compared as bits. A NaN then equals an identical NaN, and
        // -0.0 differs from 0.0, neither of which a comparison of doubles would give.
        uint64_t bits;
        std::memcpy(&bits, reinterpret_cast<const uint8_t*>(&got.ctx.f0) + 8 * i, 8);
        EXPECT_EQ(bits, state.f[i]) << "f" << i;
    }
    std::vector<uint8_t> memory = got.memory;
    // As buffer offsets this is 0xE0000 up to but not including 0xF0000. Words from stack_top
    // upward, where the caller's stack arguments lie, remain part of the comparison.
    const size_t dead_from = dead_stack_from - guest_base, dead_to = stack_top - guest_base;
    std::fill(reference_memory.begin() + dead_from, reference_memory.begin() + dead_to, 0);
    std::fill(memory.begin() + dead_from, memory.begin() + dead_to, 0);
    // Both buffers are guest_size bytes, so walking the second one by the length of the first
    // stays in bounds. The message reports the first difference as a host offset plus guest_base;
    // it identifies the word, but within a word the byte order is reversed, so host byte 2 is
    // guest byte 1.
    auto mismatch = std::mismatch(reference_memory.begin(), reference_memory.end(), memory.begin());
    EXPECT_TRUE(mismatch.first == reference_memory.end())
        << "memory differs at guest 0x" << std::hex << guest_base + (mismatch.first - reference_memory.begin());
}

// Runs each case three times: in the interpreter, as compiled C text and as live generated code.
// Everything is loaded once, while memory and registers are rebuilt for each case so that no case
// sees another's leftovers.
void run_cases(const char* dir, const char* library_path, const std::vector<Case>& cases) {
    ModLibrary library(dir, library_path);
    V64Ezadid::LiveGeneratorInputs inputs;
    inputs.get_function = &lookup;
    inputs.switch_error = &trap_switch;
    inputs.do_break = &trap_break;
    LiveModule live(dir, inputs);
    // The same guest addresses map to different host functions in each table. Switching tables
    // between the runs keeps a call through a pointer inside the back end under test.
    std::map<int32_t, recomp_func_t*> text_functions, live_functions;
    for (const auto& [name, vram] : library.vram_of) {
        text_functions[int32_t(vram)] = library.by_name[name];
        // at() throws if the live module lacks a function that the library lists, so a gap between
        // the two shows before any case runs.
        live_functions[int32_t(vram)] = live.by_name.at(name);
    }

    std::vector<uint8_t> reference_memory(guest_size);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        ASSERT_TRUE(library.by_name.count(c.function));
        std::fill(reference_memory.begin(), reference_memory.end(), 0);
        mips_reference::Interpreter interpreter(reference_memory.data(), guest_size);
        // The image is big-endian, so the bytes 27 BD FF E0 form the word 0x27BDFFE0, which
        // store32 then places in the buffer's own layout. Up to three bytes left over at the end
        // of the image are not loaded.
        for (size_t i = 0; i + 4 <= library.image.size(); i += 4) {
            const uint8_t* p = &library.image[i];
            interpreter.store32(library.section_vram + uint32_t(i), (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
        }
        mips_reference::State state;
        // Nonzero junk makes a wrongly read or clobbered register visible. The pattern repeats
        // after 16 registers: r1 and r17 both hold 0x1111111111111111, while r16 holds 0.
        for (int i = 1; i < 32; i++) state.r[i] = 0x1111111111111111ull * uint64_t(i % 16);  // distinct junk
        state.r[29] = uint64_t(int64_t(int32_t(stack_top)));
        Prepare setup{interpreter, state};
        // Runs after the junk and the stack pointer are in place, so that the arguments it sets
        // are not overwritten.
        c.setup(setup);

        // The starting state must be copied before the interpreter runs, because the interpreter
        // changes both state and reference_memory in place.
        Outcome start;
        recomp_context_init(&start.ctx);
        uint64_t* gprs = &start.ctx.r0;
        for (int i = 1; i < 32; i++) gprs[i] = state.r[i];
        for (int i = 0; i < 32; i++) std::memcpy(reinterpret_cast<uint8_t*>(&start.ctx.f0) + 8 * i, &state.f[i], 8);
        start.memory = reference_memory;

        // A throw ends run_cases at this case, since without a reference result there is nothing
        // to compare with.
        ASSERT_NO_THROW(interpreter.run(state, library.vram_of[c.function]));
        start.ctx.r31 = state.r[31];  // the interpreter's return address, which the code leaves alone

        // Two separate copies, so that what the C text writes cannot reach the live run.
        Outcome text = start, native = start;
        // f_odd has to point into the record it belongs to; a pointer copied from start would not
        // follow the copy. Offset 260 is 32 registers of 8 bytes, which is 256, plus 4 for the
        // second half of f0.
        text.ctx.f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&text.ctx) + 260);
        native.ctx.f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&native.ctx) + 260);
        functions_by_vram = text_functions;
        library.by_name[c.function](text.memory.data(), &text.ctx);
        functions_by_vram = live_functions;
        live.by_name.at(c.function)(native.memory.data(), &native.ctx);
        expect_same("C text", text, state, reference_memory, c);
        expect_same("live", native, state, reference_memory, c);
        // The fixed values are checked on the interpreter's result. Together with the two
        // comparisons above they vouch for both back ends as well.
        if (c.known) c.known(state, interpreter);
    }
}

// The length comes from strlen, so the terminating zero is left out and the checksum covers 43
// bytes.
const std::vector<uint8_t> fox = [] {
    const char* text = "The quick brown fox jumps over the lazy dog";
    return std::vector<uint8_t>(text, text + std::strlen(text));
}();

// Cases for functions present in both test mods, so the same sources are checked under each mod's
// build.
std::vector<Case> shared_cases() {
    // The opcode numbers follow from the order, PUSH being 0 and HALT 15. They must agree with
    // what vm_run decodes, so a new name cannot simply be put in the middle.
    enum { PUSH, ADD, SUB, MUL, DIV, REM, DUP, SWAP, JNZ, DEC, NEG, SHL, SHR, AND, XOR, HALT };
    return {
        {"crc32_test",
         [](Prepare& s) {
             s.bytes(data_at, fox);
             s.args({data_at, int64_t(fox.size()), out_at});
         },
         [](const mips_reference::State&, const mips_reference::Interpreter& m) {
             // 0x414FA339 is the well-known CRC-32 of this sentence. Both output words must hold
             // it.
             EXPECT_EQ(m.load32(out_at), 0x414FA339u);
             EXPECT_EQ(m.load32(out_at + 4), 0x414FA339u);
         }},
        {"vm_run",
         [](Prepare& s) {
             // Count 5 down in a loop, then every other operation once, division by zero included.
             s.bytes(data_at, {PUSH, 5, DEC, DUP, JNZ, uint8_t(-4), PUSH, 100, ADD, PUSH, 7, MUL, PUSH, 3, DIV, DUP, PUSH, 5,
                               REM, SHL, PUSH, 2, SHR, NEG, PUSH, 0x55, XOR, DUP, PUSH, 0, DIV, PUSH, 9, SWAP, SUB, AND,
                               PUSH, 3, SUB, HALT});
             // The jump operand counts from the byte after it: JNZ is at byte 4, its operand at 5,
             // and 6 - 4 = 2 is the DEC. The loop leaves 0 on the stack, which the following ADD
             // turns into 100.
             s.args({data_at, out_at});
         },
         [](const mips_reference::State& st, const mips_reference::Interpreter&) {
             // ((((100 * 7 / 3) << (233 % 5)) >> 2) negated ^ 0x55) & (9 - 0), minus 3
             const int32_t v = ((-((233 << 3) >> 2)) ^ 0x55) & 9;
             // Step by step: 700 / 3 is 233, shifted left by 233 % 5 = 3 gives 1864, shifted right
             // by 2 gives 466. Then -466 ^ 0x55 has 0xB as its low four bits, and 0xB & 9 is 9.
             // The expected result is 9 - 3 = 6.
             EXPECT_EQ(int32_t(st.r[2]), v - 3);
         },
         false},
        {"vm_run",
         [](Prepare& s) {
             // 0xEE lies outside the opcodes 0 to 15, so this case takes the error path, which
             // returns -1.
             s.bytes(data_at, {PUSH, 1, 0xEE});
             s.args({data_at, out_at});
         },
         [](const mips_reference::State& st, const mips_reference::Interpreter&) { EXPECT_EQ(int32_t(st.r[2]), -1); },
         false},
    };
}

TEST(Fixtures, KernelsMatchTheReferenceInterpreter) {
    std::vector<Case> cases = shared_cases();
    const float nan = std::nanf("");
    // The inner lambda captures by value because it runs later, from run_cases, when a and b no
    // longer exist.
    auto classify = [&](float a, float b) {
        return Case{"fp_classify", [=](Prepare& s) {
                        // f12 and f14 are the registers in which the calling convention passes the
                        // first two floating-point arguments.
                        s.fpr_single(12, a);
                        s.fpr_single(14, b);
                    }};
    };
    auto dclassify = [&](double a, double b) {
        return Case{"fp_dclassify", [=](Prepare& s) {
                        s.fpr_double(12, a);
                        s.fpr_double(14, b);
                    }};
    };
    std::vector<Case> more = {
        {"fp_dot3",
         [](Prepare& s) {
             // The vectors are (1.5, 2.5, 3.5) and (-0.1, -0.2, -0.3). Tenths have no exact binary
             // form, so a different rounding or order of operations can show in the result bits.
             for (int i = 0; i < 3; i++) {
                 s.single(data_at + 4 * i, 1.5f + float(i));
                 s.single(data_at + 16 + 4 * i, -0.1f * float(i + 1));
             }
             s.args({data_at, data_at + 16});
         }},
        {"fp_poly",
         [](Prepare& s) {
             for (int i = 0; i < 4; i++) s.dbl(data_at + 8 * i, 0.3 * (i + 1) - 1.0);
             s.fpr_double(12, 1.7);
             // The double in f12 uses up the first two argument words, so the pointer and the
             // count go into the third and fourth registers and the first two are zero.
             s.args({0, 0, data_at, 4});
         }},
        {"fp_length",
         [](Prepare& s) {
             s.fpr_single(12, 3.0f);
             s.fpr_single(14, 4.1f);
             // After two floats in f12 and f14, the third one travels in the third integer
             // register as its bit pattern.
             s.args({0, 0, Prepare::bits(12.25f)});
         }},
        {"fp_dsqrt", [](Prepare& s) { s.fpr_double(12, 2.0); }},
        {"fp_convert",
         [=](Prepare& s) {
             // The inputs mix ordinary fractions with values that do not fit a 32-bit integer
             // (1e10, -3e9 and NaN), negative zero, and 2147483520, the largest float below 2^31.
             const float in[] = {7.9f, -2.5f, 1e10f, -3e9f, nan, 0.49f, -0.0f, 2147483520.0f};
             for (int i = 0; i < 8; i++) s.single(data_at + 4 * i, in[i]);
             s.args({data_at, out_at, out_at + 64, 8});
         }},
        classify(1.0f, 2.0f), classify(2.0f, 1.0f), classify(1.0f, 1.0f), classify(nan, 1.0f), classify(-0.0f, 0.0f),
        dclassify(1.0, 2.0), dclassify(2.0, 2.0), dclassify(std::nan(""), 0.0),
        {"fp_mix", [](Prepare& s) { s.args({-7, 0x12345, Prepare::bits(2.5f)}); }},
        {"fp_mix", [](Prepare& s) { s.args({1000, 3, Prepare::bits(-1.5f)}); }},
        {"fp_from_float", [](Prepare& s) { s.fpr_single(12, 0.1f); }},
        {"fp_to_float", [](Prepare& s) { s.fpr_double(12, 1e-3); }},
        {"calls_fib", [](Prepare& s) { s.args({15}); },
         [](const mips_reference::State& st, const mips_reference::Interpreter&) { EXPECT_EQ(st.r[2], 610u); }},
        {"calls_many",
         [](Prepare& s) {
             s.args({1, 2, 3, 4});
             // Arguments five and six follow the 16 bytes that the caller reserves for the four
             // register arguments, hence offsets 16 and 20 from the stack pointer.
             s.word(stack_top + 16, 5);
             s.word(stack_top + 20, 6);
         }},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    run_cases(TEZO_MOD_KERNELS_DIR, TEZO_MOD_KERNELS_LIBRARY, cases);
}

TEST(Fixtures, BranchLikelyAndDelaySlotsMatchTheReferenceInterpreter) {
    std::vector<Case> cases = shared_cases();
    auto select = [](int a, int b) { return Case{"likely_select", [=](Prepare& s) { s.args({a, b}); }}; };
    auto muldiv = [](int64_t a, int64_t b) {
        return Case{"muldiv", [=](Prepare& s) { s.args({a, b, out_at}); }};
    };
    auto unaligned = [](int offset) {
        return Case{"unaligned", [=](Prepare& s) {
                        std::vector<uint8_t> data(32);
                        // Steps of 7 give 32 different byte values, so a byte taken from the wrong
                        // place changes the result. The sum wraps at i = 19, where 0x80 + 133
                        // becomes 0x05.
                        for (int i = 0; i < 32; i++) data[i] = uint8_t(0x80 + i * 7);
                        s.bytes(data_at, data);
                        // The filler makes it visible which output bytes a partial store left
                        // alone.
                        for (int i = 0; i < 8; i++) s.word(out_at + 4 * i, 0xA5A5A5A5u);
                        s.args({data_at, offset, out_at});
                    }};
    };
    std::vector<Case> more = {
        {"likely_count", [](Prepare& s) { s.args({5}); },
         [](const mips_reference::State& st, const mips_reference::Interpreter&) { EXPECT_EQ(st.r[2], 112u); }},
        select(3, 3), select(3, 4), select(-1, 2), select(0, 0), select(9, -9),
        {"delay_slots", [](Prepare& s) { s.args({0}); }},
        {"delay_slots", [](Prepare& s) { s.args({7}); }},
        unaligned(0), unaligned(1), unaligned(2), unaligned(3),
        muldiv(7, -3), muldiv(-7, 0), muldiv(5, 0), muldiv(int32_t(0x80000000u), -1), muldiv(int32_t(0xFFFFFFFFu), 16),
        {"wide", [](Prepare& s) { s.args({0x12345678, int32_t(0x9ABCDEF0u), out_at}); }},
        {"wide", [](Prepare& s) { s.args({-1, 5, out_at}); }},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    run_cases(TEZO_MOD_LIKELY_DIR, TEZO_MOD_LIKELY_LIBRARY, cases);
}

// Results the console is known to give, which the interpreter (and so, through the comparison,
// both back ends) must give too. Three choices of the recompiler's design stand where the console
// differs, and are expected as designed: round.w rounds halves away from zero (the console to
// even), the unordered compares answer as the ordered ones for NaN, and add, addi, sub and dadd
// wrap where the console would trap.
TEST(Fixtures, SingleOperationsGiveTheConsolesKnownResults) {
    using Words = std::array<int32_t, 5>;  // trunc, ceil, floor, cvt (nearest, ties to even), round
    auto words_at = [](const mips_reference::Interpreter& m) {
        Words w;
        // The function under test writes its five conversions as consecutive words, in the order
        // that Words lists.
        for (int i = 0; i < 5; i++) w[i] = int32_t(m.load32(out_at + 4 * i));
        return w;
    };
    auto single = [&](float in, Words expected) {
        return Case{"single_to_word",
                    [=](Prepare& s) {
                        s.fpr_single(12, in);
                        s.args({out_at});
                    },
                    [=](const mips_reference::State&, const mips_reference::Interpreter& m) {
                        // The input is printed on failure because many cases share this function
                        // name.
                        EXPECT_EQ(words_at(m), expected) << in;
                    }};
    };
    auto dbl = [&](double in, Words expected) {
        return Case{"double_to_word",
                    [=](Prepare& s) {
                        s.fpr_double(12, in);
                        s.args({out_at});
                    },
                    [=](const mips_reference::State&, const mips_reference::Interpreter& m) {
                        EXPECT_EQ(words_at(m), expected) << in;
                    }};
    };
    using Wide = std::array<uint64_t, 13>;
    // addu, subu, sll 1, srl 1, sra 1, lui 0x8000, addiu 1, mult lo, mult hi, add, sub, addi 1, dadd
    auto wide = [](int32_t a, int32_t b, Wide expected) {
        // Each result is stored as a full 64-bit register, so the upper half is tested too. For
        // 0x7FFFFFFF and 1, addu must give 0xFFFFFFFF80000000, a sign-extended word, while the
        // 64-bit dadd gives plain 0x80000000.
        return Case{"sign_extended", [=](Prepare& s) { s.args({a, b, out_at}); },
                    [=](const mips_reference::State&, const mips_reference::Interpreter& m) {
                        Wide got;
                        for (size_t i = 0; i < got.size(); i++) {
                            const uint32_t at = out_at + 8 * uint32_t(i);
                            got[i] = uint64_t(m.load32(at)) << 32 | m.load32(at + 4);
                        }
                        EXPECT_EQ(got, expected) << a << ", " << b;
                    }};
    };
    auto less = [](float a, float b, uint64_t expected) {
        return Case{"unordered_less",
                    [=](Prepare& s) {
                        s.fpr_single(12, a);
                        s.fpr_single(14, b);
                    },
                    [=](const mips_reference::State& st, const mips_reference::Interpreter&) {
                        EXPECT_EQ(st.r[2], expected);
                    }};
    };
    constexpr uint64_t neg = 0xFFFFFFFF00000000ull;  // the sign extension of a negative word
    // Reading one row: -2.5 truncates to -2, its ceiling is -2 and its floor -3, the nearest even
    // value is -2, and rounding the half away from zero gives -3.
    const std::vector<Case> cases = {
        // round.w: 3 where the console gives 2 (halves away from zero, as designed).
        single(2.5f, {2, 3, 2, 2, 3}),
        single(-2.5f, {-2, -2, -3, -2, -3}),
        single(3.5f, {3, 4, 3, 4, 4}),
        single(0.5f, {0, 1, 0, 0, 1}),
        single(-0.5f, {0, 0, -1, 0, -1}),
        single(2147483520.0f, {2147483520, 2147483520, 2147483520, 2147483520, 2147483520}),
        single(-2147483648.0f, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}),
        dbl(2.5, {2, 3, 2, 2, 3}),
        dbl(-1.5, {-1, -1, -2, -2, -2}),
        dbl(2147483646.5, {2147483646, 2147483647, 2147483646, 2147483646, 2147483647}),
        dbl(-2147483647.5, {-2147483647, -2147483647, INT32_MIN, INT32_MIN, INT32_MIN}),
        // add, addi: 0x80000000 where the console traps on the overflow (wrapping, as designed).
        wide(0x7FFFFFFF, 1,
             {neg | 0x80000000u, 0x7FFFFFFE, neg | 0xFFFFFFFEu, 0x3FFFFFFF, 0x3FFFFFFF, neg | 0x80000000u,
              neg | 0x80000000u, 0x7FFFFFFF, 0, neg | 0x80000000u, 0x7FFFFFFE, neg | 0x80000000u, 0x80000000u}),
        wide(-2, 0x40000000,
             {0x3FFFFFFE, neg | 0xBFFFFFFEu, neg | 0xFFFFFFFCu, 0x7FFFFFFF, ~0ull, neg | 0x80000000u, ~0ull,
              neg | 0x80000000u, ~0ull, 0x3FFFFFFE, neg | 0xBFFFFFFEu, ~0ull, 0x3FFFFFFE}),
        less(1.0f, 2.0f, 1),
        less(2.0f, 1.0f, 0),
        // The console answers 1 (unordered); the folded compare answers as c.lt.s, as designed.
        less(std::nanf(""), 1.0f, 0),
        // Unaligned word access across a word boundary: lwl/lwr at data + 1, swl at +5, swr at +8.
        {"unaligned",
         [](Prepare& s) {
             std::vector<uint8_t> data(32);
             for (int i = 0; i < 32; i++) data[i] = uint8_t(0x80 + i * 7);
             s.bytes(data_at, data);
             for (int i = 0; i < 8; i++) s.word(out_at + 4 * i, 0xA5A5A5A5u);
             s.args({data_at, 1, out_at});
         },
         [](const mips_reference::State&, const mips_reference::Interpreter& m) {
             EXPECT_EQ(m.load32(out_at), 0x878E959Cu);      // bytes 1..4, big-endian
             // Before swl the word is 0xFFFF8087. The store at +5 replaces the bytes from there to
             // the end of the word with 11 22 33 and leaves the first byte, FF.
             EXPECT_EQ(m.load32(out_at + 4), 0xFF112233u);  // lh of 0x8087 with swl's three high bytes
             EXPECT_EQ(m.load32(out_at + 8), 0x44008E95u);  // lhu of 0x8E95 with swr's low byte
         }},
    };
    run_cases(TEZO_MOD_LIKELY_DIR, TEZO_MOD_LIKELY_LIBRARY, cases);
}

}  // namespace

namespace {

std::vector<std::pair<uint32_t, uint64_t>> events_seen;
void import_value(uint8_t*, recomp_context* ctx) { ctx->r2 = S32(int32_t(ctx->r4) * 10); }
void base_function(uint8_t*, recomp_context* ctx) { ctx->r2 = S32(int32_t(ctx->r4) + 1000); }
void trigger_event(uint8_t*, recomp_context* ctx, uint32_t index) { events_seen.push_back({index, ctx->r4}); }

// Returns a reference into the loaded library, so assigning to it sets the library's own variable.
// T must match the type the library defines, because dlsym supplies a bare address. For a table of
// functions the reference is its first entry.
template <typename T>
T& library_variable(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (!address) throw std::runtime_error(std::string("library lacks ") + name);
    return *static_cast<T*>(address);
}

// Plays the loader's part for a single library: it fills the import, base function and event
// slots, then calls the exported entry function.
TEST(CTextFixtures, ImportsBaseCallsAndEventsGoThroughTheLibrarysTables) {
    void* handle = dlopen(TEZO_MOD_LINKAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_EQ(library_variable<uint32_t>(handle, "recomp_api_version"), 1u);
    // Fills slot 0 of each table. The slots must be set before entry runs, because the library
    // calls through them.
    library_variable<recomp_func_t*>(handle, "imported_funcs") = &import_value;
    library_variable<recomp_func_t*>(handle, "reference_symbol_funcs") = &base_function;
    library_variable<uint32_t>(handle, "base_event_index") = 5;
    library_variable<decltype(&trigger_event)>(handle, "recomp_trigger_event") = &trigger_event;
    // Exported functions keep their export name; the others are found by index.
    auto* entry = reinterpret_cast<recomp_func_t*>(dlsym(handle, "linkage_entry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(dlsym(handle, "mod_func_1"), nullptr);

    std::vector<uint8_t> memory(guest_size);
    recomp_context ctx;
    recomp_context_init(&ctx);
    ctx.r29 = S32(stack_top);
    ctx.r4 = 4;
    events_seen.clear();
    entry(memory.data(), &ctx);
    // With an argument of 4, the import returns 4 * 10 = 40 and the base function, called with 5,
    // returns 1005.
    EXPECT_EQ(int32_t(ctx.r2), 40 + 1005);
    ASSERT_EQ(events_seen.size(), 1u);
    // The library's first event has local index 0, and base_event_index moves it to 5. The value
    // recorded with it is r4 at the time of the event, the sum 1045.
    EXPECT_EQ(events_seen[0].first, 5u);
    EXPECT_EQ(events_seen[0].second, uint64_t(1045));
    dlclose(handle);
}

}  // namespace
