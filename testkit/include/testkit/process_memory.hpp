#pragma once
// What the test process holds in memory now, from /proc/self, for tests
// that check a long run's memory stays flat.

namespace testkit {

struct ProcessMemory {
  long residentKiB = -1;   // resident set (VmRSS)
  long anonymousKiB = -1;  // of which anonymous mappings: heaps, thread stacks
};

// -1 in a field the system does not give.
ProcessMemory processMemory();

// True in a build with the address sanitizer: it holds freed blocks back
// (its quarantine, hundreds of megabytes) and so grows any process that
// allocates, by design; memory bounds mean nothing there.
constexpr bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace testkit
