#include "tests/support/fake_platform.h"

namespace testkit {

void FakeConsole::write_text(std::string_view text) {
    output.append(text);
    for (char ch : text) {
        switch (ch) {
            case 7: break;
            case 8:
                if (column > 1) --column;
                else if (row > 1) column = 80, --row;
                break;
            case 10: ++row; break;
            case 13: column = 1; break;
            default: ++column; break;
        }
        if (column > 80) column = 1, ++row;
        if (row > 25) row = 25;
    }
}

void FakeConsole::release_timed_keys() {
    for (auto it = timed_keys.begin(); it != timed_keys.end();) {
        if (clock_.now >= it->first) {
            keys.push_back(it->second);
            it = timed_keys.erase(it);
        } else {
            ++it;
        }
    }
}

bool FakeConsole::key_waiting() {
    release_timed_keys();
    return !keys.empty();
}

int FakeConsole::read_key() {
    while (!key_waiting()) {
        if (timed_keys.empty()) return -1;
        clock_.now = timed_keys.front().first;
    }
    int k = keys.front();
    keys.pop_front();
    return k;
}

bool FakeConsole::wait_for_key(double seconds) {
    if (key_waiting()) return true;
    // Jump to the earliest scripted key within the wait, else to the wait's end.
    double until = clock_.now + (seconds > 0 ? seconds : 0);
    for (auto& [at, key] : timed_keys)
        if (at < until) until = at;
    clock_.now = until;
    return key_waiting();
}

int FakeConsole::read_input_char() {
    if (input.empty()) return -1;
    unsigned char c = static_cast<unsigned char>(input.front());
    input.erase(0, 1);
    return c;
}

}  // namespace testkit
