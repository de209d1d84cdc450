#pragma once
// An X server of its own for a test: Xvfb on a display number that it picks itself, reachable
// only through its local socket (no TCP), ended with this object or with the test process.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class VirtualDisplay {
 public:
  // Starts the server with one screen of that size (24-bit colour), given more arguments (e.g.
  // "-extension", "MIT-SHM" leaves one out); throws std::runtime_error when it is not ready
  // within the timeout.
  VirtualDisplay(int width, int height, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                 const std::vector<std::string>& serverArguments = {});
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":<number>", for DISPLAY.
  const std::string& name() const { return name_; }
  // Ends the server (SIGTERM, SIGKILL after two seconds). Idempotent.
  void stop();
  // Ends the server at once (SIGKILL), as a crash does: its clients' connections break without
  // a word from it. Idempotent.
  void kill();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testsupport
