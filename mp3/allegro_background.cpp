// Allegro's background manager: the thread that calls the library's background
// functions (the X11 event handler, the ALSA driver's mixer) every 10 ms.
//
// The library's own thread wakes every millisecond to look at the clock and calls the
// functions on every tenth wake-up: a thousand wake-ups a second for a hundred calls,
// which is most of what a program playing sound costs while it waits. This one keeps
// the 10 ms period and sleeps until the next call is due. The library reaches
// _bg_man_pthreads through its GOT, so this definition replaces its own.
//
// Among those functions, the X11 driver's input handler makes a round trip to the X
// server on every call, window or none. Through the library's input hook it runs
// only while a graphics driver is installed; before that there is no window and no
// input to handle.

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>

// The X11 driver's input hook: when set, the driver calls it, under its display lock,
// in place of its own input handling.
extern "C" void (*_xwin_input_handler)(void);

namespace {

void x_input_while_shown() {
    if (gfx_driver) _xwin_private_handle_input();
}

constexpr long kPeriodNs = 10 * 1000 * 1000;
constexpr int kMaxFunctions = 16;

// Recursive, so that a background function may itself disable interrupts.
pthread_mutex_t lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
pthread_cond_t enabled = PTHREAD_COND_INITIALIZER;  // signalled when interrupts come back on
pthread_cond_t wake = PTHREAD_COND_INITIALIZER;     // signalled to end the thread early
pthread_t thread;
bool running = false;
bool quit = false;
int disabled = 0;
bg_func functions[kMaxFunctions];

void add_period(timespec& t) {
    t.tv_nsec += kPeriodNs;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}

void* background_thread(void*) {
    timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    pthread_mutex_lock(&lock);
    while (!quit) {
        add_period(due);
        while (!quit && pthread_cond_timedwait(&wake, &lock, &due) == 0) {
        }
        // After a stall (a function blocked, the machine busy) the calls go on a
        // period apart from now rather than in a burst to catch up.
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec late = due;
        add_period(late);
        if (now.tv_sec > late.tv_sec || (now.tv_sec == late.tv_sec && now.tv_nsec > late.tv_nsec)) due = now;
        while (!quit && disabled > 0) pthread_cond_wait(&enabled, &lock);
        if (quit) break;
        // The functions run with the lock held, so that disabling interrupts waits
        // for a call in progress to end, as the library expects.
        for (bg_func f : functions)
            if (f) f(1);
    }
    pthread_mutex_unlock(&lock);
    return nullptr;
}

int background_init() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_destroy(&wake);
    pthread_cond_init(&wake, &attr);
    pthread_condattr_destroy(&attr);
    for (bg_func& f : functions) f = nullptr;
    _xwin_input_handler = x_input_while_shown;
    quit = false;
    disabled = 0;
    // The thread takes no signals: they go to the program's own thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    running = pthread_create(&thread, nullptr, background_thread, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return running ? 0 : -1;
}

void background_exit() {
    if (!running) return;
    pthread_mutex_lock(&lock);
    quit = true;
    pthread_cond_broadcast(&wake);
    pthread_cond_broadcast(&enabled);
    pthread_mutex_unlock(&lock);
    pthread_join(thread, nullptr);
    running = false;
}

int background_register(bg_func f) {
    pthread_mutex_lock(&lock);
    int result = -1;
    for (bg_func& slot : functions) {
        if (!slot) {
            slot = f;
            result = 0;
            break;
        }
    }
    pthread_mutex_unlock(&lock);
    return result;
}

int background_unregister(bg_func f) {
    pthread_mutex_lock(&lock);
    for (bg_func& slot : functions)
        if (slot == f) slot = nullptr;
    pthread_mutex_unlock(&lock);
    return 0;
}

void background_enable() {
    pthread_mutex_lock(&lock);
    if (disabled > 0 && --disabled == 0) pthread_cond_broadcast(&enabled);
    pthread_mutex_unlock(&lock);
}

void background_disable() {
    pthread_mutex_lock(&lock);
    ++disabled;
    pthread_mutex_unlock(&lock);
}

int background_disabled() {
    pthread_mutex_lock(&lock);
    int d = disabled;
    pthread_mutex_unlock(&lock);
    return d;
}

}  // namespace

struct bg_manager _bg_man_pthreads = {
    1,  // multi-threaded
    background_init,
    background_exit,
    background_register,
    background_unregister,
    background_enable,
    background_disable,
    background_disabled,
};
