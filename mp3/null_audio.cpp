#include "mp3/null_audio.h"

#include <cstdint>
#include <vector>

namespace rt {

namespace {

// One half's worth of sample memory per stream, written and never played.
struct NullStream {
    std::vector<std::uint8_t> half;
};

NullStream* as_null(AudioStream* s) { return reinterpret_cast<NullStream*>(s); }

}  // namespace

AudioStream* NullAudio::play_audio_stream(int length, int bits, bool stereo, int, int, int) {
    if (length <= 0) return nullptr;
    auto* s = new NullStream{std::vector<std::uint8_t>(std::size_t(length) * (bits == 16 ? 2 : 1) * (stereo ? 2 : 1))};
    return reinterpret_cast<AudioStream*>(s);
}

void* NullAudio::get_audio_stream_buffer(AudioStream* stream) { return as_null(stream)->half.data(); }

void NullAudio::stop_audio_stream(AudioStream* stream) { delete as_null(stream); }

}  // namespace rt
