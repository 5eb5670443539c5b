#include "video/clip_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "video/clip_protocol.h"

namespace blokaro::video {

namespace {

constexpr std::int64_t Micro = 1000000;
constexpr AVRational MicroBase{1, 1000000};
// The conversion to RGB on two threads keeps up with the decoder's; more
// only contend with them (a 1080p clip took 0.55 s with 15 against 0.32 s).
constexpr int ScalerThreads = 2;

// FFmpeg's last error line, its own words for what went wrong: the codecs
// log from their threads, so it is guarded.
std::mutex logMutex;
std::string lastLogLine;

void keepErrorLines(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int printPrefix = 0;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return;
    const std::lock_guard<std::mutex> lock(logMutex);
    lastLogLine = text;
}

std::string takeLogLine() {
    const std::lock_guard<std::mutex> lock(logMutex);
    return std::exchange(lastLogLine, std::string());
}

// Whether an error was logged since the last take: the clip's damage,
// which the decoders conceal and the demuxers skip over.
bool errorLogged() {
    const std::lock_guard<std::mutex> lock(logMutex);
    return !lastLogLine.empty();
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// "damaged video: Invalid data found when processing input (...)", with the
// log's line where the library said more.
Failure failure(const std::string& what, int code = 0) {
    std::string detail = what;
    if (code != 0) detail += ": " + errorText(code);
    if (const std::string line = takeLogLine(); !line.empty()) detail += " (" + line + ")";
    return Failure{Failed::Input, 0, detail};
}

Failure outOfMemory() { return Failure{Failed::Memory, ENOMEM, {}}; }

std::string seconds(std::int64_t micros) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(micros) / Micro);
    return text;
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct IoFreer {
    void operator()(AVIOContext* io) const {
        if (io == nullptr) return;
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// The bytes of a clip in memory, read and sought through an AVIOContext.
struct MemoryClip {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto& clip = *static_cast<MemoryClip*>(opaque);
        const std::size_t count = std::min(static_cast<std::size_t>(size), clip.bytes.size() - clip.position);
        if (count == 0) return AVERROR_EOF;
        std::memcpy(buffer, clip.bytes.data() + clip.position, count);
        clip.position += count;
        return static_cast<int>(count);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& clip = *static_cast<MemoryClip*>(opaque);
        const auto size = static_cast<std::int64_t>(clip.bytes.size());
        if ((whence & AVSEEK_SIZE) != 0) return size;
        std::int64_t target = offset;
        if ((whence & 3) == SEEK_CUR) target += static_cast<std::int64_t>(clip.position);
        if ((whence & 3) == SEEK_END) target += size;
        if (target < 0 || target > size) return AVERROR(EINVAL);
        clip.position = static_cast<std::size_t>(target);
        return target;
    }
};

int swsColourSpace(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;
    }
}

// A decoded frame to RGB at the size it is shown, then turned as the
// stream says. The scaler is made again only when the frames change.
class RgbConverter {
public:
    RgbConverter(int threads, AVRational sampleAspect, int rotation)
        : threads_(threads), sampleAspect_(sampleAspect), rotation_(rotation) {}

