#include "graphics/allegro_screen.h"

#include <signal.h>
#include <unistd.h>

#include <deque>

#include "graphics/bitmap_screen.h"

namespace rt {

int window_key_code(int scancode, int character) {
    // Keys that give a PC scan code whatever character Allegro attaches to them.
    switch (scancode) {
        case KEY_F11: return 256 + 133;
        case KEY_F12: return 256 + 134;
        case KEY_HOME: return 256 + 71;
        case KEY_UP: return 256 + 72;
        case KEY_PGUP: return 256 + 73;
        case KEY_LEFT: return 256 + 75;
        case KEY_RIGHT: return 256 + 77;
        case KEY_END: return 256 + 79;
        case KEY_DOWN: return 256 + 80;
        case KEY_PGDN: return 256 + 81;
        case KEY_INSERT: return 256 + 82;
        case KEY_DEL: return 256 + 83;
        default: break;
    }
    if (scancode >= KEY_F1 && scancode <= KEY_F10) return 256 + 59 + (scancode - KEY_F1);
    if (character > 0) return character;
    // The keypad without Num Lock: the keys it stands for.
    switch (scancode) {
        case KEY_7_PAD: return 256 + 71;
        case KEY_8_PAD: return 256 + 72;
        case KEY_9_PAD: return 256 + 73;
        case KEY_4_PAD: return 256 + 75;
        case KEY_6_PAD: return 256 + 77;
        case KEY_1_PAD: return 256 + 79;
        case KEY_2_PAD: return 256 + 80;
        case KEY_3_PAD: return 256 + 81;
        case KEY_0_PAD: return 256 + 82;
        case KEY_DEL_PAD: return 256 + 83;
        default: return -1;
    }
}

namespace {

// Allegro's keyboard buffer as key codes; characters beyond ASCII arrive as their
// UTF-8 bytes, one code each, as they would from the terminal.
class WindowKeys final : public KeySource {
public:
    bool key_waiting() override {
        while (pending_.empty() && keypressed()) {
            int scancode = 0;
            int character = ureadkey(&scancode);
            const int code = window_key_code(scancode, character);
            if (code < 0) continue;
            // A code that is not the character itself is a scan-code key (256 and up).
            if (code != character || code < 0x80) {
                pending_.push_back(code);
            } else if (code < 0x800) {
                pending_.push_back(0xC0 | (code >> 6));
                pending_.push_back(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                pending_.push_back(0xE0 | (code >> 12));
                pending_.push_back(0x80 | ((code >> 6) & 0x3F));
                pending_.push_back(0x80 | (code & 0x3F));
            } else if (code < 0x110000) {
                pending_.push_back(0xF0 | (code >> 18));
                pending_.push_back(0x80 | ((code >> 12) & 0x3F));
                pending_.push_back(0x80 | ((code >> 6) & 0x3F));
                pending_.push_back(0x80 | (code & 0x3F));
            }
        }
        return !pending_.empty();
    }

    int read_key() override {
        if (!key_waiting()) return -1;
        int code = pending_.front();
        pending_.pop_front();
        return code;
    }

    void discard() {
        pending_.clear();
        clear_keybuf();
    }

private:
    std::deque<int> pending_;
};

// Closing the window ends the program as an interrupt from the terminal would.
void close_button_pressed() { kill(getpid(), SIGINT); }

class AllegroScreen final : public BitmapScreen {
public:
    ~AllegroScreen() override { set_text_mode(); }

    void set_text_mode() override {
        if (open_) {
            keys_.discard();
            set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
        }
        open_ = false;
    }

    bool set_graphics_mode(int depth, int width, int height) override {
        open_ = false;
        if (!start_allegro()) return false;
        set_color_depth(depth);
        if (set_gfx_mode(GFX_AUTODETECT, width, height, 0, 0) != 0 || !screen) return false;
        open_ = true;
        if (!keyboard_ready_) {
            keyboard_ready_ = install_keyboard() == 0;
            // Ctrl+Alt+End would otherwise end the process behind the runtime's back.
            three_finger_flag = FALSE;
        }
        set_close_button_callback(close_button_pressed);
        keys_.discard();
        return true;
    }

    KeySource* keys() override { return open_ && keyboard_ready_ ? &keys_ : nullptr; }

protected:
    BITMAP* target() const override { return open_ ? screen : nullptr; }

private:
    bool open_ = false;
    bool keyboard_ready_ = false;
    WindowKeys keys_;
};

}  // namespace

std::unique_ptr<Screen> make_allegro_screen() { return std::make_unique<AllegroScreen>(); }

}  // namespace rt
