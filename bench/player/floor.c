/* floor MP3FILE: the least a player over Allegro's audio streams does, as a measure of
   the memory any such player needs. It starts Allegro as tlrun does (the X11 system
   driver when there is a display, otherwise a headless unix driver that loads the
   sound modules and starts the background manager), sizes the ALSA buffer and installs
   sound the same way, creates two mono streams of 18,432 samples panned hard left and
   right, and feeds them the file's samples decoded by libmpg123 until the file ends.
   FLOOR_SILENCE=1 feeds silence of the same length in place of decoded samples. */
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <mpg123.h>

#define HALF 18432 /* samples per channel in one stream half, as the player's */
#define SYSTEM_HEADLESS AL_ID('F', 'L', 'H', 'D')

static _DRIVER_INFO no_drivers[] = {{0, NULL, 0}};
static _DRIVER_INFO* headless_digi_drivers(void) { return _unix_digi_driver_list; }
static _DRIVER_INFO* headless_no_drivers(void) { return no_drivers; }

static void headless_exit(void) {
    if (_unix_bg_man) {
        _unix_bg_man->exit();
        _unix_bg_man = NULL;
    }
    _unix_unload_modules();
    _unix_driver_lists_shutdown();
}

static int headless_init(void) {
    _unix_read_os_type();
    _unix_driver_lists_init();
    _unix_load_modules(SYSTEM_HEADLESS);
    _unix_bg_man = &_bg_man_pthreads;
    if (_unix_bg_man->init() != 0) {
        _unix_bg_man = NULL;
        headless_exit();
        return -1;
    }
    return 0;
}

static SYSTEM_DRIVER system_headless = {
    SYSTEM_HEADLESS, "", "", "Headless", headless_init, headless_exit,
    _unix_get_executable_name, _unix_find_resource,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL,
    _unix_yield_timeslice,
    _unix_create_mutex, _unix_destroy_mutex, _unix_lock_mutex, _unix_unlock_mutex,
    headless_no_drivers, headless_digi_drivers, headless_no_drivers, headless_no_drivers,
    headless_no_drivers, headless_no_drivers, NULL,
};

/* The library reaches the list through its GOT, so this definition wins. */
_DRIVER_INFO _system_driver_list[] = {
    {SYSTEM_XWINDOWS, &system_xwin, TRUE},
    {SYSTEM_HEADLESS, &system_headless, TRUE},
    {SYSTEM_NONE, &system_none, FALSE},
    {0, NULL, 0},
};

static void ignore_alsa_error(const char* f, int l, const char* fn, int e, const char* fmt, ...) {
    (void)f, (void)l, (void)fn, (void)e, (void)fmt;
}

static void quiet_alsa(void) {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    int (*set)(void (*)(const char*, int, const char*, int, const char*, ...));
    *(void**)&set = dlsym(lib, "snd_lib_error_set_handler");
    if (set) set(ignore_alsa_error);
}

static void pause_ms(void) {
    struct timespec ts = {0, 1000000};
    nanosleep(&ts, NULL);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: floor MP3FILE\n");
        return 1;
    }
    const int silence = getenv("FLOOR_SILENCE") && atoi(getenv("FLOOR_SILENCE")) != 0;

    if (mpg123_init() != MPG123_OK) return 1;
    mpg123_handle* mh = mpg123_new(NULL, NULL);
    long rate;
    int channels, encoding;
    if (!mh || mpg123_format_none(mh) != MPG123_OK) return 1;
    const long* rates;
    size_t nrates;
    mpg123_rates(&rates, &nrates);
    for (size_t i = 0; i < nrates; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh, argv[1]) != MPG123_OK || mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], mpg123_strerror(mh));
        return 1;
    }

    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) return 1;
    quiet_alsa();
    static const char config[] = "[sound]\nalsa_fragsize = 4096\nalsa_numfrags = 2\n";
    override_config_data(config, (int)sizeof config - 1);
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL) != 0 || !digi_driver || digi_driver->id == DIGI_NONE) {
        fprintf(stderr, "Unable to open audio device\n");
        return 1;
    }
    AUDIOSTREAM* left = play_audio_stream(HALF, 16, FALSE, (int)rate, 255, 0);
    AUDIOSTREAM* right = play_audio_stream(HALF, 16, FALSE, (int)rate, 255, 255);
    if (!left || !right) return 1;

    /* One half's worth of interleaved decoder output, split into the two streams. */
    static int16_t pcm[HALF * 2];
    const size_t want = (size_t)HALF * (size_t)channels * sizeof(int16_t);
    int ended = 0;
    while (!ended) {
        size_t got = 0;
        int err = MPG123_OK;
        while (got < want && err == MPG123_OK) {
            size_t n = 0;
            err = mpg123_read(mh, (unsigned char*)pcm + got, want - got, &n);
            got += n;
        }
        if (err != MPG123_OK) ended = 1;
        if (got == 0) break;
        memset((unsigned char*)pcm + got, 0, want - got);
        uint16_t* l;
        uint16_t* r;
        while (!(l = get_audio_stream_buffer(left))) pause_ms();
        while (!(r = get_audio_stream_buffer(right))) pause_ms();
        for (size_t i = 0; i < HALF; ++i) {
            int16_t a = silence ? 0 : pcm[i * (size_t)channels];
            int16_t b = silence ? 0 : pcm[i * (size_t)channels + (size_t)(channels - 1)];
            l[i] = (uint16_t)(a ^ 0x8000);
            r[i] = (uint16_t)(b ^ 0x8000);
        }
        free_audio_stream_buffer(left);
        free_audio_stream_buffer(right);
    }
    /* The last half plays out while the next is asked for. */
    while (!get_audio_stream_buffer(left)) pause_ms();
    stop_audio_stream(left);
    stop_audio_stream(right);
    mpg123_close(mh);
    mpg123_delete(mh);
    allegro_exit();
    return 0;
}