    // Into the output's buffer where it gives one, else into our own.
    Result<ClipFrame> convert(const AVFrame& frame, ClipOutput& output) {
        const int width = frame.width, height = frame.height;
        if (width <= 0 || height <= 0 || width > MaxClipSide || height > MaxClipSide)
            return failure("video frame of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels is larger than " + std::to_string(MaxClipSide) + " x " +
                           std::to_string(MaxClipSide));
        int shownWidth = width, shownHeight = height;
        if (sampleAspect_.num > 0 && sampleAspect_.den > 0 && sampleAspect_.num != sampleAspect_.den) {
            // Wider pixels widen the picture, narrower ones make it taller.
            if (sampleAspect_.num > sampleAspect_.den)
                shownWidth = static_cast<int>(av_rescale(width, sampleAspect_.num, sampleAspect_.den));
            else
                shownHeight = static_cast<int>(av_rescale(height, sampleAspect_.den, sampleAspect_.num));
            if (shownWidth > MaxClipSide || shownHeight > MaxClipSide)
                return failure("video frame shown at " + std::to_string(shownWidth) + " x " +
                               std::to_string(shownHeight) + " pixels is larger than " + std::to_string(MaxClipSide) +
                               " x " + std::to_string(MaxClipSide));
        }
        if (Result<void> made = makeScaler(frame, shownWidth, shownHeight); !made) return made.failure();
        const auto rowBytes = static_cast<std::size_t>(shownWidth) * 3;
        const std::size_t size = rowBytes * static_cast<std::size_t>(shownHeight);
        Result<std::uint8_t*> given = output.frameBuffer(size);
        if (!given) return given.failure();
        std::uint8_t* target = rotation_ == 0 ? given.value() : nullptr;
        if (target == nullptr) {
            try {
                rgb_.resize(size);
            } catch (const std::bad_alloc&) {
                return outOfMemory();
            }
            target = rgb_.data();
        }
        if (Result<void> scaled = scale(frame, target, shownWidth, shownHeight); !scaled) return scaled.failure();
        ClipFrame out;
        out.width = shownWidth;
        out.height = shownHeight;
        out.rgb = std::span<const std::uint8_t>(target, size);
        if (rotation_ == 0) return out;
        return turned(out, given.value());
    }

private:
    Result<void> makeScaler(const AVFrame& frame, int shownWidth, int shownHeight) {
        const auto format = static_cast<AVPixelFormat>(frame.format);
        const int space = swsColourSpace(frame.colorspace);
        const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
        if (scaler_ && frame.width == width_ && frame.height == height_ && format == format_ && space == space_ &&
            fullRange == fullRange_ && shownWidth == shownWidth_ && shownHeight == shownHeight_)
            return {};
        scaler_.reset(sws_alloc_context());
        if (!scaler_) return outOfMemory();
        SwsContext* scaler = scaler_.get();
        // FFmpeg's own default, as its command converts frames to PNG: an
        // RGB clip passes unchanged, and YUV takes the fast SIMD path
        // (exact rounding and full chroma would take eight times as long).
        const int flags = SWS_BICUBIC;
        av_opt_set_int(scaler, "srcw", frame.width, 0);
        av_opt_set_int(scaler, "srch", frame.height, 0);
        av_opt_set_int(scaler, "src_format", format, 0);
        av_opt_set_int(scaler, "dstw", shownWidth, 0);
        av_opt_set_int(scaler, "dsth", shownHeight, 0);
        av_opt_set_int(scaler, "dst_format", AV_PIX_FMT_RGB24, 0);
        av_opt_set_int(scaler, "sws_flags", flags, 0);
        av_opt_set_int(scaler, "threads", std::min(threads_, ScalerThreads), 0);
        if (const int error = sws_init_context(scaler, nullptr, nullptr); error < 0) {
            scaler_.reset();
            return failure("video frames of this pixel format cannot be converted to RGB", error);
        }
        const int* coefficients = sws_getCoefficients(space);
        sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        width_ = frame.width;
        height_ = frame.height;
        format_ = format;
        space_ = space;
        fullRange_ = fullRange;
        shownWidth_ = shownWidth;
        shownHeight_ = shownHeight;
        return {};
    }

    // The frame's rows into target through the scaler's threads: the
    // older sws_scale call converts on one.
    Result<void> scale(const AVFrame& frame, std::uint8_t* target, int width, int height) {
        FramePtr into(av_frame_alloc());
        if (!into) return outOfMemory();
        into->format = AV_PIX_FMT_RGB24;
        into->width = width;
        into->height = height;
        into->data[0] = target;
        into->linesize[0] = width * 3;
        // A reference that frees nothing: the pixels are not the frame's.
        into->buf[0] = av_buffer_create(
            target, static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height), [](void*, std::uint8_t*) {},
            nullptr, 0);
        if (into->buf[0] == nullptr) return outOfMemory();
        if (const int error = sws_scale_frame(scaler_.get(), into.get(), &frame); error < 0)
            return failure("video frame not converted to RGB", error);
        return {};
    }

    // Clockwise by rotation_ degrees (90, 180 or 270), into target where
    // the output gives one.
    Result<ClipFrame> turned(const ClipFrame& frame, std::uint8_t* target) {
        const int width = frame.width, height = frame.height;
        const bool across = rotation_ != 180;
        const int outWidth = across ? height : width, outHeight = across ? width : height;
        if (target == nullptr) {
            try {
                turned_.resize(frame.rgb.size());
            } catch (const std::bad_alloc&) {
                return outOfMemory();
            }
            target = turned_.data();
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int toX = x, toY = y;
                if (rotation_ == 90) toX = height - 1 - y, toY = x;
                if (rotation_ == 180) toX = width - 1 - x, toY = height - 1 - y;
                if (rotation_ == 270) toX = y, toY = width - 1 - x;
                const auto from =
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
                const auto to = (static_cast<std::size_t>(toY) * static_cast<std::size_t>(outWidth) +
                                 static_cast<std::size_t>(toX)) *
                                3;
                std::memcpy(target + to, frame.rgb.data() + from, 3);
            }
        }
        ClipFrame out = frame;
        out.width = outWidth;
        out.height = outHeight;
        out.rgb = std::span<const std::uint8_t>(target, frame.rgb.size());
        return out;
    }

