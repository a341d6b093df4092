/*
 * Finds MPEG audio frames in a byte stream read strictly forward and turns them into 16-bit
 * samples. The scanner slides one fixed buffer over the descriptor, tests the bytes at pos_ as a
 * header, has a doubtful candidate confirmed by what follows it, and copies an accepted frame into
 * frame_. The decoder knows nothing of the scanner: the caller carries the frame bytes from one to
 * the other. A scan needs attach first, and decode_frame fails until init_tables has succeeded.
 */
#include "mp3/mpeg_decoder.h"

#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rt {

namespace {

// kbit/s by [MPEG-1 ? 0 : 1][layer number - 1][bitrate_index].
constexpr std::int16_t kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// Bytes that are no frame skipped by one scan before it gives up (synchronisation
// lost): keeps a large file that is not MPEG audio from being read to its end.
constexpr std::size_t kMaxSkip = 1 << 20;
// Distance within which a free-format header must be followed by the next one.
constexpr std::size_t kFreeFormatWindow = 4096;
// The largest frame the scan can meet: Layer II of MPEG 2.5 at 160 kbit/s and 8 kHz,
// with its padding byte.
constexpr std::size_t kMaxFrameBytes = 144 * 160000 / 8000 + 1;
// The read buffer. The scan never needs more than a free-format window or a frame
// and the next header at once; the rest is only fewer reads.
constexpr std::size_t kBufferSize = 1 << 14;
// ensure must not be asked for more than the buffer holds: with no room left, read would get a
// size of 0, return 0 and pass for the end of the file. Here 2 * 4100 = 8200 and 2 * 2885 = 5770,
// both below 16384.
static_assert(kBufferSize >= 2 * (kFreeFormatWindow + 4) && kBufferSize >= 2 * (kMaxFrameBytes + 4));

std::uint32_t word(const std::uint8_t* b) {
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// Bit rate, padding and channel mode are left out because they may change between frames of one
// stream.
bool same_stream(const FrameHeader& a, const FrameHeader& b) {
    return a.ID == b.ID && a.mpeg25 == b.mpeg25 && a.layer == b.layer &&
           a.sampling_frequency == b.sampling_frequency;
}

}  // namespace

int layer_number(const FrameHeader& h) { return 4 - h.layer; }

// Needs a header that parse_header accepted: a default one has layer 0, which gives layer number 4
// and an index past the table. Index 0 yields 0, the sign of free format.
std::int32_t bit_rate_kbps(const FrameHeader& h) {
    return kBitRates[h.ID ? 0 : 1][layer_number(h) - 1][h.bitrate_index & 15];
}

std::int32_t sample_rate_hz(const FrameHeader& h) {
    static constexpr std::int32_t kRates[3] = {44100, 48000, 32000};
    std::int32_t r = kRates[h.sampling_frequency % 3];
    if (h.ID == 0) r /= h.mpeg25 ? 4 : 2;
    return r;
}

std::int32_t frame_samples(const FrameHeader& h) {
    if (layer_number(h) == 1) return 384;
    if (layer_number(h) == 3 && h.ID == 0) return 576;
    return 1152;
}

// The division drops the fraction before padding is added. MPEG-1 Layer III at 128 kbit/s and
// 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with the padding bit.
std::size_t frame_bytes(const FrameHeader& h) {
    const std::int64_t bits = std::int64_t(bit_rate_kbps(h)) * 1000;
    const std::int64_t rate = sample_rate_hz(h);
    if (bits == 0) return 0;
    if (layer_number(h) == 1) return std::size_t((12 * bits / rate + h.padding_bit) * 4);
    // Samples per frame divided by 8 bits: 576 / 8 = 72, 1152 / 8 = 144.
    const std::int64_t per = (layer_number(h) == 3 && h.ID == 0) ? 72 : 144;
    return std::size_t(per * bits / rate + h.padding_bit);
}

// Fields are stored as they are tested, so after false `h` is partly overwritten and must not be
// used.
bool parse_header(const std::uint8_t* b, FrameHeader& h) {
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    const int version = (b[1] >> 3) & 3;  // 0: MPEG 2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    if (version == 1) return false;
    h.ID = version == 3 ? 1 : 0;
    h.mpeg25 = version == 0;
    h.layer = (b[1] >> 1) & 3;
    if (h.layer == 0) return false;
    h.protection_bit = b[1] & 1;
    h.bitrate_index = b[2] >> 4;
    if (h.bitrate_index == 15) return false;
    h.sampling_frequency = (b[2] >> 2) & 3;
    if (h.sampling_frequency == 3) return false;
    h.padding_bit = (b[2] >> 1) & 1;
    h.private_bit = b[2] & 1;
    h.mode = b[3] >> 6;
    h.mode_extension = (b[3] >> 4) & 3;
    h.copyright = (b[3] >> 3) & 1;
    h.original = (b[3] >> 2) & 1;
    h.emphasis = b[3] & 3;
    return true;
}

void FrameScanner::attach(int fd) {
    fd_ = fd;
    if (buf_.size() != kBufferSize) buf_.assign(kBufferSize, 0);
    pos_ = end_ = 0;
    at_eof_ = false;
    first_ = true;
    have_stream_ = false;
}

void FrameScanner::detach() {
    fd_ = -1;
    pos_ = end_ = 0;
}

// kHeaderRead here means only that no read failed. At the end of the file fewer than `count` bytes
// may be there, so callers compare end_ - pos_ themselves.
HeaderStatus FrameScanner::ensure(std::size_t count) {
    if (end_ - pos_ >= count || at_eof_) return kHeaderRead;
    if (fd_ < 0) {
        at_eof_ = true;
        return kHeaderRead;
    }
    // Moves the unread bytes to the front to make room. Pointers into buf_ taken before the call
    // are then stale, which is why callers fetch them again afterwards.
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    while (end_ < count && !at_eof_) {
        const long want = long(buf_.size() - end_);
        const ssize_t got = ::read(fd_, buf_.data() + end_, std::size_t(want));
        if (got < 0) {
            if (errno == EINTR) continue;
            return kReadError;
        }
        if (got == 0) at_eof_ = true;
        end_ += std::size_t(got);
    }
    return kHeaderRead;
}

// Works through the buffer piece by piece, so `count` may be larger than the buffer, as with a tag
// that holds a picture. A file that ends inside the skipped part gives kEndOfFile.
HeaderStatus FrameScanner::skip(std::size_t count) {
    while (count > 0) {
        if (end_ == pos_) {
            if (HeaderStatus s = ensure(1); s != kHeaderRead) return s;
            if (end_ == pos_) return kEndOfFile;
        }
        const std::size_t n = std::min(count, end_ - pos_);
        pos_ += n;
        count -= n;
    }
    return kHeaderRead;
}

bool FrameScanner::is_info_frame(const FrameHeader& h, const std::uint8_t* f, std::size_t size) const {
    auto tag_at = [&](std::size_t at, const char* tag) {
        return at + 4 <= size && std::memcmp(f + at, tag, 4) == 0;
    };
    if (layer_number(h) != 3) return false;
    const bool mono = h.mode == 3;
    // The tag lies behind the header, the optional CRC word and the side information, whose size
    // depends on version and channel mode: 4 + 32 = 36 for MPEG-1 stereo without CRC, 4 + 17 = 21
    // for mono. VBRI has a fixed place.
    const std::size_t side = h.ID ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::size_t at = 4 + (h.protection_bit == 0 ? 2 : 0) + side;
    return tag_at(at, "Xing") || tag_at(at, "Info") || tag_at(36, "VBRI");
}

// Gives 1 for confirmed, 0 for rejected and -1 for a read error, which is then in `status`. pos_
// still marks the candidate afterwards.
int FrameScanner::confirm(const FrameHeader& h, std::size_t length, HeaderStatus& status) {
    FrameHeader next;
    if (length == 0) {
        // Free format: the next header of the same stream must follow closely.
        if ((status = ensure(kFreeFormatWindow + 4)) != kHeaderRead) return -1;
        const std::uint8_t* b = buf_.data() + pos_;
        // Keeps sync, version, layer, bit rate index and sampling frequency; the protection,
        // padding and private bits and the whole last byte may differ.
        const std::uint32_t mask = 0xFFFEFC00;
        const std::size_t avail = end_ - pos_;
        for (std::size_t i = 4; i + 4 <= avail && i <= kFreeFormatWindow; ++i)
            if (b[i] == 0xFF && (word(b + i) & mask) == (word(b) & mask)) return 1;
        return 0;
    }
    if ((status = ensure(length + 4)) != kHeaderRead) return -1;
    const std::uint8_t* b = buf_.data() + pos_;
    const std::size_t avail = end_ - pos_;
    if (avail >= length + 4 && parse_header(b + length, next) && same_stream(h, next)) return 1;
    if (at_eof_ && avail == length) return 1;  // the frame ends the file
    if (at_eof_ && avail >= length + 3 && std::memcmp(b + length, "TAG", 3) == 0) return 1;
    return 0;
}

HeaderStatus FrameScanner::read_header(FrameHeader& h) {
    std::size_t skipped = 0;
    for (;;) {
        // Ten bytes are an ID3v2 tag header; a frame header needs only four, so a shorter rest is
        // still examined.
        if (HeaderStatus s = ensure(10); s != kHeaderRead) return s;
        const std::size_t avail = end_ - pos_;
        if (avail < 4) return kEndOfFile;
        const std::uint8_t* b = buf_.data() + pos_;

        if (avail >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3' && b[3] != 0xFF && b[4] != 0xFF &&
            (b[6] | b[7] | b[8] | b[9]) < 0x80) {
            // Each size byte carries 7 bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257, and with the
            // 10-byte tag header 267 bytes are skipped. Flag 0x10 announces a 10-byte footer.
            const std::size_t size = (std::size_t(b[6]) << 21 | std::size_t(b[7]) << 14 |
                                      std::size_t(b[8]) << 7 | b[9]) +
                                     10 + ((b[5] & 0x10) ? 10 : 0);
            if (HeaderStatus s = skip(size); s != kHeaderRead) return s;
            continue;
        }

        FrameHeader c;
        if (parse_header(b, c)) {
            std::size_t length = frame_bytes(c);
            bool take = false;
            // Once bytes have been skipped, even a matching header must be confirmed again, since
            // it may be a chance pattern in the junk.
            if (have_stream_ && skipped == 0 && length != 0 && same_stream(c, stream_)) {
                // The stream goes on right where the last frame ended.
                if (HeaderStatus s = ensure(length); s != kHeaderRead) return s;
                if (end_ - pos_ < length) return kEndOfFile;  // a short last frame
                take = true;
            } else {
                HeaderStatus s = kHeaderRead;
                const int r = confirm(c, length, s);
                if (r < 0) return s;
                if (r > 0) {
                    // Refused only after confirmation, so that a false sync in junk cannot reject
                    // a playable file. pos_ stays put, and another call meets the same frame.
                    if (c.mpeg25) return kMpeg25;
                    if (layer_number(c) == 1) return kLayerOne;
                    if (length == 0) return kFreeFormat;
                    take = true;
                }
            }
            if (take) {
                const std::uint8_t* f = buf_.data() + pos_;
                const bool info = first_ && is_info_frame(c, f, length);
                if (first_) first_header_ = c;
                first_ = false;
                stream_ = c;
                have_stream_ = true;
                if (!info) frame_.assign(f, f + length);
                pos_ += length;
                if (info) {
                    // Makes the frame right behind the tag frame count as a continuation, even if
                    // junk came before the tag.
                    skipped = 0;
                    continue;
                }
                h = c;
                return kHeaderRead;
            }
        }
        // Moves on by one byte, not by the candidate's length, because a real frame may start
        // inside a false one.
        ++pos_;
        if (++skipped > kMaxSkip) return kSyncLost;
    }
}

FrameDecoder::~FrameDecoder() {
    if (handle_) mpg123_delete(handle_);
}

bool FrameDecoder::init_tables() {
    if (handle_) return true;
    if (mpg123_init() != MPG123_OK) return false;
    int err = 0;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) return false;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0);
    mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS | MPG123_AUTO_RESAMPLE, 0);
    // Signed 16-bit at every rate, the rate itself never changed.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // On failure the handle is cleared, so the other methods see no decoder and a later call can
    // try again.
    if (mpg123_open_feed(handle_) != MPG123_OK) {
        mpg123_delete(handle_);
        handle_ = nullptr;
        return false;
    }
    return true;
}

