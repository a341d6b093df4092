// The sound device behind the audio output (placeholder until the MP3 subsystem lands).
#pragma once

namespace rt {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
};

}  // namespace rt
