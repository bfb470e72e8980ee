#pragma once
// Secrets drawn from the system's random source.
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "base/result.h"

namespace vornel {

// Fills up to `length` bytes like getrandom(2): the count, or -1 with errno set.
using RandomSource = ssize_t (*)(void* buffer, std::size_t length);

ssize_t system_random(void* buffer, std::size_t length);

// `bytes` random bytes as lower-case hexadecimal. A source that keeps failing gives an error
// instead of a loop without end.
Result<std::string> random_hex(std::size_t bytes, RandomSource source = system_random);

}  // namespace vornel
