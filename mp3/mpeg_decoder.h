// The MPEG audio side of the player engine: frame headers, the header scan over a
// file read strictly forward, and the frame decoder (libmpg123, fed one whole
// frame at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct mpg123_handle_struct;

namespace rt {

// The fields of an MPEG audio frame header, named as in ISO/IEC 11172-3.
struct FrameHeader {
    std::int32_t ID = 0;              // 1: MPEG-1; 0: MPEG-2 lower sampling rates
    std::int32_t layer = 0;           // raw code: 3 Layer I, 2 Layer II, 1 Layer III
    std::int32_t protection_bit = 0;  // 0: a 16-bit CRC word follows the header
    std::int32_t bitrate_index = 0;
    std::int32_t sampling_frequency = 0;
    std::int32_t padding_bit = 0;
    std::int32_t private_bit = 0;
    std::int32_t mode = 0;  // 3: single channel
    std::int32_t mode_extension = 0;
    std::int32_t copyright = 0;
    std::int32_t original = 0;
    std::int32_t emphasis = 0;
    bool mpeg25 = false;  // the version code of MPEG 2.5 (not playable)
};

// Header statuses of the scan.
enum HeaderStatus : int {
    kHeaderRead = 0,
    kReadError = 1,
    kMpeg25 = 2,
    kLayerOne = 4,
    kFreeFormat = 16,
    kSyncLost = 32,
    kEndOfFile = 48,
};

int layer_number(const FrameHeader& h);
std::int32_t bit_rate_kbps(const FrameHeader& h);
std::int32_t sample_rate_hz(const FrameHeader& h);
// 576 for MPEG-2 (and 2.5) Layer III, else 1152 (384 for Layer I).
std::int32_t frame_samples(const FrameHeader& h);
// Whole frame in bytes (header, CRC word, body); 0 for a free-format frame.
std::size_t frame_bytes(const FrameHeader& h);
// Parses four header bytes; false when they are no possible frame header (no
// sync, reserved layer, version, bit rate or sampling frequency).
bool parse_header(const std::uint8_t* b, FrameHeader& h);

// The scan: reads the open file forward through a buffer, skips ID3v2 tags and
// bytes that are no frame, and keeps the bytes of the frame it found.
class FrameScanner {
public:
    // Starts on a freshly opened file (nothing of an earlier file is kept).
    // `fd` is the open file's descriptor; the scanner reads it and never closes it.
    void attach(int fd);
    void detach();

    // Finds the next frame and fills `h`. A first header must be confirmed by the
    // header that follows its frame (junk before the audio can hold false syncs);
    // later frames are taken as they come when they continue the stream. A LAME or
    // Xing tag frame at the start of the file carries no audio and is passed over.
    HeaderStatus read_header(FrameHeader& h);
    // The bytes of the frame found by the last read_header (header, CRC, body).
    const std::vector<std::uint8_t>& frame() const { return frame_; }
    // The first frame header of the file, a tag frame's included (the file's
    // properties), once read_header has found a frame.
    const FrameHeader& first_header() const { return first_header_; }

private:
    // Makes `count` bytes available from pos_ if the file has them; kReadError on a
    // short read without the end-of-file flag.
    HeaderStatus ensure(std::size_t count);
    // Skips count bytes, beyond the buffer if need be.
    HeaderStatus skip(std::size_t count);
    bool is_info_frame(const FrameHeader& h, const std::uint8_t* f, std::size_t size) const;
    // Whether a header of the same stream follows the candidate at pos_.
    int confirm(const FrameHeader& h, std::size_t length, HeaderStatus& status);

    int fd_ = -1;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool at_eof_ = false;
    bool first_ = true;  // no frame taken yet from this file
    bool have_stream_ = false;
    FrameHeader stream_;  // the last frame taken, for continuing the stream
    FrameHeader first_header_;
    std::vector<std::uint8_t> frame_;
};

// The frame decoder over libmpg123's feed interface: signed 16-bit output at the
// stream's own rate, no gapless trimming, no read-ahead, so every frame fed gives
// exactly its own samples at once and the Layer III reservoir carries across frames.
class FrameDecoder {
public:
    FrameDecoder() = default;
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // The one-time set-up; false if the library cannot give a decoder.
    bool init_tables();
    // Forgets the per-stream memory (overlap buffers, bit reservoir, format).
    void reset_stream();
    // Decodes one whole frame; `sink` gets the samples in groups of at most 576 per
    // channel, interleaved when `channels` is 2. False when the decoder fails.
    using Sink = std::function<void(const std::int16_t* samples, std::size_t per_channel, int channels)>;
    bool decode_frame(const std::vector<std::uint8_t>& frame, const Sink& sink);

private:
    mpg123_handle_struct* handle_ = nullptr;
    int channels_ = 2;
};

}  // namespace rt