    int threads_;
    AVRational sampleAspect_;
    int rotation_;
    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    int width_ = 0, height_ = 0, space_ = 0, shownWidth_ = 0, shownHeight_ = 0;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    bool fullRange_ = false;
    std::vector<std::uint8_t> rgb_, turned_;
};

// The clockwise turn a stream's display matrix asks for, to the nearest
// quarter.
int rotationOf(const AVStream& stream) {
    std::size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(std::int32_t)) return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (std::isnan(counterClockwise)) return 0;
    const long quarters = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

// Which frames are shown, and for how long: each decoded frame is on show
// from its time to the next frame's, the first from the clip's start. With
// fps, the frame on show at each start + i / fps is taken, once per tick.
class FrameChooser {
public:
    using Emit = std::function<Result<void>(const AVFrame& frame, std::int64_t start, std::int64_t duration)>;

    FrameChooser(const ClipChoice& choice, Emit emit) : emit_(std::move(emit)) {
        start_ = std::llround(choice.start * Micro);
        end_ = choice.duration ? start_ + std::max<std::int64_t>(1, std::llround(*choice.duration * Micro))
                               : std::numeric_limits<std::int64_t>::max();
        fps_ = choice.fps;
    }

    // A decoded frame at time (microseconds from the clip's start) that
    // lasts duration. False once nothing later can be shown.
    Result<bool> take(FramePtr frame, std::int64_t time, std::int64_t duration) {
        if (held_) {
            // A time that goes back (a stream cut and joined, its clock
            // started again) follows the frame before rather than hiding.
            if (time <= heldTime_) time = heldTime_ + heldDuration_;
            if (Result<void> shown = show(heldFrom_, time); !shown) return shown.failure();
            if (time >= end_) {
                held_.reset();
                return false;
            }
            heldFrom_ = time;
        } else {
            heldFrom_ = std::min(time, start_);
        }
        held_ = std::move(frame);
        heldTime_ = time;
        heldDuration_ = std::max<std::int64_t>(duration, 1);
        return true;
    }

    // After the last frame.
    Result<void> finish() {
        if (held_) {
            if (Result<void> shown = show(heldFrom_, heldTime_ + heldDuration_); !shown) return shown;
            clipEnd_ = heldTime_ + heldDuration_;
            held_.reset();
        }
        if (shownAny_) return {};
        if (start_ > 0 && clipEnd_ > 0)
            return Failure{
                Failed::Input, 0,
                "--start=" + seconds(start_) + " lies past the end of the clip (" + seconds(clipEnd_) + " s)"};
        return Failure{Failed::Input, 0, "no frame in the video stream"};
    }

    std::int64_t clipEnd() const { return clipEnd_; }

private:
    // The held frame is on show from `from` to `to`.
    Result<void> show(std::int64_t from, std::int64_t to) {
        if (!fps_) {
            const std::int64_t shownFrom = std::max(from, start_), shownTo = std::min(to, end_);
            if (shownFrom >= shownTo) return {};
            shownAny_ = true;
            return emit_(*held_, shownFrom - start_, shownTo - shownFrom);
        }
        for (;;) {
            const std::int64_t tick = tickTime(ticks_);
            if (tick >= to || tick >= end_) return {};
            const std::int64_t next = std::min(tickTime(ticks_ + 1), end_);
            ++ticks_;
            if (tick < from) continue;
            shownAny_ = true;
            if (Result<void> shown = emit_(*held_, tick - start_, next - tick); !shown) return shown;
        }
    }

    std::int64_t tickTime(std::int64_t tick) const {
        return start_ + std::llround(static_cast<double>(tick) * Micro / *fps_);
    }

    Emit emit_;
    std::int64_t start_ = 0, end_ = 0;
    std::optional<double> fps_;
    FramePtr held_;
    std::int64_t heldFrom_ = 0, heldTime_ = 0, heldDuration_ = 0, ticks_ = 0, clipEnd_ = 0;
    bool shownAny_ = false;
};

