// The graphics screen behind SCREEN, the drawing statements, POINT, PICTURE and the
// graphics forms of PRINT and CLS. Colours are pixel values passed unchanged.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/platform.h"

namespace rt {

class Screen {
public:
    virtual ~Screen() = default;

    // Back to the text console: the window closes and the terminal is as the console left it.
    virtual void set_text_mode() = 0;
    // A graphics mode of the given depth and size; false when no screen could be set up
    // (then there is no screen bitmap until the next successful mode).
    virtual bool set_graphics_mode(int depth, int width, int height) = 0;
    // True while a screen bitmap exists.
    virtual bool has_screen() const = 0;

    virtual void line(int x1, int y1, int x2, int y2, int colour) = 0;
    virtual void rect(int x1, int y1, int x2, int y2, int colour) = 0;
    virtual void rectfill(int x1, int y1, int x2, int y2, int colour) = 0;
    virtual void circle(int x, int y, int radius, int colour) = 0;
    virtual void floodfill(int x, int y, int colour) = 0;
    virtual void putpixel(int x, int y, int colour) = 0;
    // The pixel value, or -1 outside the screen or without one.
    virtual int getpixel(int x, int y) = 0;
    // Text in the built-in 8x8 font, top-left at (x, y), opaque on colour 0.
    virtual void textout(std::string_view text, int x, int y, int colour) = 0;
    // Loads a JPEG picture and blits it at (x, y); false when it cannot be loaded.
    virtual bool draw_picture(const std::string& path, int x, int y, int scale) = 0;

    // Keys typed into the window while it is open (nullptr without a window).
    virtual KeySource* keys() = 0;
};

}  // namespace rt
