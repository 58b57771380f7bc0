/*
 * Drops two known toolkit notes and passes other messages to the handler installed before, or to
 * standard error if there was none.
 */
#include "suite/toolkit_notes.hpp"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>

namespace suite {
namespace {

QtMessageHandler previousHandler = nullptr;

void toolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (isDroppedToolkitNote(message.toStdString())) return;
  if (previousHandler != nullptr) {
    previousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

bool isDroppedToolkitNote(const std::string& message) {
  static const std::string runtimeNote = "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '";
  // The prefix match comes first, so back() is not reached with an empty message.
  return message == "This plugin does not support propagateSizeHints()" ||
         (message.compare(0, runtimeNote.size(), runtimeNote) == 0 && message.back() == '\'' &&
          message.find('\n') == std::string::npos);
}

void quietToolkitNotes() {
  static std::once_flag installed;
  // A second install would return toolkitMessage as its own predecessor, and forwarding would then
  // recurse without end.
  std::call_once(installed, [] { previousHandler = qInstallMessageHandler(toolkitMessage); });
}

}  // namespace suite
