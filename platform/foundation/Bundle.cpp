/*
 * Resolves resource files against the directory of the running executable, read from
 * /proc/self/exe, or against the current directory when that link cannot be read.
 */
#include "platform/foundation/Bundle.h"

#include <filesystem>
#include <system_error>

namespace platform::foundation {

namespace {
std::string executableDirectory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec).string();
  return exe.parent_path().string();
}
}  // namespace

Bundle& Bundle::mainBundle() {
  static Bundle bundle(executableDirectory());
  return bundle;
}

std::string Bundle::bundleName() const {
  std::filesystem::path dir(directory_);
  if (!dir.has_filename()) dir = dir.parent_path();  // a trailing slash
  return dir.filename().string();
}

std::optional<URL> Bundle::urlForResource(const std::string& name, const std::string& extension) const {
  if (name.empty()) return std::nullopt;
  const std::string file = extension.empty() ? name : name + "." + extension;
  std::error_code ec;
  const auto path = std::filesystem::absolute(std::filesystem::path(directory_) / file, ec);
  // An empty name, or a file that does not exist or cannot be checked, yields no URL. The absolute
  // path is normalised, so "/dir/./x" becomes "/dir/x".
  if (ec || !std::filesystem::exists(path, ec)) return std::nullopt;
  return URL::fileURL(path.lexically_normal().string());
}

}  // namespace platform::foundation
