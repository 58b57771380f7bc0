/*
 * Formats printf-style arguments into one string and passes it to write(), which StdoutConsole
 * implements by flushing stdout after each text.
 */
#include "suite/console.hpp"

#include <cstdarg>
#include <vector>

namespace suite {

void Console::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring consumes a va_list, so it runs on a copy and `args` stays fresh for the formatting
  // pass.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    write(std::string(buffer.data(), static_cast<size_t>(length)));
  }
  va_end(args);
}

void StdoutConsole::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace suite
