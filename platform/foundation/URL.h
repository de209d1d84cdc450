#pragma once
// A URL parsed from a string with an RFC 3986 parser (uriparser), in place of Foundation's
// URL-from-string. Relative references are accepted, as Foundation accepts them.
#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

class URL {
 public:
  // None when the text is not an RFC 3986 URI reference: empty text, white space, control or
  // non-ASCII characters, characters such as " < > \ ^ ` { | }, broken %-escapes, or a malformed
  // authority (bad IP literal or port).
  static std::optional<URL> fromString(std::string_view text);
  // A file URL for an absolute path.
  static URL fileURL(const std::string& absolutePath);

  const std::string& absoluteString() const { return text_; }
  const std::string& scheme() const { return scheme_; }  // empty for a relative reference
  const std::string& host() const { return host_; }
  std::optional<int> port() const { return port_; }
  const std::string& path() const { return path_; }  // %-escapes decoded
  // The user information's password (after its first ':') as written; empty when there is none.
  const std::string& password() const { return password_; }
  bool isFileURL() const { return scheme_ == "file"; }

  bool operator==(const URL& o) const { return text_ == o.text_; }

 private:
  std::string text_, scheme_, host_, path_, password_;
  std::optional<int> port_;
};

// %XX escapes decoded; a '%' without two hex digits stays.
std::string percentDecoded(std::string_view text);

}  // namespace platform::foundation
