// A pack file system whose loads can be held at a gate and are recorded in order, for tests of
// the stream threads.
#pragma once

#include "prism/texture_cache/file_system.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Prism {

struct GatedFileSystem : FileSystem {
    std::unique_ptr<FileSystem> inner;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Shared: a test may read it after the cache that owns the file system is gone.
    std::shared_ptr<std::vector<std::string>> loads = std::make_shared<std::vector<std::string>>();
    mutable bool open;
    mutable int waiting = 0;

    explicit GatedFileSystem(std::unique_ptr<FileSystem> inner_, bool open_ = true) : inner(std::move(inner_)), open(open_) {}
    FileSystemIterator begin() const override { return inner->begin(); }
    FileSystemIterator end() const override { return inner->end(); }
    uint64_t getSize(const std::string &name) const override { return inner->getSize(name); }
    bool exists(const std::string &name) const override { return inner->exists(name); }
    std::string makeCanonical(const std::string &name) const override { return inner->makeCanonical(name); }
    bool load(const std::string &name, uint8_t *destination, uint64_t size) const override {
        {
            std::unique_lock lock(mutex);
            loads->push_back(name);
            waiting++;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
            waiting--;
        }
        return inner->load(name, destination, size);
    }
    using FileSystem::load;
    void close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waiting > 0; });
    }
    std::vector<std::string> recorded() {
        std::lock_guard lock(mutex);
        return *loads;
    }
};

} // namespace Prism
