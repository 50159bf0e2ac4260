// The Controller Pak write path as the game meets it: one osPfsReadWriteFile write of a save
// (the image is updated and the whole file rewritten through the backup scheme, flushed to
// disk) on the calling game thread. The frame budget it must stay well inside is 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "guest_fixture.h"
#include "tezo/pak/controller_paks.h"
#include "tezo/pak/pak_replacements.h"

namespace {

namespace g = recomp::guest;

constexpr uint32_t kRecord = 0x80100000, kName = 0x80100100, kExt = 0x80100120, kNote = 0x80100130,
                   kBuffer = 0x80200000;

void BM_PakWrite(benchmark::State& state) {
    const int32_t size = int32_t(state.range(0));
    tezo::test::TempDir dir;
    tezo::pak::ControllerPaks::instance().reset();
    tezo::pak::ControllerPaks::instance().use_folder(dir.path);
    tezo::test::GuestMemory mem;
    g::copy_to_guest(mem.rdram, kName, "FALVANE DATA    ", 16);
    g::copy_to_guest(mem.rdram, kExt, "A   ", 4);
    auto init = tezo::test::make_call(mem.rdram, {0, kRecord, 0});
    osPfsInit_recomp(mem.rdram, &init);
    auto alloc = tezo::test::make_call(mem.rdram, {kRecord, 0x3431, 0x4E545A4A, kName, kExt, uint32_t(size), kNote});
    osPfsAllocateFile_recomp(mem.rdram, &alloc);
    if (alloc.r2 != 0) state.SkipWithError("allocation failed");
    for (int32_t i = 0; i < size; ++i) g::store_u8(mem.rdram, kBuffer + uint32_t(i), uint8_t(i));
    for (auto _ : state) {
        auto call = tezo::test::make_call(mem.rdram, {kRecord, g::load_u32(mem.rdram, kNote), 1, 0, uint32_t(size), kBuffer});
        osPfsReadWriteFile_recomp(mem.rdram, &call);
        if (call.r2 != 0) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    tezo::pak::ControllerPaks::instance().reset();
}

}  // namespace

BENCHMARK(BM_PakWrite)->Arg(256)->Arg(4096)->Arg(28 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();
