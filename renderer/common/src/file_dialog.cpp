#include "prism/common/file_dialog.h"

namespace Prism {

namespace {

template <typename F> std::filesystem::path runDialog(F &&open) {
    FileDialog::isOpen.exchange(true);
    std::string text;
    std::filesystem::path result;
    if (open(text) == filedialog::Result::Okay) result = std::filesystem::path(text);
    FileDialog::isOpen.store(false);
    return result;
}

} // namespace

void FileDialog::initialize() { (void)filedialog::init(); }
void FileDialog::finish() { filedialog::quit(); }

std::filesystem::path FileDialog::getDirectoryPath() {
    return runDialog([](std::string &text) { return filedialog::pickFolder(text); });
}

std::filesystem::path FileDialog::getOpenFilename(const std::vector<FileFilter> &filters) {
    const std::vector<filedialog::Filter> items = convertFilters(filters);
    return runDialog([&](std::string &text) { return filedialog::openDialog(items.data(), items.size(), text); });
}

std::filesystem::path FileDialog::getSaveFilename(const std::vector<FileFilter> &filters) {
    const std::vector<filedialog::Filter> items = convertFilters(filters);
    return runDialog([&](std::string &text) { return filedialog::saveDialog(items.data(), items.size(), text); });
}

std::vector<filedialog::Filter> convertFilters(const std::vector<FileFilter> &filters) {
    std::vector<filedialog::Filter> items;
    items.reserve(filters.size());
    for (const FileFilter &f : filters) items.push_back({f.description.c_str(), f.extensions.c_str()});
    return items;
}

} // namespace Prism
