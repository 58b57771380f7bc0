/*
 * Shows a modal file dialog through a replaceable chooser and translates '|'-separated filter
 * strings into Qt name filters. The constructor fills a request once, with the filters already
 * translated; DoModal adds the owner, hands the request to the installed chooser or else to the Qt
 * one, and turns the answer into an OK or Cancel id. The path is left empty after a cancelled run.
 */
#include "dialogkit/file_dialog.hpp"

#include "dialogkit/window.hpp"

#include <QDialog>
#include <QFileDialog>
#include <QStringList>

namespace dialogkit {
namespace {

// Not owned here: whoever installs a chooser must keep it alive while it is set. Null selects the
// Qt dialog.
FileChooser* g_chooser = nullptr;

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Empty parts are kept, so "a||" gives "a", "" and "". toNameFilters needs this to keep names and
// patterns paired.
std::vector<std::string> split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = s.find(separator, start);
    parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

class ToolkitFileDialog : public FileChooser {
 public:
  bool choose(const FileDialogRequest& request, std::string* path) override {
    QFileDialog dialog(request.owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.open && !(request.flags & kOfnOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    QStringList filters;
    for (const std::string& f : request.nameFilters) filters << QString::fromStdString(f);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      dialog.selectNameFilter(filters.front());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *path = dialog.selectedFiles().front().toStdString();
    return true;
  }
};

}  // namespace

void setFileChooser(FileChooser* chooser) { g_chooser = chooser; }

std::vector<std::string> toNameFilters(const std::string& filter) {
  std::vector<std::string> out;
  const std::vector<std::string> fields = split(filter, '|');
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    std::string name = trimmed(fields[i]);
    if (name.empty()) break;  // "||" ends the list
    std::string patterns;
    for (const std::string& raw : split(fields[i + 1], ';')) {
      std::string pattern = trimmed(raw);
      if (pattern.empty()) continue;
      // As a wildcard "*.*" would demand a dot in the name; "*" also matches names without an
      // extension.
      if (pattern == "*.*") pattern = "*";
      if (!patterns.empty()) patterns += ' ';
      patterns += pattern;
    }
    // A pattern list already in the name is cut off here, or it would appear twice once the
    // translated one is appended.
    if (!name.empty() && name.back() == ')') {
      const auto open = name.rfind('(');
      if (open != std::string::npos) name = trimmed(name.substr(0, open));
    }
    out.push_back(name + " (" + patterns + ")");
  }
  return out;
}

FileDialog::FileDialog(bool open, const char* defaultExtension, const char* fileName, unsigned flags,
                       const char* filter, Dialog* parent)
    : parent_(parent) {
  request_.open = open;
  request_.defaultExtension = defaultExtension != nullptr ? defaultExtension : "";
  request_.fileName = fileName != nullptr ? fileName : "";
  request_.flags = flags;
  request_.filter = filter != nullptr ? filter : "";
  request_.nameFilters = toNameFilters(request_.filter);
}

std::intptr_t FileDialog::DoModal() {
  static ToolkitFileDialog toolkitDialog;
  // The owner is looked up on each run, because the parent's widget is not read in the
  // constructor.
  request_.owner = parent_ != nullptr ? parent_->widget() : nullptr;
  FileChooser* chooser = g_chooser != nullptr ? g_chooser : &toolkitDialog;
  path_.clear();
  // A chooser may have written to the path before it returned false, so the path is cleared again.
  if (!chooser->choose(request_, &path_)) {
    path_.clear();
    return kIdCancel;
  }
  return kIdOk;
}

}  // namespace dialogkit
