// The version of the published tables: it moves on whenever a property is
// added to, replaced in or removed from a class's table while running, so
// that a property found by name before still holds while it stands still.
#pragma once

#include <atomic>
#include <cstdint>

namespace vcl {

extern std::atomic<uint64_t> PublishedTablesChangeCount;
inline uint64_t PublishedTablesVersion() { return PublishedTablesChangeCount.load(std::memory_order_relaxed); }

}  // namespace vcl
