// The process's own resident memory, read from /proc, for the benchmarks
// that print a peak beside its target.
#pragma once

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace orvane::bench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or 0 when absent.
inline std::uint64_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::strtoull(line.c_str() + length + 1, nullptr, 10);
  }
  return 0;
}

// Hands freed memory back and resets the kernel's peak-RSS mark to the
// present resident size, so the next peak read is that of the next phase.
inline void reset_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace orvane::bench
