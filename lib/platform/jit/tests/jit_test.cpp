#include <jit/jit.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <asmjit/x86.h>
#include <jit/code.h>
#include "tezo_test/process_maps.h"

namespace {

struct Seen {
    void* a;
    void* b;
    uint64_t value;
};
Seen seen;

void record(void* a, void* b, uint64_t value) { seen = {a, b, value}; }

TEST(JitBoundCall, PassesTheCallersArgumentsAndTheBoundValue) {
    for (uint64_t value : {uint64_t{0}, uint64_t{7}, ~uint64_t{0}, uint64_t{0x1234'5678'9ABC'DEF0}}) {
        jit::BoundCall call(reinterpret_cast<const void*>(&record), value);
        ASSERT_NE(call.entry(), nullptr);
        auto fn = reinterpret_cast<void (*)(void*, void*)>(const_cast<void*>(call.entry()));
        int a = 0, b = 0;
        fn(&a, &b);
        EXPECT_EQ(seen.a, &a);
        EXPECT_EQ(seen.b, &b);
        EXPECT_EQ(seen.value, value);
    }
}

TEST(JitCode, NoMemoryIsWritableAndExecutableOnceCodeIsMade) {
    jit::BoundCall call(reinterpret_cast<const void*>(&record), 1);
    ASSERT_NE(call.entry(), nullptr);
    asmjit::CodeHolder holder;
    holder.init(jit::host_environment());
    asmjit::x86::Assembler a(&holder);
    a.mov(asmjit::x86::eax, 42);
    a.ret();
    std::string error;
    auto code = jit::Code::make(holder, error);
    ASSERT_NE(code, nullptr) << error;
    EXPECT_EQ(reinterpret_cast<int (*)()>(code->base())(), 42);
    EXPECT_EQ(tezo_test::writable_and_executable_mappings(), "");
}

}  // namespace
