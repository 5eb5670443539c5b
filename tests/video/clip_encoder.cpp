/*
 * Turns a recipe of known frames, or a single second of square wave, into a media file through
 * libavcodec and libavformat. The muxer context is made first, then each coder is configured and
 * opened and its stream added, and only then is the file opened and its header written. After that
 * every frame, sound or picture, goes through one send-and-drain helper that rescales its packets
 * and hands them to the muxer, and the trailer ends the file. Failures from the checked FFmpeg
 * calls become gtest failures and a false return, while two small owner types release the contexts
 * on every exit path.
 */
#include "clip_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace blokaro::test {

namespace {

constexpr AVRational Millisecond{1, 1000};

// Closes the output file before freeing the context, because avformat_free_context leaves pb open.
// Every early return in the writers relies on this, and so does success, since nothing else closes
// the file.
struct Muxer {
    AVFormatContext* format = nullptr;
    ~Muxer() {
        if (format == nullptr) return;
        if (format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

struct Coder {
    AVCodecContext* context = nullptr;
    ~Coder() { avcodec_free_context(&context); }
};

// FFmpeg reports errors as negative codes and may return positive ones on success, as
// avformat_write_header can, hence the test against zero. ADD_FAILURE does not leave the function,
// so callers must return on false themselves.
bool check(int code, const char* what) {
    if (code >= 0) return true;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    ADD_FAILURE() << what << ": " << text;
    return false;
}

// Sends a frame (or the end, nullptr) and writes every packet it gives,
// each with its frame's duration (FFmpeg 5.1's encoders do not pass it on).
bool encode(AVCodecContext* coder, AVFrame* frame, AVStream* stream, AVFormatContext* format,
            std::map<std::int64_t, std::int64_t>* durations = nullptr) {
    if (!check(avcodec_send_frame(coder, frame), "send frame")) return false;
    AVPacket* packet = av_packet_alloc();
    for (;;) {
        const int got = avcodec_receive_packet(coder, packet);
        // EAGAIN means the coder wants another frame first, EOF that it is drained after a nullptr
        // frame. Both are the normal way out of the loop.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
        if (!check(got, "receive packet")) {
            av_packet_free(&packet);
            return false;
        }
        // The lookup has to come before the rescaling below, as the map's keys and durations are
        // in the coder's time base.
        if (durations != nullptr && packet->duration == 0 && durations->count(packet->pts) != 0)
            packet->duration = durations->at(packet->pts);
        // Writing the header may change a stream's time base. Matroska counts milliseconds, so an
        // audio pts of 1000 in 1/8000 s becomes 125.
        av_packet_rescale_ts(packet, coder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one can
        // be filled again on the next turn.
        if (!check(av_interleaved_write_frame(format, packet), "write packet")) {
            av_packet_free(&packet);
            return false;
        }
    }
    av_packet_free(&packet);
    return true;
}

// Only finds the encoder and allocates its context: the caller sets the format and opens it. A
// name wins over the id, which then goes unused.
bool openCoder(Coder& coder, AVCodecID id, const char* name, AVFormatContext* format) {
    const AVCodec* codec = name != nullptr ? avcodec_find_encoder_by_name(name) : avcodec_find_encoder(id);
    if (codec == nullptr) {
        ADD_FAILURE() << "no encoder for " << (name != nullptr ? name : avcodec_get_name(id));
        return false;
    }
    coder.context = avcodec_alloc_context3(codec);
    // Formats with this flag keep the codec's headers in the file header, not in the packets. The
    // coder must know before avcodec_open2.
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) coder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

// The RGBA pixels in the coder's format: bgr0 by hand, YUV through swscale.
void fill(const RgbaImage& image, AVFrame* frame) {
    // Red and blue change places and alpha is dropped: 10, 20, 30, 255 becomes 30, 20, 10, 0. Rows
    // are found by linesize, which may be wider than 4 * width.
    if (frame->format == AV_PIX_FMT_BGR0) {
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* from = image.row(y);
            std::uint8_t* to = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            for (int x = 0; x < image.width; ++x) {
                to[4 * x] = from[4 * x + 2];
                to[4 * x + 1] = from[4 * x + 1];
                to[4 * x + 2] = from[4 * x];
                to[4 * x + 3] = 0;
            }
        }
        return;
    }
    SwsContext* scaler = sws_getContext(image.width, image.height, AV_PIX_FMT_RGBA, image.width, image.height,
                                        static_cast<AVPixelFormat>(frame->format),
                                        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    const std::uint8_t* planes[1] = {image.pixels.data()};
    const int strides[1] = {static_cast<int>(image.rowBytes())};
    sws_scale(scaler, planes, strides, 0, image.height, frame->data, frame->linesize);
    sws_freeContext(scaler);
}

// The time base is one sample, so a pts is simply a sample number. Must run before the header is
// written, which fixes the file's streams.
bool addAudio(AVFormatContext* format, Coder& audio, AVStream*& stream) {
    if (!openCoder(audio, AV_CODEC_ID_PCM_S16LE, nullptr, format)) return false;
    audio.context->sample_rate = 8000;
    audio.context->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&audio.context->ch_layout, 1);
    audio.context->time_base = {1, 8000};
    if (!check(avcodec_open2(audio.context, nullptr, nullptr), "open audio")) return false;
    stream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context(stream->codecpar, audio.context);
    stream->time_base = audio.context->time_base;
    return true;
}

// A second of a 440 Hz-ish square wave.
bool writeAudio(AVFormatContext* format, Coder& audio, AVStream* stream) {
    for (int block = 0; block < 8; ++block) {
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = 1000;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_copy(&frame->ch_layout, &audio.context->ch_layout);
        frame->sample_rate = 8000;
        av_frame_get_buffer(frame, 0);
        auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        // Nine samples low, nine high: 8000 / 18 is about 444 Hz.
        for (int i = 0; i < 1000; ++i) samples[i] = ((i / 9) % 2) != 0 ? 3000 : -3000;
        frame->pts = block * 1000;
        const bool ok = encode(audio.context, frame, stream, format);
        av_frame_free(&frame);
        if (!ok) return false;
    }
    return encode(audio.context, nullptr, stream, format);
}

}  // namespace

bool writeClip(const ClipRecipe& recipe, const std::string& path) {
    const std::size_t count = recipe.paint ? static_cast<std::size_t>(recipe.count) : recipe.frames.size();
    RgbaImage painted;
    // Frame 0 is painted early because its size sets the coder's. The loop below starts painting
    // at 1, so each index is painted once, in order.
    if (recipe.paint) recipe.paint(0, painted);
    const RgbaImage& first = recipe.paint ? painted : recipe.frames.at(0);
    if (count == 0) return false;
    const int width = first.width, height = first.height;
    Muxer muxer;
    if (!check(avformat_alloc_output_context2(&muxer.format, nullptr, recipe.container.c_str(), path.c_str()), "muxer"))
        return false;
    AVFormatContext* format = muxer.format;
    Coder video;
    const bool lossless = recipe.codec == ClipCodec::Ffv1;
    const char* encoder = recipe.codec == ClipCodec::H264  ? "libx264"
                          : recipe.codec == ClipCodec::Vp8 ? "libvpx"
                                                           : nullptr;
    if (!openCoder(video, lossless ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_MPEG4, encoder, format)) return false;
    AVCodecContext* coder = video.context;
    coder->width = width;
    coder->height = height;
    // YUV420P halves the colour resolution both ways, so only the FFV1 clips can give back exact
    // pixels.
    coder->pix_fmt = lossless ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
    // AVI has a fixed rate: a frame per tick of the time base.
    const bool avi = recipe.container == "avi";
    coder->time_base = avi ? AVRational{1, 10} : Millisecond;
    coder->sample_aspect_ratio = {recipe.aspectNum, recipe.aspectDen};
    // Without B-frames packets leave in the order the frames are shown.
    coder->max_b_frames = 0;
    coder->gop_size = 12;
    if (recipe.codec == ClipCodec::Mpeg4) {
        // Constant quantiser 2, in FFmpeg's lambda units, instead of a bit rate.
        coder->flags |= AV_CODEC_FLAG_QSCALE;
        coder->global_quality = FF_QP2LAMBDA * 2;
    }
    if (recipe.codec == ClipCodec::H264) {
        av_opt_set(coder->priv_data, "preset", "veryfast", 0);
        av_opt_set(coder->priv_data, "crf", std::to_string(recipe.crf).c_str(), 0);
    }
    if (!check(avcodec_open2(coder, nullptr, nullptr), "open video")) return false;
    AVStream* stream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context(stream->codecpar, coder);
    stream->time_base = coder->time_base;
    // The rate a muxer writes as the frames' usual duration: the last one's.
    stream->avg_frame_rate = {1000, static_cast<int>(recipe.lastDuration)};
    stream->sample_aspect_ratio = coder->sample_aspect_ratio;
    // The matrix is nine 32-bit integers, attached before the header is written so that the muxer
    // can store it there.
    if (recipe.rotation != 0) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        // FFmpeg's players turn a frame clockwise by the angle set here.
        av_display_rotation_set(matrix, recipe.rotation);
    }
    Coder audio;
    AVStream* audioStream = nullptr;
    if (recipe.withAudio && !addAudio(format, audio, audioStream)) return false;
    if (!check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "open file")) return false;
    if (!check(avformat_write_header(format, nullptr), "header")) return false;
    // The whole second of sound goes in before the first picture; the interleaving writer sorts
    // the packets by time.
    if (recipe.withAudio && !writeAudio(format, audio, audioStream)) return false;

