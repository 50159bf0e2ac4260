// Guest address -> host function, the table every indirect call of the game searches.
// Open addressing with linear probing on a power-of-two table kept at most half full. Keys and
// functions live in separate arrays so probing walks a dense array of 32-bit keys (a game's
// worth of functions fits in the first-level cache); a lookup is a multiply, a shift and
// usually one probe, and never allocates. Key 0 (no function lives there) marks a free slot.
#ifndef RECOMP_FUNCTION_MAP_H
#define RECOMP_FUNCTION_MAP_H

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>

#include <recomp.h>

namespace recomp {

class FunctionMap {
public:
    FunctionMap() { rehash(64); }

    recomp_func_t* find(uint32_t key) const {
        if (key == 0) [[unlikely]]
            return zero_func_;
        for (size_t i = slot_of(key);; i = (i + 1) & mask_) {
            const uint32_t k = keys_[i];
            if (k == key) return funcs_[i];
            if (k == 0) return nullptr;
        }
    }

    // Inserts or replaces; a null function erases.
    void set(uint32_t key, recomp_func_t* func) {
        if (func == nullptr) {
            erase(key);
            return;
        }
        if (key == 0) {
            zero_func_ = func;
            return;
        }
        if ((count_ + 1) * 2 > capacity_) rehash(capacity_ * 2);
        for (size_t i = slot_of(key);; i = (i + 1) & mask_) {
            if (keys_[i] == 0) {
                keys_[i] = key;
                funcs_[i] = func;
                ++count_;
                return;
            }
            if (keys_[i] == key) {
                funcs_[i] = func;
                return;
            }
        }
    }

    void erase(uint32_t key) {
        if (key == 0) {
            zero_func_ = nullptr;
            return;
        }
        size_t i = slot_of(key);
        for (;; i = (i + 1) & mask_) {
            if (keys_[i] == 0) return;
            if (keys_[i] == key) break;
        }
        // Backward-shift deletion keeps every probe chain unbroken without tombstones.
        size_t hole = i;
        for (size_t j = (hole + 1) & mask_; keys_[j] != 0; j = (j + 1) & mask_) {
            const size_t home = slot_of(keys_[j]);
            if (((j - home) & mask_) >= ((j - hole) & mask_)) {
                keys_[hole] = keys_[j];
                funcs_[hole] = funcs_[j];
                hole = j;
            }
        }
        keys_[hole] = 0;
        funcs_[hole] = nullptr;
        --count_;
    }

    void clear() {
        std::fill_n(keys_.get(), capacity_, 0u);
        std::fill_n(funcs_.get(), capacity_, nullptr);
        zero_func_ = nullptr;
        count_ = 0;
    }

    size_t size() const { return count_ + (zero_func_ != nullptr ? 1 : 0); }

private:
    size_t slot_of(uint32_t key) const { return static_cast<size_t>((key * 0x9E3779B1u) >> shift_); }

    void rehash(size_t capacity) {
        std::unique_ptr<uint32_t[]> old_keys = std::move(keys_);
        std::unique_ptr<recomp_func_t*[]> old_funcs = std::move(funcs_);
        const size_t old_capacity = capacity_;
        keys_ = std::make_unique<uint32_t[]>(capacity);
        funcs_ = std::make_unique<recomp_func_t*[]>(capacity);
        capacity_ = capacity;
        mask_ = capacity - 1;
        shift_ = 32 - static_cast<unsigned>(__builtin_ctzll(capacity));
        count_ = 0;
        for (size_t i = 0; i < old_capacity; ++i)
            if (old_keys[i] != 0) set(old_keys[i], old_funcs[i]);
    }

    std::unique_ptr<uint32_t[]> keys_;
    std::unique_ptr<recomp_func_t*[]> funcs_;
    recomp_func_t* zero_func_ = nullptr;
    size_t capacity_ = 0;
    size_t mask_ = 0;
    unsigned shift_ = 0;
    size_t count_ = 0;
};

}  // namespace recomp

#endif
