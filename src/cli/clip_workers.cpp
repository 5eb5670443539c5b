/*
 * Chooses how many workers convert a clip and builds them. Each worker's sink stores the converted
 * frame in the worker itself, and take later hands it to the consumer. A worker's next frame must
 * wait for that take, as it overwrites the last.
 */
#include "cli/clip_workers.h"

#include <sched.h>

#include <algorithm>

#include "render/renderers.h"

namespace blokaro::cli {

std::size_t clipWorkerCount() {
    // The cores this process may run on (taskset's), not the machine's.
    cpu_set_t set;
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    // Half the cores: 1 core still gives 1 worker, 8 give 4 and 16 stop at 6.
    return std::clamp<std::size_t>(static_cast<std::size_t>(cores) / 2, 1, 6);
}

ChunkWorkers::Worker::Worker(const ChunkingOptions& options)
    : converter(options), sink(converter, [this](const ChunkImage& made) -> Result<void> {
          chunk = made;
          return {};
      }) {}

ChunkWorkers::ChunkWorkers(const ChunkingOptions& options, std::size_t count, Consumer consumer)
    : consumer_(std::move(consumer)) {
    // The sink's callback holds the worker's address, so workers live on the heap and stay put
    // when the vector grows.
    for (std::size_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>(options));
}

ScreenWorkers::Worker::Worker(const ScreenOptions& options, bool report)
    : converter(options), sink(converter, [this, report](const ScreenImage& made) -> Result<void> {
          screen = made;
          // A repeated frame has the error of the one before.
          if (report && !converter.repeated()) {
              auto preview = std::make_unique<PreviewImage>();
              renderScreenPreview(screen, PictureMode::Color, *preview);
              error = meanColourError(converter.source(), *preview);
          }
          return {};
      }) {}

ScreenWorkers::ScreenWorkers(const ScreenOptions& options, bool report, std::size_t count, Consumer consumer)
    : consumer_(std::move(consumer)) {
    for (std::size_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>(options, report));
}

}  // namespace blokaro::cli