// The first video stream that is not an attached picture (cover art).
int videoStreamOf(const AVFormatContext& format) {
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& stream = *format.streams[i];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// One demuxer reads Matroska and WebM; the EBML header's DocType element
// (ID 42 82, then its size) near the file's start tells them apart.
bool webmDocType(std::span<const std::uint8_t> head) {
    constexpr std::uint8_t DocType[] = {0x42, 0x82, 0x84, 'w', 'e', 'b', 'm'};
    return std::search(head.begin(), head.end(), std::begin(DocType), std::end(DocType)) != head.end();
}

std::string formatName(const AVFormatContext& format, std::span<const std::uint8_t> head) {
    const std::string name = format.iformat->name;
    if (name.find("mp4") != std::string::npos) {
        // One demuxer reads both: the brand tells them apart.
        const AVDictionaryEntry* brand = av_dict_get(format.metadata, "major_brand", nullptr, 0);
        if (brand != nullptr && std::strncmp(brand->value, "qt", 2) == 0) return "MOV";
        return "MP4";
    }
    if (name.find("matroska") != std::string::npos) return webmDocType(head) ? "WebM" : "Matroska";
    if (name == "avi") return "AVI";
    std::string upper = name.substr(0, name.find(','));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

Result<void> decodeOpened(AVFormatContext& format, std::span<const std::uint8_t> head, const ClipChoice& choice,
                          ClipOutput& output) {
    if (const int error = avformat_find_stream_info(&format, nullptr); error < 0)
        return failure("damaged video", error);
    const int index = videoStreamOf(format);
    if (index < 0) return Failure{Failed::Input, 0, "no video stream in the file"};
    for (unsigned i = 0; i < format.nb_streams; ++i)
        if (static_cast<int>(i) != index) format.streams[i]->discard = AVDISCARD_ALL;
    AVStream& stream = *format.streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr)
        return Failure{
            Failed::Input, 0,
            std::string("no decoder for the video's codec (") + avcodec_get_name(stream.codecpar->codec_id) + ")"};
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder) return outOfMemory();
    if (const int error = avcodec_parameters_to_context(decoder.get(), stream.codecpar); error < 0)
        return failure("damaged video", error);
    decoder->thread_count = std::clamp(choice.threads, 1, MaxDecoderThreads);
    // Not AV_EF_EXPLODE: FFmpeg 5.1 asserts on a cut MPEG-4 part 2 clip
    // with it. A damaged packet is told by the error line the demuxer or the
    // decoder logs for it instead.
    decoder->pkt_timebase = stream.time_base;
    // A frame's pixels within what a still picture may have (16384 x 8192),
    // refused by the decoder before it allocates them.
    decoder->max_pixels = std::int64_t{1} << 27;
    if (const int error = avcodec_open2(decoder.get(), codec, nullptr); error < 0)
        return failure("the video's decoder does not open", error);
    const AVRational base = stream.time_base;
    std::int64_t length = 0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        length = av_rescale_q(stream.duration, base, MicroBase);
    else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        length = format.duration;
    length = std::max<std::int64_t>(0, length - std::llround(choice.start * Micro));
    if (choice.duration) length = std::min<std::int64_t>(length, std::llround(*choice.duration * Micro));
    if (Result<void> opened = output.opened({formatName(format, head), codec->name, length}); !opened) return opened;

    const std::int64_t origin = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    if (choice.start > 0) {
        const std::int64_t target = origin + av_rescale_q(std::llround(choice.start * Micro), MicroBase, base);
        // The key frame at or before the start; a clip that cannot seek is read from its start.
        if (avformat_seek_file(&format, index, std::numeric_limits<std::int64_t>::min(), target, target, 0) < 0)
            takeLogLine();
    }

    AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    const std::int64_t usualDuration =
        rate.num > 0 && rate.den > 0 ? av_rescale(Micro, rate.den, rate.num) : Micro / 25;
    const AVRational sampleAspect = av_guess_sample_aspect_ratio(&format, &stream, nullptr);
    RgbConverter converter(choice.threads, sampleAspect, rotationOf(stream));
    FrameChooser chooser(choice, [&](const AVFrame& frame, std::int64_t start, std::int64_t duration) -> Result<void> {
        Result<ClipFrame> rgb = converter.convert(frame, output);
        if (!rgb) return rgb.failure();
        rgb.value().start = start;
        rgb.value().duration = duration;
        return output.frame(rgb.value());
    });

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet) return outOfMemory();
    std::int64_t nextTime = 0;
    bool more = true;
    takeLogLine();
    // Every frame the decoder has ready, each to the chooser.
    auto receive = [&]() -> Result<void> {
        for (;;) {
            FramePtr frame(av_frame_alloc());
            if (!frame) return outOfMemory();
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
            if (received < 0) return failure("damaged video", received);
            if (errorLogged()) return failure("damaged video");
            std::int64_t time = nextTime;
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                time = av_rescale_q(frame->best_effort_timestamp - origin, base, MicroBase);
            const std::int64_t duration =
                frame->pkt_duration > 0 ? av_rescale_q(frame->pkt_duration, base, MicroBase) : usualDuration;
            nextTime = time + duration;
            if (!more) continue;
            Result<bool> taken = chooser.take(std::move(frame), time, duration);
            if (!taken) return taken.failure();
            more = taken.value();
        }
    };
    while (more) {
        const int read = av_read_frame(&format, packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return failure("damaged video", read);
        if (errorLogged()) return failure("damaged video");
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) return failure("damaged video", sent);
            if (Result<void> received = receive(); !received) return received;
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (more) {
        if (format.pb != nullptr && format.pb->error < 0) return failure("damaged video", format.pb->error);
        avcodec_send_packet(decoder.get(), nullptr);
        if (Result<void> received = receive(); !received) return received;
        if (errorLogged()) return failure("damaged video");
    }
    if (!more) return {};
    if (Result<void> finished = chooser.finish(); !finished) return finished;
    // A clip cut short ends before the length its stream (or, for a clip of
    // one stream, the container) declares.
    std::int64_t declared = -1;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        declared = av_rescale_q(stream.duration, base, MicroBase);
    else if (format.duration != AV_NOPTS_VALUE && format.duration > 0 && format.nb_streams == 1)
        declared = format.duration;
    if (declared > 0 && !choice.duration && chooser.clipEnd() + std::max(usualDuration, Micro / 10) < declared)
        return Failure{
            Failed::Input, 0,
            "cut video: its frames end at " + seconds(chooser.clipEnd()) + " s of its " + seconds(declared) + " s"};
    return {};
}

