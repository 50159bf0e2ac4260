// The live recompiler's speed over the test mods: compile time per MIPS instruction beside the
// front end alone (a generator that emits nothing), and run time of fixture kernels compiled
// live beside the same functions compiled from their C text by GCC at -O2 (the release build
// of the fixture library). Each ratio is a counter of its benchmark.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include <v64ezadid/live_generator.h>
#include <v64ezadid/recompiler.h>
#include <v64ezadid/symbol_file.h>

namespace {

using namespace V64Ezadid;
using Clock = std::chrono::steady_clock;

// Reads in binary mode, so no byte is translated. The braces pick the vector's iterator-range
// constructor. An empty file gives an empty vector; a file that does not open throws.
std::vector<uint8_t> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One fixture mod, parsed once and then compiled repeatedly. The position of a function in
// context.functions is the key shared by the listing, the live output and the exported C symbols.
struct Mod {
    Context context;
    size_t instructions = 0;
    std::vector<int32_t> section_addresses;
    std::map<std::string, size_t> index_of;  // ELF name -> function index
    explicit Mod(const std::string& dir) {
        live_recompiler_init();
        const auto syms = read(dir + "/mod_syms.bin"), image = read(dir + "/mod_binary.bin");
        if (parse_mod_symbols(syms, image, {}, context) != ModSymbolsError::Good) throw std::runtime_error("bad symbols");
        context.rom = image;
        // The sum of instruction words over all functions, the divisor of the per-instruction
        // counters.
        for (const auto& f : context.functions) instructions += f.words.size();
        // Kept in the order of context.sections, so a position here is a section index. The cast
        // turns an address such as 0x80400000 into a negative int32_t with the same bits.
        for (const auto& s : context.sections) section_addresses.push_back(int32_t(s.ram_addr));
        // The listing has four columns separated by whitespace; vram and size are read only to
        // step over them. Without the listing the map stays empty, and the lookup by name in
        // BM_KernelLiveOverGcc throws.
        std::ifstream listing(dir + "/mod_funcs.txt");
        size_t index;
        std::string vram, size, name;
        while (listing >> index >> vram >> size >> name) index_of[name] = index;
    }
};

// The driver's calls only: what translation costs without code generation.
class NullGenerator final : public Generator {
public:
    // The overrides from here on are empty and the class has no fields, so one instance can serve
    // any number of functions and passes.
    void process_binary_op(const BinaryOp&, const InstructionContext&) const override {}
    void process_unary_op(const UnaryOp&, const InstructionContext&) const override {}
    void process_store_op(const StoreOp&, const InstructionContext&) const override {}
    void emit_function_start(const std::string&, size_t) const override {}
    void emit_function_end() const override {}
    void emit_function_call_lookup(uint32_t) const override {}
    void emit_function_call_by_register(int) const override {}
    void emit_function_call_reference_symbol(const Context&, uint16_t, size_t, uint32_t) const override {}
    void emit_function_call(const Context&, size_t) const override {}
    void emit_named_function_call(const std::string&) const override {}
    void emit_goto(const std::string&) const override {}
    void emit_label(const std::string&) const override {}
    void emit_jtbl_addend_declaration(const JumpTable&, int) const override {}
    void emit_branch_condition(const ConditionalBranchOp&, const InstructionContext&) const override {}
    void emit_branch_close() const override {}
    void emit_switch(const Context&, const JumpTable&, int) const override {}
    void emit_case(int, const std::string&) const override {}
    void emit_switch_error(uint32_t, uint32_t) const override {}
    void emit_switch_close() const override {}
    void emit_return(const Context&, size_t) const override {}
    void emit_check_fr(int) const override {}
    void emit_check_nan(int, bool) const override {}
    void emit_cop0_status_read(int) const override {}
    void emit_cop0_status_write(int) const override {}
    void emit_cop1_cs_read(int) const override {}
    void emit_cop1_cs_write(int) const override {}
    void emit_muldiv(InstrId, int, int) const override {}
    void emit_syscall(uint32_t) const override {}
    void emit_do_break(uint32_t) const override {}
    void emit_pause_self() const override {}
    void emit_trigger_event(uint32_t) const override {}
    void emit_comment(const std::string&) const override {}
};

// Compiles the functions in index order, and finish() then yields the output whose functions[i] is
// looked up by that same index. Callers test good before they use the result.
LiveGeneratorOutput compile_live(Mod& mod) {
    LiveGeneratorInputs inputs;
    // A raw pointer into the Mod's vector: the Mod must outlive the generator, and the vector must
    // not be resized meanwhile.
    inputs.local_section_addresses = mod.section_addresses.data();
    inputs.local_section_count = mod.section_addresses.size();
    LiveGenerator generator(mod.context.functions.size(), inputs);
    for (size_t i = 0; i < mod.context.functions.size(); i++) {
        // A new stream for each function; the text that lands in it is thrown away.
        std::ostringstream scratch;
        recompile_function_live(generator, mod.context, i, scratch, {}, true);
    }
    return generator.finish();
}

// The same loop as compile_live, with a scratch stream per function too, so that this overhead
// weighs on both sides of the ratio. There is no finish step, since nothing was generated.
void front_end_only(Mod& mod) {
    NullGenerator generator;
    for (size_t i = 0; i < mod.context.functions.size(); i++) {
        std::ostringstream scratch;
        recompile_function_custom(generator, mod.context, i, scratch, {}, true);
    }
}

// Compile time per instruction of both fixture mods, and its ratio to the front end's.
void BM_CompilePerInstruction(benchmark::State& state) {
    // Both mods are read and parsed before the loop, so file access stays out of the two measured
    // intervals.
    Mod kernels(TEZO_MOD_KERNELS_DIR), likely(TEZO_MOD_LIKELY_DIR);
    const double instructions = double(kernels.instructions + likely.instructions);
    double live_seconds = 0, front_seconds = 0;
    for (auto _ : state) {
        // t0 to t1 includes building each generator and its finish(). The check of good and the
        // destruction of a and b come after t2, so they count towards neither interval.
        auto t0 = Clock::now();
        auto a = compile_live(kernels);
        auto b = compile_live(likely);
        auto t1 = Clock::now();
        front_end_only(kernels);
        front_end_only(likely);
        auto t2 = Clock::now();
        if (!a.good || !b.good) state.SkipWithError("a fixture did not compile");
        live_seconds += std::chrono::duration<double>(t1 - t0).count();
        front_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // All instructions translated over the run. With 5,000 instructions, 2 iterations and 0.01 s
    // in total, n is 10,000 and the counter shows 1,000 ns.
    const double n = double(state.iterations()) * instructions;
    state.counters["live_ns_per_instruction"] = live_seconds * 1e9 / n;
    state.counters["front_end_ns_per_instruction"] = front_seconds * 1e9 / n;
    state.counters["live_over_front_end"] = live_seconds / front_seconds;
}
BENCHMARK(BM_CompilePerInstruction)->Unit(benchmark::kMillisecond);

// A symbol file of `relocations` relocations: one section of small functions, each a lui/addiu
// pair relocated against the section (two relocations) and a return.
struct RelocatedModule {
    std::vector<uint8_t> symbols, image;
    explicit RelocatedModule(size_t relocations) {
        // Two relocations belong to each function, so the count should be even: 1001 would give
        // 500 functions and 1000 relocations, while the benchmarks divide by the number they asked
        // for.
        const size_t functions = relocations / 2;
        const uint32_t words[4] = {0x3C020000, 0x24420000, 0x03E00008, 0};
        Context c;
        // The reference stays valid because no second section is added. section_functions gets its
        // one entry below to match, so index 0 means this section in both.
        Section& s = c.sections.emplace_back();
        s.ram_addr = 0x80400000;
        s.relocatable = true;
        c.section_functions.emplace_back();
        for (size_t f = 0; f < functions; f++) {
            // Four words make 16 bytes, so function 3 starts at 0x80400030. vram and the offset in
            // the image advance together.
            const uint32_t vram = s.ram_addr + uint32_t(16 * f);
            for (uint32_t w : words)
                for (int shift = 24; shift >= 0; shift -= 8) image.push_back(uint8_t(w >> shift));
            // Taken anew on each pass, because growing the vector may move the earlier functions.
            Function& fn = c.functions.emplace_back();
            fn.vram = vram;
            fn.rom = uint32_t(16 * f);
            // Only zeros are stored here; the encoded instructions go into image, which the parser
            // is given beside the symbols.
            fn.words.assign(4, 0);
            c.section_functions[0].push_back(f);
            // The pair shares the value 16 * f and differs in address: first the lui at vram, then
            // the addiu four bytes on. Appending function by function keeps the section's
            // relocations in ascending address order.
            s.relocs.push_back({vram, uint32_t(16 * f), 0, 0, 5, false});
            s.relocs.push_back({vram + 4, uint32_t(16 * f), 0, 0, 6, false});
        }
        // The size is known only once the loop has filled image, and the serialisation has to come
        // after it to include the finished section.
        s.size = uint32_t(image.size());
        symbols = symbols_to_bin_v1(c);
    }
};

// Reading a symbol file, and translating every function of it, per relocation: both flat from a
// thousand to a million relocations (each function's relocations are found by search, not by a
// pass over the whole section, and the reader does no work per pair of records).
void BM_SymbolFileReadPerRelocation(benchmark::State& state) {
    const size_t relocations = size_t(state.range(0));
    const RelocatedModule module(relocations);
    for (auto _ : state) {
        // Each pass parses into an empty context, so nothing piles up between iterations; building
        // and destroying it is part of the measured time.
        Context context;
        if (parse_mod_symbols(module.symbols, module.image, {}, context) != ModSymbolsError::Good) {
            state.SkipWithError("the symbol file does not read");
            return;
        }
        benchmark::DoNotOptimize(context.functions.data());
    }
    // A rate that is then inverted gives seconds per relocation: 10 iterations of 1,000
    // relocations in 1 ms are 10 million a second, shown as 100 ns.
    state.counters["per_relocation"] = benchmark::Counter(double(state.iterations()) * double(relocations),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SymbolFileReadPerRelocation)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// Here the module is parsed once, and the loop translates the same context again and again with a
// generator that emits nothing, so parsing stays out of the figure.
void BM_TranslationPerRelocation(benchmark::State& state) {
    const size_t relocations = size_t(state.range(0));
    const RelocatedModule module(relocations);
    live_recompiler_init();
    Context context;
    if (parse_mod_symbols(module.symbols, module.image, {}, context) != ModSymbolsError::Good) {
        state.SkipWithError("the symbol file does not read");
        return;
    }
    NullGenerator generator;
    for (auto _ : state) {
        for (size_t i = 0; i < context.functions.size(); i++) {
            std::ostringstream scratch;
            recompile_function_custom(generator, context, i, scratch, {}, true);
        }
    }
    state.counters["per_relocation"] = benchmark::Counter(double(state.iterations()) * double(relocations),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TranslationPerRelocation)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// Offsets 0x80000, 0x90000 and 0xF0000 in the 1 MiB buffer of BM_KernelLiveOverGcc. The stack
// grows down from the last, with 384 KiB between it and the output area.
constexpr uint32_t data_at = 0x80080000u, out_at = 0x80090000u, stack_top = 0x800F0000u;

// The name must appear in the mod's listing. setup runs once before timing and fills guest memory
// and the argument registers.
struct Kernel {
    const char* name;
    void (*setup)(std::vector<uint8_t>& memory, recomp_context& ctx);
};

// Words are stored in host order, so on a little-endian host the guest's byte 0 lies at index 3 of
// its word. put_byte makes up for that with the XOR: address 0x80080001 goes to index 0x80002.
// put_word needs an aligned address to agree with it.
void put_word(std::vector<uint8_t>& m, uint32_t at, uint32_t v) { std::memcpy(&m[at - 0x80000000u], &v, 4); }
void put_byte(std::vector<uint8_t>& m, uint32_t at, uint8_t v) { m[(at - 0x80000000u) ^ 3u] = v; }

// The benchmark's argument is an index into this table, so its DenseRange must match the number of
// entries.
const Kernel kernels[] = {
    {"crc32_test",
     [](std::vector<uint8_t>& m, recomp_context& ctx) {
         // The cast wraps the pattern to a byte: i = 8 gives 255 and i = 9 gives 286, stored as
         // 30.
         for (uint32_t i = 0; i < 4096; i++) put_byte(m, data_at + i, uint8_t(i * 31 + 7));
         ctx.r4 = S32(data_at);
         ctx.r5 = 4096;
         ctx.r6 = S32(out_at);
     }},
    {"calls_fib", [](std::vector<uint8_t>&, recomp_context& ctx) { ctx.r4 = 20; }},
    {"fp_poly",
     [](std::vector<uint8_t>& m, recomp_context& ctx) {
         for (uint32_t i = 0; i < 64; i++) {
             double c = 0.01 * i - 0.3;
             uint64_t bits;
             std::memcpy(&bits, &c, 8);
             // The high half goes to the lower address, the big-endian order the guest expects of
             // a double. The 64 coefficients run from -0.3 to 0.33.
             put_word(m, data_at + 8 * i, uint32_t(bits >> 32));
             put_word(m, data_at + 8 * i + 4, uint32_t(bits));
         }
         const double x = 0.97;
         std::memcpy(&ctx.f12, &x, 8);
         ctx.r6 = S32(data_at);
         ctx.r7 = 64;
     }},
    {"vm_run",
     [](std::vector<uint8_t>& m, recomp_context& ctx) {
         // PUSH 100; loop: DEC; DUP; JNZ loop; HALT
         const uint8_t code[] = {0, 100, 9, 6, 8, uint8_t(-4), 15};
         // The jump operand -4 counts from the byte after it: offset 6 less 4 is offset 2, the
         // DEC. The loop body therefore runs 100 times before HALT.
         for (uint32_t i = 0; i < sizeof code; i++) put_byte(m, data_at + i, code[i]);
         ctx.r4 = S32(data_at);
         ctx.r5 = S32(out_at);
     }},
};

// Stand in for the library's two callbacks. A kernel that reached either would end the process
// instead of giving a misleading time.
void no_switch_error(const char*, uint32_t, uint32_t) { std::abort(); }
recomp_func_t* no_lookup(int32_t) { std::abort(); }

// Run time of one kernel compiled live, over the same function from GCC -O2 C text.
void BM_KernelLiveOverGcc(benchmark::State& state) {
    const Kernel& kernel = kernels[state.range(0)];
    state.SetLabel(kernel.name);
    Mod mod(TEZO_MOD_KERNELS_DIR);
    LiveGeneratorOutput live = compile_live(mod);
    void* library = dlopen(TEZO_MOD_KERNELS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library || !live.good) {
        state.SkipWithError("the fixture library or the live module is missing");
        return;
    }
    *static_cast<int32_t*>(dlsym(library, "section_addresses")) = mod.section_addresses[0];
    *static_cast<decltype(&no_switch_error)*>(dlsym(library, "switch_error")) = &no_switch_error;
    *static_cast<decltype(&no_lookup)*>(dlsym(library, "get_function")) = &no_lookup;
    // One index finds both versions: index 12 would be live.functions[12] and the exported symbol
    // mod_func_12. An unknown name throws.
    const size_t index = mod.index_of.at(kernel.name);
    auto* text = reinterpret_cast<recomp_func_t*>(dlsym(library, ("mod_func_" + std::to_string(index)).c_str()));
    recomp_func_t* native = live.functions[index];
    // Zero-filled, and covers guest addresses 0x80000000 to 0x800FFFFF; the kernels must stay
    // inside that range.
    std::vector<uint8_t> memory(1u << 20);
    recomp_context start;
    recomp_context_init(&start);
    start.r29 = S32(stack_top);
    kernel.setup(memory, start);
    double live_seconds = 0, text_seconds = 0;
    for (auto _ : state) {
        // Both versions start from the same registers, copied before the clock starts. Memory is
        // shared and not restored between calls, so a kernel has to leave its input intact for
        // every call to do equal work.
        recomp_context a = start, b = start;
        auto t0 = Clock::now();
        native(memory.data(), &a);
        auto t1 = Clock::now();
        text(memory.data(), &b);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(a.r2);
        benchmark::DoNotOptimize(b.r2);
        live_seconds += std::chrono::duration<double>(t1 - t0).count();
        text_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["live_us"] = live_seconds * 1e6 / double(state.iterations());
    state.counters["gcc_us"] = text_seconds * 1e6 / double(state.iterations());
    // Above 1 the live code is slower: 3 us beside 2 us gives 1.5.
    state.counters["live_over_gcc"] = live_seconds / text_seconds;
    // Only after the last call through text, which points into the library.
    dlclose(library);
}
BENCHMARK(BM_KernelLiveOverGcc)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
