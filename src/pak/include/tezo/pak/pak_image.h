// One Controller Pak image: 32 KiB, 128 pages of 256 bytes, in the runtime's own compact layout.
//
//   page 3      page table (128 little-endian u16 entries: 1 free, 3 last page of a note,
//               7..121 next page of the note, 0 system page)
//   page 4      mirror of the page table
//   pages 5-6   directory: 16 entries of 32 bytes (big-endian fields)
//   pages 7-121 data pages
//
// Every walk of a page chain is bounded to the data pages and to their number, so a damaged
// image can never send a transfer outside the image or into a loop.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tezo::pak {

inline constexpr int kPageSize = 256;
inline constexpr int kPageCount = 128;
inline constexpr int kImageSize = kPageSize * kPageCount;
inline constexpr int kPageTablePage = 3;
inline constexpr int kMirrorPage = 4;
inline constexpr int kDirectoryPage = 5;
inline constexpr int kFirstDataPage = 7;
inline constexpr int kLastDataPage = 121;
inline constexpr int kDataPageCount = kLastDataPage - kFirstDataPage + 1;  // 115
inline constexpr int kNoteCount = 16;
inline constexpr int kDirEntrySize = 32;
inline constexpr int kNameSize = 16;
inline constexpr int kExtensionSize = 4;

// Page-table entry values.
inline constexpr uint16_t kPageFree = 1;
inline constexpr uint16_t kPageLast = 3;

// Results answered to the game in v0.
enum Result : int32_t {
    kOk = 0,
    kNoChannel = 1,    // channel above 3
    kNoNote = 2,       // note number out of range, empty note, no match; bad raw page
    kWriteFailed = 3,  // the image file could not be written; the image is left unchanged
    kNoteExists = 4,   // a note with the same codes, name and extension exists
    kBadRange = 5,     // transfer outside the note, negative offset or size; raw write breaking the tables;
                       // a zero company or game code (such a note would read as unused)
    kNoRoom = 8,       // not enough free pages, no free directory entry, size of 0 or less
};

// Directory entry fields (offsets within the 32-byte entry).
struct DirEntryLayout {
    static constexpr int kCompany = 0;     // u16 BE, 0 = empty
    static constexpr int kGame = 2;        // u32 BE
    static constexpr int kName = 6;        // 16 bytes
    static constexpr int kExtension = 22;  // 4 bytes
    static constexpr int kPages = 26;      // u8
    static constexpr int kFirstPage = 27;  // u16 BE
    static constexpr int kMarker = 29;     // always 0x10
    static constexpr int kCheck = 30;      // XOR of bytes 0..28
    static constexpr int kZero = 31;
};

struct NoteInfo {
    uint16_t company = 0;
    uint32_t game = 0;
    std::array<uint8_t, kNameSize> name{};
    std::array<uint8_t, kExtensionSize> extension{};
    int pages = 0;
    int first_page = 0;
};

// A stretch of image bytes that a note transfer touches, in transfer order.
struct Segment {
    int image_offset;
    int length;
};

class PakImage {
public:
    PakImage() { format(); }

    // A freshly formatted image: zeros, page-table entries 7..127 free, mirror, empty directory.
    void format();

    std::array<uint8_t, kImageSize>& bytes() { return bytes_; }
    const std::array<uint8_t, kImageSize>& bytes() const { return bytes_; }
    uint8_t* page(int p) { return bytes_.data() + p * kPageSize; }
    const uint8_t* page(int p) const { return bytes_.data() + p * kPageSize; }

    uint16_t page_entry(int p) const;
    void set_page_entry(int p, uint16_t value);
    void mirror_page_table();

    int free_pages() const;
    int used_notes() const;
    bool note_used(int note) const;
    std::optional<NoteInfo> note(int note) const;

    // First used note with these codes and, when given, this name and extension; -1 when none.
    int find_file(uint16_t company, uint32_t game, const uint8_t* name, const uint8_t* extension) const;

    // Creates a note of `size` bytes. Name and extension may be null (spaces). Company code 0 (the
    // mark of an empty entry) is refused with kBadRange.
    Result allocate(uint16_t company, uint32_t game, const uint8_t* name, const uint8_t* extension,
                    int64_t size, int& note_out);

    // Frees the note's pages and clears its directory entry.
    Result delete_note(int note);

    // The image stretches of bytes [offset, offset + size) of a note. Rejects a note that is not
    // in use (kNoNote) and a range that is negative or reaches past the note's pages (kBadRange).
    Result locate(int note, int64_t offset, int64_t size, std::vector<Segment>& out) const;

    // Why the image cannot be trusted, or nothing when its page table and directory are sound.
    std::optional<std::string> check_layout() const;

private:
    uint8_t* dir_entry(int note) { return page(kDirectoryPage) + note * kDirEntrySize; }
    const uint8_t* dir_entry(int note) const { return page(kDirectoryPage) + note * kDirEntrySize; }
    // The note's data pages in chain order; empty when the chain leaves the data pages or loops.
    std::vector<int> chain(int first_page, int max_pages) const;

    std::array<uint8_t, kImageSize> bytes_{};
};

inline bool is_data_page(int p) { return p >= kFirstDataPage && p <= kLastDataPage; }

}  // namespace tezo::pak