// Closing ends the stream but keeps the handle with its flags and formats, so the set-up is not
// repeated.
void FrameDecoder::reset_stream() {
    if (!handle_) return;
    mpg123_close(handle_);
    mpg123_open_feed(handle_);
    channels_ = 2;
}

// Asks for output until the library wants more input, which is the normal end; a frame that yields
// no samples therefore also returns true.
bool FrameDecoder::decode_frame(const std::vector<std::uint8_t>& frame, const Sink& sink) {
    if (!handle_) return false;
    if (mpg123_feed(handle_, frame.data(), frame.size()) != MPG123_OK) return false;
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int r = mpg123_decode_frame(handle_, &num, &audio, &bytes);
        // The channel count has to be known before samples are divided by it below. When this
        // result brings no audio, the loop simply asks again.
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            if (mpg123_getformat(handle_, &rate, &channels, &encoding) == MPG123_OK)
                channels_ = channels == 1 ? 1 : 2;
        } else if (r == MPG123_NEED_MORE) {
            return true;
        } else if (r != MPG123_OK) {
            return false;
        }
        if (bytes == 0 || !audio) continue;
        const auto* samples = reinterpret_cast<const std::int16_t*>(audio);
        // 4608 bytes in stereo are 2304 samples, 1152 per channel, handed over as two groups of
        // 576. They lie in the library's own buffer, so the sink must finish with them before it
        // returns.
        std::size_t per_channel = bytes / 2 / std::size_t(channels_);
        while (per_channel > 0) {
            const std::size_t n = std::min<std::size_t>(per_channel, 576);
            sink(samples, n, channels_);
            samples += n * std::size_t(channels_);
            per_channel -= n;
        }
    }
}

}  // namespace rt
