#include "testkit/process_memory.hpp"

#include <fstream>
#include <string>

namespace testkit {
namespace {

// The value of the "NAME:  123 kB" line of a /proc file, or -1.
long fieldKiB(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

}  // namespace

ProcessMemory processMemory() {
  ProcessMemory m;
  m.residentKiB = fieldKiB("/proc/self/status", "VmRSS");
  m.anonymousKiB = fieldKiB("/proc/self/smaps_rollup", "Anonymous");
  return m;
}

}  // namespace testkit
