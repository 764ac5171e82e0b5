// Writing a long run of scene text in batches formatted side by side on worker threads.
#pragma once

#include <cstddef>
#include <functional>

#include "scene/scene_sink.h"

// Formats the items of a batch, [first, last), into the sink it is given.
using BatchFormatter = std::function<void(SceneSink& out, std::size_t first, std::size_t last)>;

// Writes what `format` gives for the items 0 to `count` - 1 to `scene`, byte for byte as one
// call format(scene, 0, count) would. Runs of more than one batch of `batchSize` items are
// formatted by up to `workers` threads (0: one per processor) into buffers of their own, a
// bounded number at a time, and written in order. Throws std::bad_alloc when a worker runs
// out of memory.
void writeInBatches(SceneSink& scene, std::size_t count, std::size_t batchSize,
                    const BatchFormatter& format, unsigned workers = 0);
