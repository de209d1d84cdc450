#pragma once
// libVLC's messages, written as the application's own log lines instead of libVLC's raw output:
// the levels that libVLC's verbosity shows (by default errors and notices, as libVLC's own
// output has them; "--verbose=1" or "-v" adds warnings, "--verbose=2" or "-vv" debug messages,
// "--quiet" or "-q" leaves errors only), control characters and invalid
// UTF-8 escaped, the password of any address (scheme://user:password@host) masked, and long
// messages cut short. A server's bytes and a camera's password reach libVLC's messages; neither
// reaches the terminal.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct libvlc_instance_t;

namespace platform::vlc {

enum class LibVlcLogLevel { Debug, Notice, Warning, Error };

// libVLC's verbosity (0: errors and notices, 1: and warnings, 2: and debug; -1: errors only)
// that an instance's option texts ask for; the last that says so counts.
int libVlcVerbosity(const std::vector<std::string>& options);

// From now on, the instance's messages of that verbosity go to the log sink (standard error by
// default).
void routeLibVlcLog(libvlc_instance_t* instance, int verbosity);

// A message's text as it is written: passwords masked, then made printable
// (foundation::printableText).
std::string printableLogText(std::string_view text);

// Receives each message that is written: level, module name (may be empty) and printable text.
// Called on libVLC's threads.
using LibVlcLogSink = std::function<void(LibVlcLogLevel, const std::string& module, const std::string& text)>;
// Installs a sink in place of standard error (tests); nullptr restores it.
void setLibVlcLogSink(LibVlcLogSink sink);

}  // namespace platform::vlc
