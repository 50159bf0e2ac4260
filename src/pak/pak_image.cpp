/*
 * Stores notes as chains of pages inside one flat byte array, so all state of a pak lives in
 * bytes_ and a plain copy of the object is a full snapshot. allocate claims free pages, links them
 * through the page table and then fills a directory entry; locate and delete_note start from that
 * entry's first page and follow the links through chain. Nothing here locks or touches a file, so
 * callers hold ControllerPaks::Access and commit their changes. check_layout tests the links that
 * chain follows.
 */
#include "tezo/pak/pak_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tezo::pak {

namespace {

uint16_t read_be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t read_be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
void write_be16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void write_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

}  // namespace

// Entries 0 to 6 keep the zero of a system page. Entries 122 to 127 are marked free too, but
// free_pages and allocate stop at page 121, so an empty image offers 115 pages.
void PakImage::format() {
    bytes_.fill(0);
    for (int p = kFirstDataPage; p < kPageCount; ++p) set_page_entry(p, kPageFree);
    mirror_page_table();
}

// Little-endian, unlike the directory fields, and assembled byte by byte so the host's byte order
// does not matter.
uint16_t PakImage::page_entry(int p) const {
    const uint8_t* e = page(kPageTablePage) + 2 * p;
    return uint16_t(e[0] | (e[1] << 8));
}

// Changes page 3 alone: after a batch of changes call mirror_page_table, or page 4 keeps the old
// links.
void PakImage::set_page_entry(int p, uint16_t value) {
    uint8_t* e = page(kPageTablePage) + 2 * p;
    e[0] = uint8_t(value);
    e[1] = uint8_t(value >> 8);
}

void PakImage::mirror_page_table() { std::memcpy(page(kMirrorPage), page(kPageTablePage), kPageSize); }

int PakImage::free_pages() const {
    int n = 0;
    for (int p = kFirstDataPage; p <= kLastDataPage; ++p) n += page_entry(p) == kPageFree;
    return n;
}

// The company code alone marks a note as used. Numbers outside 0..15 answer false, which is what
// lets note, locate and delete_note index the directory after this one test.
bool PakImage::note_used(int note) const {
    if (note < 0 || note >= kNoteCount) return false;
    const uint8_t* e = dir_entry(note);
    return e[0] != 0 || e[1] != 0;
}

int PakImage::used_notes() const {
    int n = 0;
    for (int i = 0; i < kNoteCount; ++i) n += note_used(i);
    return n;
}

std::optional<NoteInfo> PakImage::note(int note) const {
    if (!note_used(note)) return std::nullopt;
    const uint8_t* e = dir_entry(note);
    NoteInfo info;
    info.company = read_be16(e + DirEntryLayout::kCompany);
    info.game = read_be32(e + DirEntryLayout::kGame);
    std::memcpy(info.name.data(), e + DirEntryLayout::kName, kNameSize);
    std::memcpy(info.extension.data(), e + DirEntryLayout::kExtension, kExtensionSize);
    info.pages = e[DirEntryLayout::kPages];
    info.first_page = read_be16(e + DirEntryLayout::kFirstPage);
    return info;
}

// Notes are tried in directory order, so when a null name or extension leaves several candidates,
// the lowest-numbered one wins.
int PakImage::find_file(uint16_t company, uint32_t game, const uint8_t* name,
                        const uint8_t* extension) const {
    for (int i = 0; i < kNoteCount; ++i) {
        if (!note_used(i)) continue;
        const uint8_t* e = dir_entry(i);
        if (read_be16(e + DirEntryLayout::kCompany) != company) continue;
        if (read_be32(e + DirEntryLayout::kGame) != game) continue;
        if (name && std::memcmp(e + DirEntryLayout::kName, name, kNameSize) != 0) continue;
        if (extension && std::memcmp(e + DirEntryLayout::kExtension, extension, kExtensionSize) != 0)
            continue;
        return i;
    }
    return -1;
}

// Returns whatever was gathered up to the stop, so links 7 -> 8 -> 7 give {7, 8}. A caller that
// must know whether the chain ended properly has to look at the last page's entry, as check_layout
// does.
std::vector<int> PakImage::chain(int first_page, int max_pages) const {
    std::vector<int> pages;
    std::array<bool, kPageCount> seen{};
    int p = first_page;
    while (is_data_page(p) && !seen[p] && int(pages.size()) < max_pages) {
        seen[p] = true;
        pages.push_back(p);
        uint16_t next = page_entry(p);
        if (next == kPageLast || next == kPageFree) break;
        p = next;
    }
    return pages;
}

