#include <limits>
#include <string>

#include "fuzz_support.h"
#include "game/loops/map_navigation.h"
#include "game/testing/area_world.h"

// Seeds for the area target: a directory of areas (1, 1) to (2, 2), the window sets, and the
// operations over them. One seed enters sound sets; one steps the map; the others carry image
// sets the layer-set loader must refuse (a strip map past its data, data ending in the first
// layer's header or in a later layer, an image that is no container, a sub-area list without
// its end record, a window image that is no container) and enter each of them.

namespace {

using game::testing::AreaWorld;
using tezo::fuzz::Bytes;

// An input as FuzzedDataProvider takes it apart: ConsumeBytes reads from the front, the integral
// reads from the back. Bytes are appended to the front part; choices are recorded in the order
// the target makes them and go to the back reversed, so the target reads them in that order.
class Input {
public:
    void bytes(const Bytes& b) { front_.insert(front_.end(), b.begin(), b.end()); }

    // The value ConsumeIntegralInRange<T>(min, max) is to return: the bytes the range needs,
    // the first one read the most significant.
    template <typename T>
    void in_range(T min, T max, T value) {
        const uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
        const uint64_t v = static_cast<uint64_t>(value) - static_cast<uint64_t>(min);
        size_t n = 0;
        while (n < sizeof(T) && (range >> (8 * n)) > 0) ++n;
        for (size_t i = n; i-- > 0;) back_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    template <typename T>
    void integral(T value) {
        in_range<T>(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value);
    }
    void boolean(bool value) { integral<uint8_t>(value ? 1 : 0); }

    Bytes joined() const {
        Bytes out = front_;
        out.insert(out.end(), back_.rbegin(), back_.rend());
        return out;
    }

private:
    Bytes front_, back_;
};

// The target's segments: directory words, area segment (ROM 0x1000), window segment (ROM 0x8000).
constexpr size_t kDataBytes = 0x800, kAreaBytes = 0x6000, kWindowBytes = 0x2000;
constexpr size_t kAreaAt = kDataBytes, kWindowAt = kDataBytes + kAreaBytes;
// Where the world puts images and polygon sets inside each segment.
constexpr uint32_t kAreaExtra = 0x4000, kWindowExtra = 0x1000;

// The target takes only the directory's first 0x800 bytes from the input: the set-up streams,
// which the world puts further on, move to just after the directory, and its records follow them.
constexpr uint32_t kStreamsAt = 0x100;
constexpr uint32_t kStreamShift = AreaWorld::kStreams - (AreaWorld::kDirectory + kStreamsAt);

Bytes segments(const AreaWorld& w) {
    Bytes input(kDataBytes + kAreaBytes + kWindowBytes, 0);
    for (auto block : w.ram()) {
        if (block.addr == AreaWorld::kDirectory) {
            // Count, then 16-byte records (id1, id2, stream, 0).
            for (size_t r = 4; r + 16 <= block.bytes.size(); r += 16) {
                uint32_t stream = 0;
                for (size_t k = 0; k < 4; ++k) stream = stream << 8 | block.bytes[r + 8 + k];
                stream -= kStreamShift;
                for (size_t k = 0; k < 4; ++k) block.bytes[r + 8 + k] = static_cast<uint8_t>(stream >> (24 - 8 * k));
            }
        } else {
            block.addr -= kStreamShift;
        }
        for (size_t i = 0; i < block.bytes.size(); ++i) {
            const size_t at = block.addr - AreaWorld::kDirectory + i;
            if (at < kDataBytes) input[at] = block.bytes[i];
        }
    }
    for (const auto& block : w.rom()) {
        for (size_t i = 0; i < block.bytes.size(); ++i) {
            const uint32_t rom = block.addr + static_cast<uint32_t>(i);
            if (rom >= AreaWorld::kAreaRom && rom < AreaWorld::kAreaRom + kAreaBytes) input[kAreaAt + rom - AreaWorld::kAreaRom] = block.bytes[i];
            if (rom >= AreaWorld::kWindowRom && rom < AreaWorld::kWindowRom + kWindowBytes) {
                input[kWindowAt + rom - AreaWorld::kWindowRom] = block.bytes[i];
            }
        }
    }
    return input;
}

// A world of areas (1, 1) to (2, 2), each with its own image set from `set_of`, and the window sets.
template <typename SetOf>
AreaWorld four_areas(SetOf set_of) {
    AreaWorld w(kAreaExtra, kWindowExtra);
    for (int16_t a = 1; a <= 2; ++a) {
        for (int16_t b = 1; b <= 2; ++b) {
            w.image_set(a, b, set_of(a, b));
            w.area(static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                   AreaWorld::stream({.view_mode = static_cast<uint16_t>(b - 1), .images = {{static_cast<uint16_t>(a), static_cast<uint16_t>(b)}},
                                      .settings = {{0, 5, 0, 1}, {1, 0, 1, 0}}, .processes = {40}, .scene = b == 2 ? 0xFFFF : -1}));
        }
    }
    w.window_sets();
    return w;
}

// The choices made before the operations: event numbers, transition flags, the first area.
void start(Input& in, int16_t a, int16_t b) {
    in.in_range<int16_t>(-2, 3, 0);
    in.in_range<int16_t>(-2, 3, 0);
    in.integral<uint8_t>(0);
    in.in_range<int16_t>(0, 3, a);  // the target's arguments are evaluated left to right (clang)
    in.in_range<int16_t>(0, 3, b);
}

// The target's operation choices used by name: enter an area, one map operation.
enum Op { kEnterArea = 7, kMap = 8 };

void operation(Input& in, uint32_t a, uint32_t b, int op) {
    in.in_range<uint32_t>(0, 3, a);
    in.in_range<uint32_t>(0, 3, b);
    in.in_range<int>(0, 8, op);
}

AreaWorld::Set sound_set(int16_t a, int16_t b) {
    AreaWorld::Set set;
    set.layers = static_cast<uint16_t>(a + b - 1);
    set.points = {AreaWorld::Point{{1, 2, 3, 4, 0x4000, 5, 6, 0}}, AreaWorld::Point{{0, 8, 0, 12, 0x0300, 0, 0, 0}}};
    return set;
}

// Map 1's nodes (0 and 1 side by side, then the end) and texts as the map operation reads them.
void map_operation(Input& in, int32_t current, int32_t next, uint16_t pressed, int stick_x, int choice) {
    using namespace game;
    Bytes nodes(3 * MapNode::kSize, 0xFF);
    auto put32 = [&](uint32_t at, int32_t v) {
        for (uint32_t k = 0; k < 4; ++k) nodes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * k));
    };
    for (uint32_t n = 0; n < 2; ++n) {
        put32(n * MapNode::kSize + MapNode::palette.offset, 0);
        put32(n * MapNode::kSize + MapNode::neighbour(n == 0 ? kMapRight : kMapLeft).offset, n == 0 ? 1 : 0);
    }
    put32(2 * MapNode::kSize + MapNode::event_flag.offset, kMapNodeEnd);
    in.in_range<size_t>(0, 6 * MapNode::kSize, nodes.size());
    in.bytes(nodes);
    in.boolean(false);  // the table ends by its own end node
    // The text offsets, then the texts 0x40 after them.
    Bytes texts(0x50, 0);
    for (uint32_t n = 0; n < 3; ++n) texts[4 * n + 3] = static_cast<uint8_t>(8 * n);
    const std::string names = "WESTGATEEASTGATE";
    std::copy(names.begin(), names.end(), texts.begin() + 0x40);
    in.in_range<size_t>(0, 0x80, texts.size());
    in.bytes(texts);
    in.in_range<int32_t>(-2, 8, current);
    in.in_range<int32_t>(-2, 8, next);
    in.integral<uint32_t>(0);
    in.in_range<int>(-1, 31, 4);
    in.in_range<int16_t>(-2, 8, 0);
    in.in_range<int>(-80, 80, stick_x);
    in.in_range<int>(-80, 80, 0);
    in.integral<uint16_t>(pressed);
    in.in_range<int32_t>(-1, 3, 0);
    in.in_range<int32_t>(-1, 3, 0);
    in.in_range<int>(0, 5, choice);
}

}  // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    const Bytes sound = segments(four_areas(sound_set));
    {
        // Every area entered, its views swapped and released, through all the area operations.
        Input in;
        in.bytes(sound);
        start(in, 1, 1);
        for (int i = 0; i < 16; ++i) operation(in, static_cast<uint32_t>(1 + i % 2), static_cast<uint32_t>(1 + i / 2 % 2), i % 9 == 8 ? kEnterArea : i % 9);
        seeds.add("four_areas", in.joined());
    }
    {
        // On map 1: arrive, step right with the stick, press A, and the other map steps.
        Input in;
        in.bytes(sound);
        start(in, 1, 1);
        const struct {
            int32_t current, next;
            uint16_t pressed;
            int stick_x, choice;
        } steps[] = {{-1, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 70, 1}, {0, 1, 0, 0, 2}, {1, 1, 0x8000, 0, 1},
                     {1, 1, 0, 0, 3},  {0, 0, 0, 0, 4}, {1, 1, 0, 0, 5}};
        for (const auto& s : steps) {
            operation(in, 1, 1, kMap);
            map_operation(in, s.current, s.next, s.pressed, s.stick_x, s.choice);
        }
        seeds.add("map_steps", in.joined());
    }

    // Image sets the loader refuses, one an area: (1, 1) a strip map past its data, (1, 2) data
    // ending inside the first layer's header, (2, 1) data ending inside the second layer, (2, 2)
    // an image that is no container.
    AreaWorld refused = four_areas([](int16_t a, int16_t b) {
        AreaWorld::Set set;
        const int which = 2 * (a - 1) + (b - 1);
        if (which == 0) set.map_w = 4, set.map_h = 4, set.size_units = 8;
        if (which == 1) set.size_units = 3;
        if (which == 2) set.layers = 2, set.size_units = 1 + 5 + 1 + 1;
        if (which == 3) set.image = Bytes(576, 0xEE);
        return set;
    });
    refused.pack = [](const Bytes& data) {
        if (!data.empty() && data[0] == 0xEE) return Bytes(data.size() + 8, 0xEE);
        return AreaWorld::stored(data);
    };
    const Bytes refusals = segments(refused);
    {
        Input in;
        in.bytes(refusals);
        start(in, 1, 1);
        for (uint32_t a = 1; a <= 2; ++a) {
            for (uint32_t b = 1; b <= 2; ++b) operation(in, a, b, kEnterArea);
        }
        seeds.add("refused_sets", in.joined());
    }
    {
        // The sound world whose polygon sets have lost their end records (the loader stops at its
        // bound).
        Bytes broken = sound;
        for (size_t at = kAreaAt + kAreaExtra; at + 4 <= kAreaAt + kAreaBytes; at += 16) {
            if (broken[at] == 0x80 && broken[at + 1] == 0 && broken[at + 2] == 0x80 && broken[at + 3] == 0) {
                std::fill(broken.begin() + static_cast<long>(at), broken.begin() + static_cast<long>(at + 4), 0);
            }
        }
        Input in;
        in.bytes(broken);
        start(in, 1, 1);
        operation(in, 2, 2, kEnterArea);
        seeds.add("unended_sub_areas", in.joined());
    }
    {
        // The sound world whose first window image is no container: entry loads the area's
        // view, then the window sets.
        Bytes broken = sound;
        broken[kWindowAt + kWindowExtra] = 'X';
        Input in;
        in.bytes(broken);
        start(in, 1, 1);
        operation(in, 2, 1, kEnterArea);
        seeds.add("refused_window", in.joined());
    }
}
