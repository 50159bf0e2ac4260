// Audio command lists through the microcode, in all three builds on the same input: the results
// and every byte of data memory and guest RAM must agree.
//   input: blob address (u24 BE) and blob length (u16 BE), the blob (written to guest RAM there,
//          for the commands to load), then the command list (8 bytes a command).
#include <cstdio>
#include <cstring>

#include "audio_test_kit.h"
#include "fuzz_support.h"

using namespace rsp;
using namespace rsp::test;

namespace {

constexpr AudioPath kPaths[] = {AudioPath::Scalar, AudioPath::Baseline, AudioPath::Auto};
constexpr const char* kNames[] = {"scalar", "baseline", "auto"};
constexpr size_t kMaxCommands = 256;

void report(const char* what, size_t at, const uint8_t* a, const uint8_t* b, int build) {
    std::fprintf(stderr, "%s differs at 0x%zX: scalar %02X, %s %02X\n", what, at, a[at], kNames[build], b[at]);
    std::abort();
}

void compare(const char* what, const uint8_t* a, const uint8_t* b, size_t size, int build) {
    if (std::memcmp(a, b, size) == 0) return;
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i]) report(what, i, a, b, build);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    // The runners live for the whole run; each input starts them from zeroed memory.
    static TaskRunner* runners = new TaskRunner[3];
    const uint32_t blob_address = uint32_t(data[0]) << 16 | data[1] << 8 | data[2];
    const size_t blob_length = std::min<size_t>(size_t(data[3]) << 8 | data[4], size - 5);
    const std::vector<uint8_t> blob(data + 5, data + 5 + blob_length);
    std::vector<AudioCommand> list;
    for (size_t at = 5 + blob_length; at + 8 <= size && list.size() < kMaxCommands; at += 8) {
        const uint8_t* p = data + at;
        list.push_back({uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3],
                        uint32_t(p[4]) << 24 | p[5] << 16 | p[6] << 8 | p[7]});
    }

    int32_t results[3];
    for (int b = 0; b < 3; ++b) {
        TaskRunner& r = runners[b];
        std::memset(r.ram.data(), 0, 17u << 20);
        std::memset(r.dmem.data(), 0, 0x1000);
        r.ram.write_bytes(blob_address, blob);
        results[b] = r.run(list, kPaths[b]);
    }
    for (int b = 1; b < 3; ++b) {
        if (results[b] != results[0]) {
            std::fprintf(stderr, "result %d (scalar) vs %d (%s)\n", results[0], results[b], kNames[b]);
            std::abort();
        }
        compare("data memory", runners[0].dmem.data(), runners[b].dmem.data(), 0x1000, b);
        compare("guest RAM", runners[0].ram.data(), runners[b].ram.data(), 17u << 20, b);
    }
    return 0;
}
