// The thread that calls Allegro's background functions (the sound driver's mixer
// among them): a function blocked in a device write must keep no caller of the
// manager waiting, and unregistering a function waits for its call in progress.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>

namespace {

// A background function that blocks until released, as the mixer does in the write
// to a device that takes no more samples.
struct Blocker {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool released = false;
    bool returned = false;
    int calls = 0;
    std::atomic<bool> unregistered{false};
    bool returned_after_unregister = false;
};
Blocker blocker;

void blocking(int) {
    std::unique_lock<std::mutex> l(blocker.m);
    ++blocker.calls;
    blocker.entered = true;
    blocker.cv.notify_all();
    blocker.cv.wait(l, [] { return blocker.released; });
    if (blocker.unregistered) blocker.returned_after_unregister = true;
    blocker.returned = true;
    blocker.cv.notify_all();
}

std::atomic<int> ticks{0};
void ticking(int) { ++ticks; }

void wait_for_ticks(int more) {
    const int until = ticks + more;
    while (ticks < until) usleep(1000);
}

TEST(BackgroundManager, ABlockedFunctionKeepsNoCallerWaiting) {
    bg_manager& manager = _bg_man_pthreads;
    ASSERT_EQ(manager.init(), 0);
    ASSERT_EQ(manager.register_func(blocking), 0);
    {
        std::unique_lock<std::mutex> l(blocker.m);
        blocker.cv.wait(l, [] { return blocker.entered; });
    }
    // The function is blocked inside its call: every operation still returns.
    EXPECT_EQ(manager.register_func(ticking), 0);
    manager.disable_interrupts();
    EXPECT_EQ(manager.interrupts_disabled(), 1);
    manager.enable_interrupts();
    EXPECT_EQ(manager.interrupts_disabled(), 0);

    // Unregistering the blocked function returns only once its call has ended.
    std::thread unregister([&] {
        manager.unregister_func(blocking);
        blocker.unregistered = true;
    });
    usleep(20000);  // room for a faulty unregister to return before the release
    {
        std::lock_guard<std::mutex> l(blocker.m);
        blocker.released = true;
        blocker.cv.notify_all();
    }
    unregister.join();
    {
        std::unique_lock<std::mutex> l(blocker.m);
        blocker.cv.wait(l, [] { return blocker.returned; });
        EXPECT_FALSE(blocker.returned_after_unregister);
    }

    // The other function goes on being called; the unregistered one never again.
    const int calls = blocker.calls;
    wait_for_ticks(3);
    EXPECT_EQ(blocker.calls, calls);
    EXPECT_EQ(calls, 1);

    manager.unregister_func(ticking);
    manager.exit();
}

}  // namespace
