/*
 * Converts version text such as "1.2.3-rc1" to numbers and back. Parsing fills a local Version and
 * assigns it only on success, so rejected text leaves the caller's value as it was.
 */
#include <recomp/game.h>

#include <charconv>

namespace recomp {
namespace {

// An unsigned 16-bit decimal number: digits only, at least one.
bool parse_part(const char* first, const char* last, const char*& end, int32_t& out) {
    uint16_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // An empty range already fails through ec, before *first is read; 65536 fails as out of range.
    if (ec != std::errc{} || ptr == first || *first == '-' || *first == '+') return false;
    end = ptr;
    out = value;
    return true;
}

}  // namespace

bool Version::from_string(const std::string& text, Version& out) {
    const size_t dot1 = text.find('.');
    if (dot1 == std::string::npos || dot1 + 1 >= text.size()) return false;
    const size_t dot2 = text.find('.', dot1 + 1);
    if (dot2 == std::string::npos) return false;
    const char* begin = text.data();
    const char* last = begin + text.size();
    Version v;
    const char* end = nullptr;
    if (!parse_part(begin, begin + dot1, end, v.major) || end != begin + dot1) return false;
    if (!parse_part(begin + dot1 + 1, begin + dot2, end, v.minor) || end != begin + dot2) return false;
    if (!parse_part(begin + dot2 + 1, last, end, v.patch)) return false;
    if (end != last) {
        // The separator stays in the suffix, so to_string can simply append it; "1.2.3rc" is
        // refused.
        if (*end != '+' && *end != '-') return false;
        v.suffix.assign(end, last);
    }
    out = std::move(v);
    return true;
}

std::string Version::to_string() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + suffix;
}

}  // namespace recomp
