/*
 * Runs a function in a forked child and brings its string back through a pipe; a child that
 * crashes or exits with a nonzero status yields "child failed" instead.
 */
#include "testkit/in_child.hpp"

#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

std::string inChild(const std::function<std::string()>& work) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const std::string answer = work();
    if (write(pipeEnds[1], answer.data(), answer.size()) < 0) _exit(2);
    _exit(0);
  }
  // While the parent held this end open, its own read loop would never see end of file.
  close(pipeEnds[1]);
  std::string answer;
  char buffer[512];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  // Waiting comes after reading: a child whose answer overfills the pipe blocks until someone
  // reads it.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return answer;
}

}  // namespace testkit