// head: the file's first bytes, for what the demuxer does not say.
Result<void> decodeFrom(AVFormatContext* opened, std::span<const std::uint8_t> head, const ClipChoice& choice,
                        ClipOutput& output) {
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    return decodeOpened(*format, head, choice, output);
}

}  // namespace

void quietDecoderLog() {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(keepErrorLines);
}

Result<void> decodeClipFile(const std::string& path, const ClipChoice& choice, ClipOutput& output) {
    AVFormatContext* format = nullptr;
    if (const int error = avformat_open_input(&format, path.c_str(), nullptr, nullptr); error < 0) {
        if (error == AVERROR(ENOENT) || error == AVERROR(EACCES) || error == AVERROR(EISDIR))
            return Failure{Failed::Opening, AVUNERROR(error), {}};
        return failure("damaged video", error);
    }
    std::array<std::uint8_t, 64> head{};
    std::size_t headSize = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        headSize = std::fread(head.data(), 1, head.size(), file);
        std::fclose(file);
    }
    return decodeFrom(format, std::span(head).first(headSize), choice, output);
}

Result<void> decodeClipBytes(std::span<const std::uint8_t> bytes, const ClipChoice& choice, ClipOutput& output) {
    constexpr int BufferSize = 1 << 15;
    MemoryClip clip{bytes};
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(BufferSize));
    if (buffer == nullptr) return outOfMemory();
    std::unique_ptr<AVIOContext, IoFreer> io(
        avio_alloc_context(buffer, BufferSize, 0, &clip, &MemoryClip::read, nullptr, &MemoryClip::seek));
    if (!io) {
        av_free(buffer);
        return outOfMemory();
    }
    AVFormatContext* format = avformat_alloc_context();
    if (format == nullptr) return outOfMemory();
    format->pb = io.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (const int error = avformat_open_input(&format, nullptr, nullptr, nullptr); error < 0)
        return failure("damaged video", error);
    return decodeFrom(format, bytes.first(std::min<std::size_t>(bytes.size(), 64)), choice, output);
}

}  // namespace blokaro::video
