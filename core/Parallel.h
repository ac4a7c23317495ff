// Splits one long, evenly divisible step of a build (distance-field rows,
// per-ring smoothing) over a few threads of its own. The build already runs
// on a background worker; its helpers inherit that worker's lowered priority.
#pragma once
#include <cstddef>
#include <functional>

namespace dvk {

// Threads ParallelFor uses at most: up to 4, never more than the machine has.
size_t ParallelWorkers();

// Calls item(worker, index) once for every index in 0..count-1, spread over
// at most ParallelWorkers() threads (the calling thread is worker 0); worker
// is below ParallelWorkers(), and no two calls with the same worker overlap.
// Indices are handed out in rising runs as workers become free. Fewer than
// minPerWorker indices per worker run on fewer threads, down to the calling
// thread alone. Returns once every call has returned; the first exception
// thrown by a call is rethrown here after the others have stopped taking
// indices.
void ParallelFor(size_t count, size_t minPerWorker,
                 const std::function<void(size_t worker, size_t index)>& item);

}  // namespace dvk
