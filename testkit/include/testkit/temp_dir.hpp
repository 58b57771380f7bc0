#pragma once
// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes; and reading back a file that a
// test or a program wrote.

#include <string>

namespace testkit {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Every byte of the file at `path`; empty when it cannot be read.
std::string fileText(const std::string& path);

}  // namespace testkit
