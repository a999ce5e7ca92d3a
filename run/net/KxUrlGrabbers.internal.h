// Sizes the grabbers' workers read in.
#pragma once

#include <cstddef>

namespace kx {

// Local files are copied in blocks of this size, one progress event each.
constexpr size_t KxLocalFileBlockSize = 64 * 1024;
// The network grabbers read in blocks of this size, one progress event each.
constexpr long KxNetworkBlockSize = 256 * 1024;

}  // namespace kx
