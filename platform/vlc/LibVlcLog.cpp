#include "platform/vlc/LibVlcLog.h"

#include <vlc/vlc.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/foundation/PrintableText.h"

namespace platform::vlc {

namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
LibVlcLogSink& sink() {
  static LibVlcLogSink s;
  return s;
}

const char* levelName(LibVlcLogLevel level) {
  switch (level) {
    case LibVlcLogLevel::Debug: return "debug";
    case LibVlcLogLevel::Notice: return "info";
    case LibVlcLogLevel::Warning: return "warning";
    case LibVlcLogLevel::Error: return "error";
  }
  return "?";
}

// Where the authority of an address ends. Quotes do not end it: a password may hold one.
bool endsAuthority(unsigned char c) {
  switch (c) {
    case '/': case '?': case '#': case '"': case '<': case '>': case '`': case '\\':
    case '{': case '}': case '|': case '^': case ' ':
      return true;
    default:
      return c < 0x20 || c == 0x7f;
  }
}

// scheme://user:password@host... becomes scheme://user:***@host...; the last '@' of the
// authority ends the password, as in a URL parser.
std::string maskPasswords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t separator = text.find("://", pos);
    if (separator == std::string_view::npos) break;
    const std::size_t start = separator + 3;
    std::size_t end = start;
    while (end < text.size() && !endsAuthority(static_cast<unsigned char>(text[end]))) ++end;
    out.append(text.substr(pos, start - pos));
    const std::string_view authority = text.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    const std::size_t colon = at == std::string_view::npos ? at : authority.substr(0, at).find(':');
    if (colon != std::string_view::npos) {
      out.append(authority.substr(0, colon + 1)).append("***").append(authority.substr(at));
    } else {
      out.append(authority);
    }
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

void writeToStandardError(LibVlcLogLevel level, const std::string& module, const std::string& text) {
  std::fprintf(stderr, "[libvlc] %s%s%s: %s\n", module.c_str(), module.empty() ? "" : " ",
               levelName(level), text.c_str());
}

void deliver(LibVlcLogLevel level, const std::string& module, const std::string& text) {
  std::lock_guard lock(sinkMutex());
  if (sink())
    sink()(level, module, text);
  else
    writeToStandardError(level, module, text);
}

// Runs on libVLC's threads. It reads the message's own context and calls nothing else of libVLC.
void onMessage(void* data, int level, const libvlc_log_t* context, const char* format, va_list args) {
  const auto verbosity = reinterpret_cast<std::intptr_t>(data);
  const bool shown = level == LIBVLC_ERROR || (level == LIBVLC_NOTICE && verbosity >= 0) ||
                     (level == LIBVLC_WARNING && verbosity >= 1) || (level == LIBVLC_DEBUG && verbosity >= 2);
  if (!shown) return;
  std::vector<char> buffer(512);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
  va_end(copy);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) >= buffer.size()) {
    buffer.resize(static_cast<std::size_t>(length) + 1);
    va_copy(copy, args);
    std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
  }
  const char* module = nullptr;
  libvlc_log_get_context(context, &module, nullptr, nullptr);
  const LibVlcLogLevel ours = level >= LIBVLC_ERROR     ? LibVlcLogLevel::Error
                              : level >= LIBVLC_WARNING ? LibVlcLogLevel::Warning
                                                        : LibVlcLogLevel::Notice;
  deliver(ours, module ? printableLogText(module) : std::string(),
          printableLogText(std::string_view(buffer.data(), static_cast<std::size_t>(length))));
}

}  // namespace

std::string printableLogText(std::string_view text) {
  return foundation::printableText(maskPasswords(text));
}

int libVlcVerbosity(const std::vector<std::string>& options) {
  int verbosity = 0;
  for (const auto& option : options) {
    if (option == "--quiet" || option == "-q") {
      verbosity = -1;
    } else if (option.size() >= 2 && option[0] == '-' && option[1] == 'v' &&
               option.find_first_not_of('v', 1) == std::string::npos) {
      verbosity = static_cast<int>(option.size()) - 1;  // -v, -vv
    } else if (option.rfind("--verbose=", 0) == 0) {
      try {
        verbosity = std::stoi(option.substr(10));
      } catch (const std::exception&) {
      }
    }
  }
  return verbosity;
}

void routeLibVlcLog(libvlc_instance_t* instance, int verbosity) {
  libvlc_log_set(instance, &onMessage, reinterpret_cast<void*>(static_cast<std::intptr_t>(verbosity)));
}

void setLibVlcLogSink(LibVlcLogSink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace platform::vlc
