#pragma once

#include <cstdint>

namespace Prism {

// A screen rectangle in quarter pixels (the RDP's 10.2 format). The null rectangle has extreme
// corners, so merging into it yields the merged rectangle.
struct FixedRect {
    int32_t ulx = INT32_MAX;
    int32_t uly = INT32_MAX;
    int32_t lrx = INT32_MIN;
    int32_t lry = INT32_MIN;

    constexpr FixedRect() = default;
    constexpr FixedRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) : ulx(ulx), uly(uly), lrx(lrx), lry(lry) {}

    constexpr void reset() { *this = FixedRect(); }
    constexpr bool isEmpty() const { return ulx > lrx || ulx == lrx || uly >= lry; }
    constexpr bool isNull() const { return ulx > lrx || uly > lry; }
    constexpr void merge(const FixedRect &o) {
        ulx = ulx < o.ulx ? ulx : o.ulx;
        uly = uly < o.uly ? uly : o.uly;
        lrx = lrx > o.lrx ? lrx : o.lrx;
        lry = lry > o.lry ? lry : o.lry;
    }
    FixedRect scaled(float sx, float sy) const;
    constexpr FixedRect intersection(const FixedRect &o) const {
        if (isNull() || o.isNull()) {
            return FixedRect();
        }
        return FixedRect(ulx > o.ulx ? ulx : o.ulx, uly > o.uly ? uly : o.uly, lrx < o.lrx ? lrx : o.lrx,
                         lry < o.lry ? lry : o.lry);
    }
    constexpr bool contains(int32_t x, int32_t y) const {
        return !isNull() && ulx <= x && x <= lrx && uly <= y && y <= lry;
    }
    constexpr bool fullyInside(const FixedRect &r) const {
        return r.ulx >= ulx && r.uly >= uly && r.lrx <= lrx && r.lry <= lry;
    }
    // Whole pixels; the shifts are arithmetic, and the sums are taken in 64 bits so the null
    // rectangle's extremes do not overflow.
    constexpr int32_t left(bool roundUp) const { return int32_t((int64_t(ulx) + (roundUp ? 3 : 0)) >> 2); }
    constexpr int32_t top(bool roundUp) const { return int32_t((int64_t(uly) + (roundUp ? 3 : 0)) >> 2); }
    constexpr int32_t right(bool roundUp) const { return int32_t((int64_t(lrx) + (roundUp ? 3 : 0)) >> 2); }
    constexpr int32_t bottom(bool roundUp) const { return int32_t((int64_t(lry) + (roundUp ? 3 : 0)) >> 2); }
    constexpr int32_t width(bool roundLeft, bool roundRight) const { return right(roundRight) - left(roundLeft); }
    constexpr int32_t height(bool roundTop, bool roundBottom) const { return bottom(roundBottom) - top(roundTop); }
    constexpr bool operator==(const FixedRect &) const = default;
};

// Converts a float coordinate to a 32-bit integer by truncation, saturating at the type's range.
// Non-finite values have no integer form: the caller gets false and must skip the value.
inline bool truncateToInt32(float value, int32_t &out) {
    // One comparison for the usual value; NaN fails it too.
    if (__builtin_expect(__builtin_fabsf(value) < 2147483648.0f, 1)) {
        out = int32_t(value);
        return true;
    }
    if (!__builtin_isfinite(value)) {
        return false;
    }
    out = value > 0.0f ? INT32_MAX : INT32_MIN;
    return true;
}

// truncateToInt32 of the value and of its ceiling at once.
inline bool truncateAndCeilToInt32(float value, int32_t &down, int32_t &up) {
    if (__builtin_expect(__builtin_fabsf(value) < 2147483648.0f, 1)) {
        down = int32_t(value);
        // Exact: a value of 2^23 or more is whole, so converting `down` back loses nothing.
        up = down + (float(down) < value ? 1 : 0);
        return true;
    }
    if (!__builtin_isfinite(value)) {
        return false;
    }
    down = up = value > 0.0f ? INT32_MAX : INT32_MIN;
    return true;
}

} // namespace Prism
