#pragma once
// Console text of the programs. Drivers print through a Console so that a
// test can read exactly what a user would see on standard output.

#include <cstdio>
#include <string>

namespace suite {

class Console {
 public:
  virtual ~Console() = default;
  // printf-style formatting; the formatted text goes to write().
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void write(const std::string& text) = 0;
};

// Standard output, flushed after every write so that lines reach a pipe as
// they are printed.
class StdoutConsole final : public Console {
 public:
  void write(const std::string& text) override;
};

// Keeps everything written, for tests.
class RecordingConsole final : public Console {
 public:
  void write(const std::string& text) override { text_ += text; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace suite
