#pragma once
// The common file dialog, with the choice itself behind a replaceable
// chooser so that tests can script it.

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace dialogkit {

class Dialog;

constexpr unsigned kOfnHideReadOnly = 0x4;
constexpr unsigned kOfnOverwritePrompt = 0x2;

// What a file dialog asks for.
struct FileDialogRequest {
  bool open = true;
  std::string defaultExtension;
  std::string fileName;
  unsigned flags = 0;
  std::string filter;                    // "Name|patterns|Name|patterns||"
  std::vector<std::string> nameFilters;  // the same in the toolkit's form
  QWidget* owner = nullptr;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // True with the chosen file's full path; false when cancelled.
  virtual bool choose(const FileDialogRequest& request, std::string* path) = 0;
};
// Null puts the toolkit's file dialog back.
void setFileChooser(FileChooser* chooser);

// "Name (a; b)|a; b|...||" to the toolkit's "Name (a b)" filters: patterns
// are split at ';' and trimmed, a trailing "(...)" of the name is replaced
// by the pattern list, and "*.*" becomes "*" (every file, as on Windows).
std::vector<std::string> toNameFilters(const std::string& filter);

class FileDialog {
 public:
  FileDialog(bool open, const char* defaultExtension, const char* fileName, unsigned flags, const char* filter,
             Dialog* parent);
  // kIdOk when a file was chosen, kIdCancel otherwise.
  std::intptr_t DoModal();
  std::string GetPathName() const { return path_; }
  const FileDialogRequest& request() const { return request_; }

 private:
  FileDialogRequest request_;
  Dialog* parent_;
  std::string path_;
};

}  // namespace dialogkit
