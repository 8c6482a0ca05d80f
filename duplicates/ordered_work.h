#pragma once
// Work cut into numbered chunks, done by the calling thread and helpers, and handed on in order on the
// calling thread: the duplicate actions change files on every core while their report keeps the
// order of the groups.

#include <cstddef>
#include <functional>

namespace corvid {

// Runs work(chunk, worker) for every chunk in [0, count), on the calling thread (worker 0) and
// `helpers` more threads (workers 1 to helpers), each chunk once; a worker takes the lowest chunk
// nobody has taken, and no helper takes one more than `ahead` chunks past the one the caller hands
// on. Calls deliver(chunk) on the calling thread for each chunk in order, once its work is done.
// An exception of `work` on a helper reaches the caller when its chunk's turn comes; the other chunks'
// work is finished first. Blocking.
void RunInOrder(std::size_t count, unsigned helpers, std::size_t ahead,
                const std::function<void(std::size_t chunk, unsigned worker)>& work,
                const std::function<void(std::size_t chunk)>& deliver);

}  // namespace corvid
