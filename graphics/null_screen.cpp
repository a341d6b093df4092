#include "graphics/null_screen.h"

namespace rt {

namespace {

class NullScreen final : public Screen {
public:
    void set_text_mode() override {}
    bool set_graphics_mode(int, int, int) override { return false; }
    bool has_screen() const override { return false; }
    void line(int, int, int, int, int) override {}
    void rect(int, int, int, int, int) override {}
    void rectfill(int, int, int, int, int) override {}
    void circle(int, int, int, int) override {}
    void floodfill(int, int, int) override {}
    void putpixel(int, int, int) override {}
    int getpixel(int, int) override { return -1; }
    void textout(std::string_view, int, int, int) override {}
    bool draw_picture(const std::string&, int, int, int) override { return true; }
    KeySource* keys() override { return nullptr; }
};

}  // namespace

std::unique_ptr<Screen> make_null_screen() { return std::make_unique<NullScreen>(); }

}  // namespace rt
