// import of a video clip: a 10 s 1080p H.264 clip (made here by FFmpeg's
// encoder) into chunk frames by the blokaro-cli program, against decoding
// the same clip with FFmpeg's libraries in this process, as `ffmpeg -i clip
// -f null -` does (every frame decoded, on FFmpeg's automatic threads, none
// converted), and against that command itself where it is installed
// (ffmpegRatio). Goal: within 2x on 8 cores or more; run it under `taskset
// -c 0-3` for the figure on 4 cores. Also reported: the peak memory of
// blokaro-cli and of its helper blokaro-video (goal: under 256 MiB each).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "clip_encoder.h"
#include "picture_encoders.h"
#include "process_watch.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

constexpr int ClipFrames = 250;  // 10 s at 25 frames a second

const test::ScratchFolder& clipFolder() {
    static const test::ScratchFolder folder;
    return folder;
}

// Moving colour waves with a little noise, which H.264 must spend bits on.
const std::string& clipFile() {
    static const std::string path = [] {
        const std::string file = clipFolder() / "clip.mp4";
        test::ClipRecipe recipe;
        recipe.codec = test::ClipCodec::H264;
        recipe.container = "mp4";
        recipe.crf = 23;
        recipe.count = ClipFrames;
        recipe.lastDuration = 40;
        recipe.times.resize(ClipFrames);
        for (int i = 0; i < ClipFrames; ++i) recipe.times[static_cast<std::size_t>(i)] = 40 * i;
        recipe.paint = [](int index, RgbaImage& frame) {
            if (frame.pixels.empty()) frame = test::solidImage(1920, 1080, 0, 0, 0);
            const double phase = index * 0.08;
            std::uint32_t seed = static_cast<std::uint32_t>(index) * 2654435761u;
            for (int y = 0; y < 1080; ++y)
                for (int x = 0; x < 1920; ++x) {
                    std::uint8_t* p = frame.row(y) + 4 * x;
                    seed = seed * 1103515245u + 12345u;
                    const int noise = static_cast<int>((seed >> 16) & 15) - 8;
                    const double wave = std::sin(x * 0.01 + phase) + std::cos(y * 0.013 - phase * 0.7);
                    p[0] = static_cast<std::uint8_t>(std::clamp(127 + static_cast<int>(60 * wave) + noise, 0, 255));
                    p[1] = static_cast<std::uint8_t>((x / 4 + y / 4 + index * 3) & 0xFF);
                    p[2] = static_cast<std::uint8_t>(std::clamp(127 - static_cast<int>(60 * wave) + noise, 0, 255));
                }
        };
        test::writeClip(recipe, file);
        return file;
    }();
    return path;
}

// Every frame of the clip decoded, as FFmpeg's command does with -f null.
double libraryDecodeSeconds(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    decoder->thread_count = 0;  // FFmpeg's own choice, as its command makes
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) ++frames;
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    benchmark::DoNotOptimize(frames);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The pids of a process's children.
std::vector<pid_t> childrenOf(pid_t process) {
    std::ifstream list("/proc/" + std::to_string(process) + "/task/" + std::to_string(process) + "/children");
    std::vector<pid_t> children;
    pid_t child = 0;
    while (list >> child) children.push_back(child);
    return children;
}

struct ClipRun {
    bool ok = false;
    double seconds = 0, cliMiB = 0, helperMiB = 0;
};

// blokaro-cli run to its end, its memory and its helper's watched every millisecond.
ClipRun runImport(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ClipRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    long cliKiB = 0, helperKiB = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
        cliKiB = std::max(cliKiB, residentPeakKiB(child));
        for (const pid_t helper : childrenOf(child)) helperKiB = std::max(helperKiB, residentPeakKiB(helper));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cliMiB = static_cast<double>(cliKiB) / 1024;
    run.helperMiB = static_cast<double>(helperKiB) / 1024;
    run.ok = ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void importClipProgram(benchmark::State& state, const char* as) {
    const std::string& clip = clipFile();
    const std::vector<std::string> command = {blokaroCli(), "import", std::string("--as=") + as, clip,
                                              clipFolder() / (std::string("out.") + (as[0] == 'c' ? "chk" : "scr"))};
    double seconds = 0, baseline = 0, commandSeconds = 0, cliMiB = 0, helperMiB = 0;
    // FFmpeg's own command too, where it is installed (scripts/install-deps test).
    const std::string ffmpeg = "/usr/bin/ffmpeg";
    const bool withCommand = ::access(ffmpeg.c_str(), X_OK) == 0;
    for (auto _ : state) {
        const ClipRun run = runImport(command);
        if (!run.ok) {
            state.SkipWithError(("could not run " + command.front() + " (set BLOKARO_CLI)").c_str());
            return;
        }
        seconds += run.seconds;
        cliMiB = std::max(cliMiB, run.cliMiB);
        helperMiB = std::max(helperMiB, run.helperMiB);
        baseline += libraryDecodeSeconds(clip);
        if (withCommand) commandSeconds += runProcess({ffmpeg, "-v", "error", "-i", clip, "-f", "null", "-"}).seconds;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["seconds"] = seconds / runs;
    state.counters["decodeSeconds"] = baseline / runs;
    state.counters["ratio"] = seconds / baseline;
    if (withCommand) {
        state.counters["ffmpegSeconds"] = commandSeconds / runs;
        state.counters["ffmpegRatio"] = seconds / commandSeconds;
    }
    state.counters["cliPeakMiB"] = cliMiB;
    state.counters["helperPeakMiB"] = helperMiB;
    cpu_set_t cores;
    state.counters["cores"] = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
}

void importClipToChunks(benchmark::State& state) { importClipProgram(state, "chunk"); }
BENCHMARK(importClipToChunks)->Unit(benchmark::kMillisecond)->Iterations(5);

void importClipToScreens(benchmark::State& state) { importClipProgram(state, "screen"); }
BENCHMARK(importClipToScreens)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace blokaro::bench
