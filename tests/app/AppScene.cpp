/*
 * Helpers the end-to-end tests share: a fresh work directory per gtest test, a JSON script bundle
 * whose "main" component places one player view at a frame with its URL and an unpaused state, and
 * a check of a raw waitpid status.
 */
#include "AppScene.h"

#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace apptest {

// Must be called inside a running test, since it reads current_test_info. A parameterised name
// such as Suite/0 becomes Suite-0, so it stays one directory.
std::filesystem::path testDirectory(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + info->name();
  for (auto& c : name)
    if (c == '/') c = '-';  // parameterised tests
  const auto dir = std::filesystem::path(QUILLORA_TEST_WORK_DIR) / name;
  std::filesystem::remove_all(dir);
  return dir;
}

std::string playerBundle(const std::string& address, int x, int y, int width, int height) {
  const nlohmann::json scene = {
      {"components",
       {{"main",
         {{{"module", "RuveDirEvavod"},
           {"frame", {x, y, width, height}},
           {"props", {{"url", address}, {"paused", false}}}}}}}}};
  return scene.dump();
}

// Both nullopt (a timeout) and death by a signal, which WIFEXITED rejects, count as failure.
bool exitedWithZero(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace apptest
