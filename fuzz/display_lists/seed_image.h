// Seed inputs: a head of big-endian words, then guest memory in the console's byte order.
#pragma once

#include "fuzz_support.h"
#include "scene_builder.h"

namespace fuzz_dl {

inline void put_be32(tezo::fuzz::Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The test image keeps words in host order; the input holds them as the console does.
inline void append_console_order(tezo::fuzz::Bytes& out, const Prism::test::GuestImage& image, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) out.push_back(image.host[i ^ 3]);
}

} // namespace fuzz_dl
