#include "runtime/app/lazy_devices.h"

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace rt {

namespace {

// The folder of the running executable, from the kernel's link to it.
std::string executable_folder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || std::size_t(n) >= path.size()) return {};
    path.resize(std::size_t(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

class LazyScreen final : public Screen {
public:
    explicit LazyScreen(DeviceLoader& loader) : loader_(loader) {}

    void set_text_mode() override {
        if (real_) real_->set_text_mode();
    }
    bool set_graphics_mode(int depth, int width, int height) override {
        if (!tried_) {
            tried_ = true;
            if (const DevicePlugin* p = loader_.plugin()) real_ = p->make_screen();
        }
        return real_ && real_->set_graphics_mode(depth, width, height);
    }
    bool has_screen() const override { return real_ && real_->has_screen(); }

    void line(int x1, int y1, int x2, int y2, int colour) override {
        if (real_) real_->line(x1, y1, x2, y2, colour);
    }
    void rect(int x1, int y1, int x2, int y2, int colour) override {
        if (real_) real_->rect(x1, y1, x2, y2, colour);
    }
    void rectfill(int x1, int y1, int x2, int y2, int colour) override {
        if (real_) real_->rectfill(x1, y1, x2, y2, colour);
    }
    void circle(int x, int y, int radius, int colour) override {
        if (real_) real_->circle(x, y, radius, colour);
    }
    void floodfill(int x, int y, int colour) override {
        if (real_) real_->floodfill(x, y, colour);
    }
    void putpixel(int x, int y, int colour) override {
        if (real_) real_->putpixel(x, y, colour);
    }
    int getpixel(int x, int y) override { return real_ ? real_->getpixel(x, y) : -1; }
    void textout(std::string_view text, int x, int y, int colour) override {
        if (real_) real_->textout(text, x, y, colour);
    }
    // Without a screen bitmap PICTURE draws nothing and succeeds, as on any screen.
    bool draw_picture(const std::string& path, int x, int y, int scale) override {
        return real_ ? real_->draw_picture(path, x, y, scale) : true;
    }
    KeySource* keys() override { return real_ ? real_->keys() : nullptr; }

private:
    DeviceLoader& loader_;
    bool tried_ = false;
    std::unique_ptr<Screen> real_;
};

class LazyAudio final : public AudioDevice {
public:
    explicit LazyAudio(DeviceLoader& loader) : loader_(loader) {}

    void install_sound() override {
        if (!tried_) {
            tried_ = true;
            if (const DevicePlugin* p = loader_.plugin()) real_ = p->make_audio();
        }
        if (real_) real_->install_sound();
    }
    AudioStream* play_audio_stream(int length, int bits, bool stereo, int freq, int vol, int pan) override {
        return real_ ? real_->play_audio_stream(length, bits, stereo, freq, vol, pan) : nullptr;
    }
    void* get_audio_stream_buffer(AudioStream* stream) override {
        return real_ ? real_->get_audio_stream_buffer(stream) : nullptr;
    }
    void free_audio_stream_buffer(AudioStream* stream) override {
        if (real_) real_->free_audio_stream_buffer(stream);
    }
    void stop_audio_stream(AudioStream* stream) override {
        if (real_) real_->stop_audio_stream(stream);
    }
    void yield() override {
        if (real_) {
            real_->yield();
            return;
        }
        const timespec ms{0, 1000000L};
        nanosleep(&ms, nullptr);
    }

private:
    DeviceLoader& loader_;
    bool tried_ = false;
    std::unique_ptr<AudioDevice> real_;
};

}  // namespace

std::vector<std::string> device_plugin_paths() {
    const std::string file = std::string("/") + kDevicePluginFile;
    if (const char* dir = std::getenv("TLRUN_DEVICE_DIR"); dir && *dir) return {dir + file};
    std::vector<std::string> paths;
    if (std::string exe = executable_folder(); !exe.empty())
        paths.push_back(exe + "/../" TLRUN_INSTALL_LIBDIR "/tolrun" + file);
    paths.push_back(TLRUN_INSTALL_FULL_LIBDIR "/tolrun" + file);
    // A package installs under its own prefix, which need not be the build's.
    if (std::string(TLRUN_PACKAGE_LIBDIR) != TLRUN_INSTALL_FULL_LIBDIR) paths.push_back(TLRUN_PACKAGE_LIBDIR "/tolrun" + file);
    paths.push_back(TLRUN_BUILD_PLUGIN_DIR + file);
    return paths;
}

const DevicePlugin* DeviceLoader::plugin() {
    if (tried_) return plugin_;
    tried_ = true;
    std::string reason;
    void* handle = nullptr;
    const std::vector<std::string> paths = device_plugin_paths();
    for (const std::string& path : paths) {
        if (access(path.c_str(), F_OK) != 0) continue;
        // Global: Allegro's own driver modules take its symbols from the global scope.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            const char* error = dlerror();
            reason = error ? error : path + ": cannot be loaded";
        }
        break;
    }
    if (handle) {
        using Entry = const DevicePlugin* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(handle, kDevicePluginEntry));
        const DevicePlugin* table = entry ? entry() : nullptr;
        if (table && table->version == kDevicePluginVersion)
            plugin_ = table;
        else if (!entry)
            reason = dlerror();
        else
            reason = "the plugin is of another build of the runtime";
    } else if (reason.empty()) {
        reason = std::string(kDevicePluginFile) + " is in none of";
        for (const std::string& path : paths) reason += " " + path.substr(0, path.rfind('/') + 1);
    }
    if (!plugin_) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: graphics and sound are not available: %s\n", program_name_.c_str(), reason.c_str());
        std::fflush(stderr);
    }
    return plugin_;
}

bool DeviceLoader::stop(double seconds) { return plugin_ ? plugin_->stop(seconds) : true; }

std::unique_ptr<Screen> make_lazy_screen(DeviceLoader& loader) { return std::make_unique<LazyScreen>(loader); }
std::unique_ptr<AudioDevice> make_lazy_audio(DeviceLoader& loader) { return std::make_unique<LazyAudio>(loader); }

}  // namespace rt
