#pragma once
// libVLC's messages, written as the application's own log lines instead of libVLC's raw output:
// the levels that libVLC's verbosity shows (by default errors and notices, as libVLC's own
// output has them; "--verbose=1" or "-v" adds warnings, "--verbose=2" or "-vv" debug messages,
// "--quiet" or "-q" leaves errors only), each under its own name (debug, info, warning, error),
// control characters and invalid UTF-8 escaped, the password of any address masked (written
// with its scheme, scheme://user:password@host, or without, user:password@host, as libVLC's
// debug messages write it), and long messages cut short. Each instance's log also masks the
// passwords of the addresses its media are made with wherever they appear. A server's bytes
// and a camera's password reach libVLC's messages; neither reaches the terminal.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct libvlc_instance_t;

namespace platform::vlc {

enum class LibVlcLogLevel { Debug, Notice, Warning, Error };

// libVLC's verbosity (0: errors and notices, 1: and warnings, 2: and debug; -1: errors only)
// that an instance's option texts ask for; the last that says so counts.
int libVlcVerbosity(const std::vector<std::string>& options);

// The log of one libVLC instance: the verbosity that its options ask for, and the passwords of
// the addresses that its media are made with.
class LibVlcLog {
 public:
  explicit LibVlcLog(int verbosity) : verbosity_(verbosity) {}
  LibVlcLog(const LibVlcLog&) = delete;
  LibVlcLog& operator=(const LibVlcLog&) = delete;

  int verbosity() const { return verbosity_; }
  // From now on, the password of `address` (scheme://user:password@host...), as written there
  // and percent-decoded, shows as *** wherever a message holds it. An empty password adds
  // nothing. Call it before libVLC sees the address.
  void addAddress(std::string_view address);
  // A message's text as this instance's log writes it.
  std::string printable(std::string_view text) const;

 private:
  const int verbosity_;
  mutable std::mutex mutex_;  // addAddress() on the main thread, printable() on libVLC's threads
  std::vector<std::string> passwords_;  // longest first
};

// From now on, the instance's messages go to the log sink (standard error by default) as `log`
// says. `log` must outlive the routing: until libvlc_log_unset() has returned (which waits for
// the messages in flight) or the instance is destroyed.
void routeLibVlcLog(libvlc_instance_t* instance, const LibVlcLog& log);

// A message's text as every instance's log writes it: the password of any address masked, then
// made printable (foundation::printableText).
std::string printableLogText(std::string_view text);

// Receives each message that is written: level, module name (may be empty) and printable text.
// Called on libVLC's threads.
using LibVlcLogSink = std::function<void(LibVlcLogLevel, const std::string& module, const std::string& text)>;
// Installs a sink in place of standard error (tests); nullptr restores it.
void setLibVlcLogSink(LibVlcLogSink sink);

}  // namespace platform::vlc
