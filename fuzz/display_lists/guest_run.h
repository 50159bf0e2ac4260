// A guest-memory image made from fuzz input, with a frame state and interpreter over it.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "prism/interpreter/interpreter.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/rsp.h"
#include "recomp/guest_memory.h"

namespace fuzz_dl {

// Small enough to clear per run, large enough for lists, vertices, matrices and textures.
inline constexpr uint32_t kImageSize = 256 << 10;
// A list the fuzzer makes loop is ended by the interpreter's own bound; this keeps runs short.
inline constexpr uint64_t kMaxCommands = 20000;

// Big-endian words of the input's head.
inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

struct GuestRun {
    std::vector<uint8_t> rdram;
    uint32_t miInterrupt = 0;
    std::unique_ptr<Prism::State> state;
    std::unique_ptr<Prism::Interpreter> interpreter;

    // `image` is guest memory from offset 0 in the console's byte order.
    GuestRun(const uint8_t* image, size_t size) : rdram(kImageSize, 0) {
        recomp::guest::detail::stream_to_guest(rdram.data(), recomp::guest::base_address, image,
                                               std::min<size_t>(size, kImageSize));
        state = std::make_unique<Prism::State>(rdram.data(), kImageSize, &miInterrupt, nullptr);
        interpreter = std::make_unique<Prism::Interpreter>();
        interpreter->setup(state.get());
        state->reset();
        state->budget.maxCommands = kMaxCommands;
    }
};

} // namespace fuzz_dl
