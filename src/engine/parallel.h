// The shared work-stealing pool (oneTBB) behind the engine's parallel pixel work.
//
// Callers use these helpers rather than TBB directly, so that results always come back in key
// order and tests can pin the number of threads to compare parallel output with serial output.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace ivelorn {

// Calls f(i) for every i in [0, n) on the pool and waits for all of them.
template <class F>
void parallel_for_each_index(size_t n, F&& f) {
    tbb::parallel_for(size_t{0}, n, [&](size_t i) { f(i); });
}

// Calls f(begin, end) over disjoint ranges covering [0, n), on the pool when `pooled`, else at
// once on this thread (small jobs, where handing work to the pool costs more than it saves).
template <class F>
void for_each_range(size_t n, bool pooled, F&& f) {
    if (n == 0) return;
    if (!pooled) {
        f(size_t{0}, n);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n),
                      [&](const tbb::blocked_range<size_t>& r) { f(r.begin(), r.end()); });
}

// Maps every item through f on the pool; the results keep the order of the items.
template <class T, class F>
auto parallel_map_ordered(const std::vector<T>& items, F&& f) {
    using R = decltype(f(items[0]));
    std::vector<R> out(items.size());
    tbb::parallel_for(size_t{0}, items.size(), [&](size_t i) { out[i] = f(items[i]); });
    return out;
}

// Runs f with the pool limited to `threads` workers (tests and benchmarks of 1 thread vs N).
template <class F>
decltype(auto) with_thread_count(int threads, F&& f) {
    tbb::task_arena arena(threads);
    return arena.execute(std::forward<F>(f));
}

}  // namespace ivelorn
