#include "platform/vlc/LibVlcLog.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/foundation/PrintableText.h"
#include "platform/foundation/URL.h"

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

// Characters of the user name of an address written without its scheme: those of RFC 3986's
// user information but the colon, and not the quotes and brackets that enclose an address.
bool isUserNameChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '%': case '!': case '$': case '&': case '*':
    case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// What may come just before an address written without its scheme, as libVLC's debug messages
// write them ("path `user:password@host/path'", "location='user:password@host/path'").
bool opensAddress(char c) {
  switch (c) {
    case ' ': case '\t': case '\'': case '"': case '`': case '(': case '[': case '<':
      return true;
    default:
      return false;
  }
}

// scheme://user:password@host... becomes scheme://user:***@host..., and so does
// user:password@host... where a word starts; the last '@' of the authority ends the password,
// as in a URL parser. Linear in the text: a server's bytes reach these messages.
std::string maskPasswords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;      // text before this is in `out`
  std::size_t noAtBefore = 0;  // an authority that starts before this ends there without an '@'
  // Masks the password of the authority that starts at `start`, when it has one; answers where
  // the authority ends.
  const auto maskAuthority = [&](std::size_t start) {
    if (start < noAtBefore) return noAtBefore;
    std::size_t end = start;
    while (end < text.size() && !endsAuthority(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view authority = text.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) {
      noAtBefore = end;
      return end;
    }
    const std::size_t colon = authority.substr(0, at).find(':');
    if (colon != std::string_view::npos) {
      out.append(text.substr(copied, start + colon + 1 - copied)).append("***");
      copied = start + at;
    }
    return end;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, 3) == "://") {
      i = maskAuthority(i + 3);
      continue;
    }
    if ((i == 0 || opensAddress(text[i - 1])) && isUserNameChar(static_cast<unsigned char>(text[i]))) {
      std::size_t name = i;
      while (name < text.size() && isUserNameChar(static_cast<unsigned char>(text[name]))) ++name;
      if (name < text.size() && text[name] == ':') {
        const std::size_t maskedBefore = copied;
        const std::size_t end = maskAuthority(i);
        if (copied != maskedBefore) {
          i = end;
          continue;
        }
      }
      i = name;  // no address starts inside the name
      continue;
    }
    ++i;
  }
  out.append(text.substr(copied));
  return out;
}

// Each occurrence of any of `secrets` (longest first) becomes ***. Each secret is searched for
// once per occurrence, whatever the others.
std::string maskSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::vector<std::size_t> next(secrets.size());
  for (std::size_t k = 0; k < secrets.size(); ++k) next[k] = text.find(secrets[k]);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t first = std::string_view::npos, length = 0;
    for (std::size_t k = 0; k < secrets.size(); ++k) {
      if (next[k] < pos) next[k] = text.find(secrets[k], pos);
      if (next[k] < first) first = next[k], length = secrets[k].size();  // longest first wins a tie
    }
    if (first == std::string_view::npos) break;
    out.append(text.substr(pos, first - pos)).append("***");
    pos = first + length;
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

LibVlcLogLevel levelOf(int level) {
  switch (level) {
    case LIBVLC_DEBUG: return LibVlcLogLevel::Debug;
    case LIBVLC_NOTICE: return LibVlcLogLevel::Notice;
    case LIBVLC_WARNING: return LibVlcLogLevel::Warning;
    default: return LibVlcLogLevel::Error;
  }
}

// Runs on libVLC's threads. It reads the message's own context and calls nothing else of libVLC.
void onMessage(void* data, int level, const libvlc_log_t* context, const char* format, va_list args) {
  const auto& log = *static_cast<const LibVlcLog*>(data);
  const int verbosity = log.verbosity();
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
  deliver(levelOf(level), module ? printableLogText(module) : std::string(),
          log.printable(std::string_view(buffer.data(), static_cast<std::size_t>(length))));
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

void LibVlcLog::addAddress(std::string_view address) {
  const auto url = foundation::URL::fromString(address);
  if (!url || url->password().empty()) return;
  const std::string& password = url->password();
  std::lock_guard lock(mutex_);
  for (std::string form : {password, foundation::percentDecoded(password)}) {
    if (form.empty() || std::find(passwords_.begin(), passwords_.end(), form) != passwords_.end()) continue;
    passwords_.push_back(std::move(form));
  }
  std::stable_sort(passwords_.begin(), passwords_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string LibVlcLog::printable(std::string_view text) const {
  std::string masked;
  {
    std::lock_guard lock(mutex_);
    masked = maskSecrets(text, passwords_);
  }
  return printableLogText(masked);  // after: a decoded password may hold bytes that get escaped
}

void routeLibVlcLog(libvlc_instance_t* instance, const LibVlcLog& log) {
  libvlc_log_set(instance, &onMessage, const_cast<LibVlcLog*>(&log));
}

void setLibVlcLogSink(LibVlcLogSink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace platform::vlc
