#pragma once
// The main application bundle: the directory that holds the executable and its resources.
#include <optional>
#include <string>

#include "platform/foundation/URL.h"

namespace platform::foundation {

class Bundle {
 public:
  static Bundle& mainBundle();
  explicit Bundle(std::string directory) : directory_(std::move(directory)) {}

  const std::string& bundlePath() const { return directory_; }
  // The bundle's name: the last component of its directory.
  std::string bundleName() const;
  // The file `name.extension` directly in the bundle directory, or none when it does not exist.
  std::optional<URL> urlForResource(const std::string& name, const std::string& extension) const;

  // Tests and the launcher point the main bundle elsewhere.
  void setBundlePath(std::string directory) { directory_ = std::move(directory); }

 private:
  std::string directory_;
};

}  // namespace platform::foundation
