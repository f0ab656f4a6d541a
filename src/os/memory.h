// How much memory this process can still count on, for readers that must refuse a file before
// it makes them allocate more than the machine has.
#pragma once

#include <cstdint>

namespace ivelorn::os {

// The physical memory of the machine or, when an address-space limit is set and leaves less, what
// is left below that limit; at least 64 MiB.
uint64_t memory_available_bytes();

}  // namespace ivelorn::os
