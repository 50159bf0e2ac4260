// Builds BPS patches for tests: header, actions and the footer with the three CRC-32 values.
#ifndef TEZO_TEST_BPS_WRITER_H
#define TEZO_TEST_BPS_WRITER_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <recomp/patcher.h>

namespace tezo_test {

// Calls append to one byte buffer in patch order: the constructor writes the header, the action
// methods follow, and finish() returns a copy with the footer. The methods return the writer, so
// calls can be chained. Nothing checks that the actions add up to the target size, which lets a
// test build a malformed patch.
class BpsWriter {
public:
    enum Kind : uint64_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

    BpsWriter(uint64_t source_size, uint64_t target_size, std::string_view metadata = {}) {
        bytes_ = {'B', 'P', 'S', '1'};
        number(source_size);
        number(target_size);
        number(metadata.size());
        bytes_.insert(bytes_.end(), metadata.begin(), metadata.end());
    }

    // Writes seven bits at a time, lowest first, and marks the last byte with 0x80. The decrement
    // after each continued byte gives every value a single encoding: 127 becomes FF, and 128
    // becomes 00 80.
    static void append_number(std::vector<uint8_t>& out, uint64_t value) {
        while (true) {
            const uint8_t low = value & 0x7F;
            value >>= 7;
            if (value == 0) {
                out.push_back(low | 0x80);
                return;
            }
            out.push_back(low);
            --value;
        }
    }

    BpsWriter& number(uint64_t value) {
        append_number(bytes_, value);
        return *this;
    }
    BpsWriter& signed_number(int64_t value) {
        // The sign goes in the lowest bit, so -3 is written as 7 and 3 as 6. Adding 1 before
        // negating keeps the lowest int64_t from overflowing.
        const uint64_t magnitude = value < 0 ? uint64_t(-(value + 1)) + 1 : uint64_t(value);
        return number(magnitude << 1 | (value < 0 ? 1 : 0));
    }
    // The length must be at least 1, since 0 would wrap round. A source_read of 5 gives 4 << 2 | 0
    // = 16, stored as the byte 90.
    BpsWriter& action(Kind kind, uint64_t length) { return number((length - 1) << 2 | kind); }
    BpsWriter& source_read(uint64_t length) { return action(SourceRead, length); }
    BpsWriter& target_read(std::span<const uint8_t> data) {
        action(TargetRead, data.size());
        return raw(data);
    }
    BpsWriter& source_copy(uint64_t length, int64_t delta) { return action(SourceCopy, length).signed_number(delta); }
    BpsWriter& target_copy(uint64_t length, int64_t delta) { return action(TargetCopy, length).signed_number(delta); }
    BpsWriter& raw(std::span<const uint8_t> data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }

    // The patch with its footer: CRCs of `source`, `target` and the patch itself.
    std::vector<uint8_t> finish(std::span<const uint8_t> source, std::span<const uint8_t> target) const {
        std::vector<uint8_t> out = bytes_;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
        };
        u32(recomp::patcher::calculate_crc32(source));
        u32(recomp::patcher::calculate_crc32(target));
        // Must come last, because this CRC also covers the two just appended.
        u32(recomp::patcher::calculate_crc32(out));
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace tezo_test

#endif
