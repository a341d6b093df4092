#include "console/file_system.h"

#include <cstdint>
#include <cstdio>

namespace rt {

namespace {

class RealFileSystem : public FileSystem {
public:
    std::FILE* open(const std::string& path, const char* mode) override { return std::fopen(path.c_str(), mode); }
    // unlink ignores the file's own permission bits, so a read-only file goes too;
    // remove() falls back to rmdir, which takes only an empty directory.
    void remove(const std::string& path) override { std::remove(path.c_str()); }
};

class SandboxFileSystem : public FileSystem {
public:
    explicit SandboxFileSystem(std::string directory) : directory_(std::move(directory)) {}
    std::FILE* open(const std::string& path, const char* mode) override {
        return std::fopen(mapped(path).c_str(), mode);
    }
    void remove(const std::string& path) override { std::remove(mapped(path).c_str()); }

private:
    std::string mapped(const std::string& path) const {
        std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
        for (unsigned char c : path) h = (h ^ c) * 1099511628211ULL;
        char name[24];
        std::snprintf(name, sizeof name, "/f%016llx", static_cast<unsigned long long>(h));
        return directory_ + name;
    }

    std::string directory_;
};

}  // namespace

std::unique_ptr<FileSystem> make_real_file_system() { return std::make_unique<RealFileSystem>(); }

std::unique_ptr<FileSystem> make_sandbox_file_system(const std::string& directory) {
    return std::make_unique<SandboxFileSystem>(directory);
}

}  // namespace rt
