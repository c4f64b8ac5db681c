// The stand-ins' bounded logs: a vector used as a ring once it holds its
// most, `head` the oldest entry. Entries are overwritten in place, so their
// buffers are reused and nothing is erased from the front.
#pragma once

#include <stddef.h>

#include <vector>

namespace rovo_ring {

// The entry to fill next: a new one until `max` are held, then the oldest.
template <typename T>
T& next_slot(std::vector<T>& ring, size_t& head, size_t max) {
    if (ring.size() < max) return ring.emplace_back();
    T& slot = ring[head];
    head = (head + 1) % max;
    return slot;
}

// The entries, oldest first.
template <typename T>
std::vector<T> in_order(const std::vector<T>& ring, size_t head) {
    std::vector<T> out;
    out.reserve(ring.size());
    const auto oldest = ring.begin() + static_cast<std::ptrdiff_t>(head);
    out.insert(out.end(), oldest, ring.end());
    out.insert(out.end(), ring.begin(), oldest);
    return out;
}

}  // namespace rovo_ring
