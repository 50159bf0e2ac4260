// Any file as a zip pack: the index is walked once per name, every member loads or is refused,
// and a loaded member fills exactly its size.
#include "zip_pack_fuzz.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::unique_ptr<Prism::FileSystem> pack = tezo::fuzz::open_zip_pack(data, size, "");
    if (!pack) return 0;
    std::set<std::string> names;
    for (Prism::FileSystemIterator it = pack->begin(), end = pack->end(); it != end; ++it) {
        if (!names.insert(*it).second || !pack->exists(*it)) std::abort();
        tezo::fuzz::load_member(*pack, *it);
    }
    return 0;
}
