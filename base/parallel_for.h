// Running independent tasks side by side on worker threads.
#pragma once

#include <cstddef>
#include <functional>

// Calls task(i) once for each i in [0, count), on up to `workers` threads (0: one per
// usable processor, at most eight) taking the next index as they finish. Runs on the calling thread
// alone when there is one task or one worker, or when no thread can be started. The first
// exception a task throws is thrown again here once all threads have stopped; the tasks not
// yet started are then left out.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& task,
                 unsigned workers = 0);

// The worker count that parallelFor and the batch writer take for 0: one per processor, at
// most eight.
unsigned defaultWorkers();

// The processors this process may run on (its affinity mask, which taskset, containers and
// batch systems narrow), at least 1; the machine's count when the mask cannot be read.
unsigned usableProcessors();
