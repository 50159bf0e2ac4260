// Guest address -> host function, the table every indirect call of the game searches.
// Open addressing with linear probing on a power-of-two table kept at most half full, so a
// lookup is a multiply, a shift and usually one probe, and never allocates.
#ifndef RECOMP_FUNCTION_MAP_H
#define RECOMP_FUNCTION_MAP_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <recomp.h>

namespace recomp {

class FunctionMap {
public:
    FunctionMap() { rehash(64); }

    recomp_func_t* find(uint32_t key) const {
        for (size_t i = slot_of(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.func == nullptr) return nullptr;
            if (s.key == key) return s.func;
        }
    }

    // Inserts or replaces; a null function erases.
    void set(uint32_t key, recomp_func_t* func) {
        if (func == nullptr) {
            erase(key);
            return;
        }
        if ((count_ + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
        for (size_t i = slot_of(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.func == nullptr) {
                s = {key, func};
                ++count_;
                return;
            }
            if (s.key == key) {
                s.func = func;
                return;
            }
        }
    }

    void erase(uint32_t key) {
        size_t i = slot_of(key);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].func == nullptr) return;
            if (slots_[i].key == key) break;
        }
        // Backward-shift deletion keeps every probe chain unbroken without tombstones.
        size_t hole = i;
        for (size_t j = (hole + 1) & mask_; slots_[j].func != nullptr; j = (j + 1) & mask_) {
            const size_t home = slot_of(slots_[j].key);
            const bool movable = ((j - home) & mask_) >= ((j - hole) & mask_);
            if (movable) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = {};
        --count_;
    }

    void clear() {
        slots_.assign(slots_.size(), Slot{});
        count_ = 0;
    }

    size_t size() const { return count_; }

private:
    struct Slot {
        uint32_t key = 0;
        recomp_func_t* func = nullptr;
    };

    size_t slot_of(uint32_t key) const {
        return static_cast<size_t>((key * 0x9E3779B1u) >> shift_) & mask_;
    }

    void rehash(size_t capacity) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        shift_ = 32 - static_cast<unsigned>(__builtin_ctzll(capacity));
        count_ = 0;
        for (const Slot& s : old)
            if (s.func != nullptr) set(s.key, s.func);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    unsigned shift_ = 0;
    size_t count_ = 0;
};

}  // namespace recomp

#endif
