// One sound input: a textured model with a vertex block, a data pack holding a placed-model list
// and a model list, a two-part sprite with images, a palette and hit boxes, and the choices
// (read from the end) that load and play them.
#include "fuzz_support.h"

namespace {

using tezo::fuzz::Bytes;

void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, uint16_t(v >> 16));
    put16(b, at + 2, uint16_t(v));
}
// A stored container of `data` at `at`.
void stored(Bytes& b, size_t at, const Bytes& data) {
    const Bytes head = {'S', 'P', 'I', 'N'};
    std::copy(head.begin(), head.end(), b.begin() + long(at));
    put32(b, at + 4, uint32_t(data.size()));
    std::copy(data.begin(), data.end(), b.begin() + long(at + 8));
}

constexpr uint32_t kModelVirtual = 0x809F1260;

}  // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    Bytes model(0x3000, 0);
    stored(model, 0, {3, 0, 0, 0, 4, 4, 2, 0x20, 0, 0, 0, 0, 1, 0, 0, 0x12});
    stored(model, 0x1000, Bytes(4 * 4 * 2, 0x42));
    Bytes vertices(30, 0);
    put16(vertices, 10, 100);
    put16(vertices, 22, 100);
    stored(model, 0x2000, vertices);
    put32(model, 0x2800, 2);  // data pack: one placed-model list
    put32(model, 0x2804, kModelVirtual + 0x2A00);
    put16(model, 0x2900, 1);  // model list: model 0
    Bytes placed(16, 0);
    put16(placed, 14, 1);
    stored(model, 0x2A00, placed);

    Bytes sprite(0x4000, 0);
    std::fill(sprite.begin(), sprite.begin() + 0x100, 0xFF);
    put32(sprite, 0, 1);
    put32(sprite, 4, 0);
    sprite[14] = 2;
    sprite[15] = 0;
    put16(sprite, 0x102, 1);
    put32(sprite, 0x200, 0);
    put16(sprite, 0x204, 16);
    sprite[0x200 + 16] = 3;
    put32(sprite, 0x214, 0x40);
    sprite[0x214 + 16] = 2;
    const uint16_t frames[5][3] = {{5, 0x0000, 2}, {6, 0xFFFF, 2}, {0x8000, 0, 0}, {7, 0xFFFF, 4}, {0x8000, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const size_t at = 0x400 + (i < 3 ? 14 * i : 0x40 + 14 * (i - 3));
        put16(sprite, at, frames[i][0]);
        put16(sprite, at + 2, frames[i][1]);
        sprite[at + 4] = uint8_t(frames[i][2]);
    }
    for (uint16_t n = 5; n < 8; ++n) {
        put32(sprite, 0x800 + 8 * n, 0x100u * (n - 5));
        sprite[0x800 + 8 * n + 4] = 8;
        sprite[0x800 + 8 * n + 5] = 8;
        stored(sprite, 0x900 + 0x100u * (n - 5), Bytes(64, uint8_t(n)));
    }
    std::fill(sprite.begin() + 0x2200, sprite.begin() + 0x2400, 0x11);
    sprite[0x3004] = 1;
    sprite[0x3005] = 1;
    for (uint16_t i = 0; i < 8; ++i) put16(sprite, 0x3400 + 2 * i, uint16_t(i * 3 - 4));

    // Choices in the order they are read; the provider reads them from the input's end.
    const Bytes choices = {3, 42, 1, 0x28, 0x00, 0x29, 0x00, 2, 0, 0, 0, 1, 0, 1, 0,
                           0, 0, 1, 3, 2, 1, 0, 0, 3, 1, 6, 0};
    Bytes input = model;
    input.insert(input.end(), sprite.begin(), sprite.end());
    input.insert(input.end(), choices.rbegin(), choices.rend());
    seeds.add("model_and_sprite", input);
}
