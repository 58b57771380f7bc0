#pragma once
// Independent pieces of work shared among threads of this process.

#include <cstddef>
#include <functional>

namespace scenescore {

// Runs `work(i)` for i < count on up to `jobs` threads (the caller is one of
// them), each taking the next i as it is free; the first exception is thrown
// again once every thread is done, and no new i is started after it.
void runParallel(std::size_t count, int jobs, const std::function<void(std::size_t)>& work);

}  // namespace scenescore