    std::map<std::int64_t, std::int64_t> durations;
    for (std::size_t i = 0; i < count; ++i) {
        AVFrame* frame = av_frame_alloc();
        frame->format = coder->pix_fmt;
        frame->width = width;
        frame->height = height;
        av_frame_get_buffer(frame, 0);
        if (recipe.paint && i > 0) recipe.paint(static_cast<int>(i), painted);
        fill(recipe.paint ? painted : recipe.frames[i], frame);
        frame->pts = recipe.times.empty() ? static_cast<std::int64_t>(i) * 100 : recipe.times[i];
        // Worked out in milliseconds, before pts is rescaled: times 0, 40, 200 with lastDuration
        // 100 give durations 40, 160 and 100.
        const std::int64_t next = i + 1 < count ? (recipe.times.empty() ? frame->pts + 100 : recipe.times[i + 1])
                                                : frame->pts + recipe.lastDuration;
        frame->pts = av_rescale_q(frame->pts, Millisecond, coder->time_base);
        // Rescales the end and subtracts, so each frame ends on the tick where the next begins. In
        // AVI, 300 to 500 ms is pts 3, duration 2.
        frame->pkt_duration = av_rescale_q(next, Millisecond, coder->time_base) - frame->pts;
        durations[frame->pts] = frame->pkt_duration;
        const bool ok = encode(coder, frame, stream, format, &durations);
        av_frame_free(&frame);
        if (!ok) return false;
    }
    // Encoders such as libx264 hold frames back, so without this flush the clip would lose its
    // last ones.
    if (!encode(coder, nullptr, stream, format, &durations)) return false;
    return check(av_write_trailer(format), "trailer");
}

// Follows the same order as a clip: stream, file, header, packets, trailer.
bool writeAudioOnly(const std::string& path) {
    Muxer muxer;
    if (!check(avformat_alloc_output_context2(&muxer.format, nullptr, "matroska", path.c_str()), "muxer")) return false;
    Coder audio;
    AVStream* stream = nullptr;
    if (!addAudio(muxer.format, audio, stream)) return false;
    if (!check(avio_open(&muxer.format->pb, path.c_str(), AVIO_FLAG_WRITE), "open file")) return false;
    if (!check(avformat_write_header(muxer.format, nullptr), "header")) return false;
    if (!writeAudio(muxer.format, audio, stream)) return false;
    return check(av_write_trailer(muxer.format), "trailer");
}

}  // namespace blokaro::test
