// The sound device behind the audio output: a digital sound driver and mono audio
// streams of two halves, with the semantics of Allegro 4's audio streams. The real
// device is Allegro's (mp3/allegro_audio.h); tests and the fuzzer use their own.
#pragma once

namespace rt {

// A playing stream; opaque, owned by the device that created it.
class AudioStream;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Installs the digital sound driver (autodetected, no music driver). Its result
    // is not reported; once tried, further calls change nothing.
    virtual void install_sound() = 0;
    // A stream of `length` samples per half that starts playing at once from two
    // halves of silence; nullptr when it cannot be created (no usable driver).
    virtual AudioStream* play_audio_stream(int length, int bits, bool stereo, int freq,
                                           int vol, int pan) = 0;
    // The half to fill next, once the voice has moved on to the other half;
    // nullptr before that.
    virtual void* get_audio_stream_buffer(AudioStream* stream) = 0;
    // Hands the half obtained by get_audio_stream_buffer back to the voice.
    virtual void free_audio_stream_buffer(AudioStream* stream) = 0;
    // Stops the voice and releases the stream.
    virtual void stop_audio_stream(AudioStream* stream) = 0;
    // Gives the processor away for about a millisecond while waiting for a half.
    virtual void yield() = 0;
};

}  // namespace rt