Result PakImage::allocate(uint16_t company, uint32_t game, const uint8_t* name,
                          const uint8_t* extension, int64_t size, int& note_out) {
    // An entry with a zero code reads as unused: such a note would keep its pages for good.
    if (company == 0 || game == 0) {
        std::fprintf(stderr, "[TEZO/PFS] refusing to create a note with a zero company or game code\n");
        return kBadRange;
    }
    // 64-bit arithmetic: a size near the 32-bit limit must not wrap into a small page count.
    const int64_t pages = size > 0 ? (size + kPageSize - 1) / kPageSize : 0;
    // Sizes round up to whole pages: 256 bytes take one page, 257 take two. Every refusal comes
    // before the first write, so a failed call leaves the image as it was.
    if (pages > free_pages()) return kNoRoom;
    if (find_file(company, game, name, extension) >= 0) return kNoteExists;
    int slot = -1;
    for (int i = 0; i < kNoteCount; ++i) {
        const uint8_t* e = dir_entry(i);
        if (e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return kNoRoom;
    // Tested this late, a size of 0 for a note that already exists answers kNoteExists, not
    // kNoRoom. Past this point pages is at least 1 and enough pages are free, so the loop below
    // sets both first and previous.
    if (size <= 0) return kNoRoom;

    int first = -1, previous = -1, taken = 0;
    // Each claimed page is linked from the one before it. With 7, 9 and 10 free and three pages
    // wanted, entry 7 becomes 9, entry 9 becomes 10, and entry 10 gets kPageLast after the loop.
    for (int p = kFirstDataPage; p <= kLastDataPage && taken < pages; ++p) {
        if (page_entry(p) != kPageFree) continue;
        if (previous < 0)
            first = p;
        else
            set_page_entry(previous, uint16_t(p));
        previous = p;
        ++taken;
    }
    set_page_entry(previous, kPageLast);
    mirror_page_table();

    uint8_t* e = dir_entry(slot);
    std::memset(e, 0, kDirEntrySize);
    write_be16(e + DirEntryLayout::kCompany, company);
    write_be32(e + DirEntryLayout::kGame, game);
    if (name)
        std::memcpy(e + DirEntryLayout::kName, name, kNameSize);
    else
        std::memset(e + DirEntryLayout::kName, ' ', kNameSize);
    if (extension)
        std::memcpy(e + DirEntryLayout::kExtension, extension, kExtensionSize);
    else
        std::memset(e + DirEntryLayout::kExtension, ' ', kExtensionSize);
    // At most 115, the number of data pages, so it fits the byte. locate takes a note's capacity
    // from its chain, not from this count.
    e[DirEntryLayout::kPages] = uint8_t(pages);
    write_be16(e + DirEntryLayout::kFirstPage, uint16_t(first));
    e[DirEntryLayout::kMarker] = 0x10;
    uint8_t check = 0;
    // Covers the company code through the first page, so those fields must be final by now; the
    // marker at offset 29 is not included.
    for (int k = 0; k <= 28; ++k) check ^= e[k];
    e[DirEntryLayout::kCheck] = check;
    note_out = slot;
    return kOk;
}

Result PakImage::delete_note(int note) {
    if (!note_used(note)) return kNoNote;
    const uint8_t* e = dir_entry(note);
    // chain hands back a complete list before the first link is overwritten, and the first page is
    // read before the entry is cleared. In any other order the rest of the note's pages could no
    // longer be found.
    for (int p : chain(read_be16(e + DirEntryLayout::kFirstPage), kDataPageCount))
        set_page_entry(p, kPageFree);
    mirror_page_table();
    std::memset(dir_entry(note), 0, kDirEntrySize);
    return kOk;
}

Result PakImage::locate(int note, int64_t offset, int64_t size, std::vector<Segment>& out) const {
    out.clear();
    if (!note_used(note)) return kNoNote;
    if (offset < 0 || size < 0) return kBadRange;
    const std::vector<int> pages = chain(read_be16(dir_entry(note) + DirEntryLayout::kFirstPage),
                                         kDataPageCount);
    const int64_t capacity = int64_t(pages.size()) * kPageSize;
    // Subtracting from capacity cannot overflow, while offset + size could. An offset equal to
    // capacity with size 0 passes and yields no segments.
    if (offset > capacity || size > capacity - offset) return kBadRange;
    int64_t at = offset, left = size;
    // One segment per page touched, as neighbouring pages of a note need not be adjacent in the
    // image. Offset 300 and size 300 give 212 bytes at position 44 of the note's second page, then
    // 88 bytes at the start of its third.
    while (left > 0) {
        const int index = int(at / kPageSize);
        const int within = int(at % kPageSize);
        const int length = int(std::min<int64_t>(kPageSize - within, left));
        out.push_back({pages[index] * kPageSize + within, length});
        at += length;
        left -= length;
    }
    return kOk;
}

std::optional<std::string> PakImage::check_layout() const {
    for (int p = kFirstDataPage; p <= kLastDataPage; ++p) {
        const uint16_t e = page_entry(p);
        if (e != kPageFree && e != kPageLast && !is_data_page(e))
            return "page-table entry " + std::to_string(p) + " holds " + std::to_string(e);
    }
    std::array<bool, kPageCount> owned{};
    for (int i = 0; i < kNoteCount; ++i) {
        if (!note_used(i)) continue;
        const int first = read_be16(dir_entry(i) + DirEntryLayout::kFirstPage);
        if (!is_data_page(first))
            return "note " + std::to_string(i) + " starts at page " + std::to_string(first);
        // A loop, or a link to a free page, stops the walk on a page whose entry is not kPageLast,
        // so the test of the last page catches both.
        const std::vector<int> pages = chain(first, kDataPageCount);
        if (pages.empty() || page_entry(pages.back()) != kPageLast)
            return "the pages of note " + std::to_string(i) + " do not form a chain";
        for (int p : pages) {
            // With a shared page, writing one note would alter the other, and deleting one would
            // free pages the other still uses.
            if (owned[p]) return "page " + std::to_string(p) + " belongs to two notes";
            owned[p] = true;
        }
    }
    return std::nullopt;
}

}  // namespace tezo::pak
