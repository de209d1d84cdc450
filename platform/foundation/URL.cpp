/*
 * Parses URI references with uriparser into a URL's scheme, host, port, password and decoded path,
 * and builds file URLs by escaping a path. The parsed text is stored whole as the absolute string,
 * which is what equality compares.
 */
#include "platform/foundation/URL.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform::foundation {

namespace {
std::string range(const UriTextRangeA& r) {
  // uriparser leaves both pointers null for an absent component, which reads as empty.
  return r.first && r.afterLast ? std::string(r.first, r.afterLast) : std::string();
}

}  // namespace

std::string percentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The escape needs both digits inside the text, so "%4" at the end and "%zz" are copied as
    // written.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // uriparser stops at the first byte it cannot take; require it to consume the whole text.
  UriUriA uri;
  const char* errorPos = nullptr;
  const std::string owned(text);
  if (uriParseSingleUriExA(&uri, owned.data(), owned.data() + owned.size(), &errorPos) !=
      URI_SUCCESS) {
    return std::nullopt;
  }
  URL url;
  url.text_ = owned;
  url.scheme_ = range(uri.scheme);
  std::transform(url.scheme_.begin(), url.scheme_.end(), url.scheme_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  url.host_ = range(uri.hostText);
  if (const std::string userInfo = range(uri.userInfo); userInfo.find(':') != std::string::npos)
    url.password_ = userInfo.substr(userInfo.find(':') + 1);
  const std::string port = range(uri.portText);
  if (!port.empty()) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The digits must fill the whole port and fit 16 bits, so "99999" makes the URL none.
    if (ec != std::errc() || ptr != port.data() + port.size() || value > 65535) {
      uriFreeUriMembersA(&uri);
      return std::nullopt;
    }
    url.port_ = value;
  }
  std::string path;
  if (uri.absolutePath || (uri.hostText.first != nullptr && uri.pathHead)) path = "/";
  for (auto* seg = uri.pathHead; seg; seg = seg->next) {
    path += range(seg->text);
    if (seg->next) path += "/";
  }
  url.path_ = percentDecoded(path);
  uriFreeUriMembersA(&uri);
  return url;
}

URL URL::fileURL(const std::string& absolutePath) {
  URL url;
  url.scheme_ = "file";
  url.path_ = absolutePath;
  // Escape what a URI may not hold; keep '/'.
  std::string escaped;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : absolutePath) {
    if (std::isalnum(c) || std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) !=
                               std::string_view::npos) {
      escaped.push_back(static_cast<char>(c));
    } else {
      escaped.push_back('%');
      escaped.push_back(hex[c >> 4]);
      escaped.push_back(hex[c & 15]);
    }
  }
  url.text_ = "file://" + escaped;
  return url;
}

}  // namespace platform::foundation
