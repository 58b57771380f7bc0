#pragma once
// Console text of the programs. Drivers print through a Console so that a
// test can read exactly what a user would see on standard output, and,
// apart from it, the lines a program writes on standard error when it could
// not open what it was asked to.

#include <cstdio>
#include <string>

namespace suite {

class Console {
 public:
  virtual ~Console() = default;
  // printf-style formatting; the formatted text goes to write().
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void write(const std::string& text) = 0;

  // The same for standard error. Unless a console keeps them itself, the
  // lines go to the process's standard error, after standard output has
  // been flushed so that the two keep their order on a terminal.
  void printError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void writeError(const std::string& text);
};

// Standard output, flushed after every write so that lines reach a pipe as
// they are printed.
class StdoutConsole final : public Console {
 public:
  void write(const std::string& text) override;
};

// Keeps everything written, for tests: standard output in text(),
// standard error in errors().
class RecordingConsole final : public Console {
 public:
  void write(const std::string& text) override { text_ += text; }
  void writeError(const std::string& text) override { errors_ += text; }
  const std::string& text() const { return text_; }
  const std::string& errors() const { return errors_; }
  void clear() {
    text_.clear();
    errors_.clear();
  }

 private:
  std::string text_;
  std::string errors_;
};

}  // namespace suite
