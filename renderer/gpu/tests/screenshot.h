// A screenshot of the whole X screen (Xvfb in tests) through ImageMagick's `import`, for tests
// that check what reached a window.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace prism_test {

struct Screenshot {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::array<uint8_t, 3> at(uint32_t x, uint32_t y) const {
        const uint8_t *p = &rgb[(size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// The whole X screen as binary PPM through ImageMagick's `import`.
inline bool takeScreenshot(Screenshot &shot) {
    FILE *pipe = popen("import -silent -window root -depth 8 ppm:- 2>/dev/null", "r");
    if (pipe == nullptr) return false;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) data.insert(data.end(), chunk, chunk + n);
    pclose(pipe);
    // Header: "P6", width, height, maxval, each separated by whitespace (comments start with '#').
    size_t pos = 0;
    auto token = [&]() -> std::string {
        std::string t;
        while (pos < data.size()) {
            if (data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n') pos++;
            } else if (isspace(data[pos])) {
                if (!t.empty()) break;
                pos++;
            } else {
                t.push_back(char(data[pos++]));
            }
        }
        return t;
    };
    if (token() != "P6") return false;
    shot.width = uint32_t(atoi(token().c_str()));
    shot.height = uint32_t(atoi(token().c_str()));
    if (token() != "255") return false;
    pos++; // the single whitespace after maxval
    const size_t bytes = size_t(shot.width) * shot.height * 3;
    if (data.size() < pos + bytes) return false;
    shot.rgb.assign(data.begin() + long(pos), data.begin() + long(pos + bytes));
    return true;
}

} // namespace prism_test
