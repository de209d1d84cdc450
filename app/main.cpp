// The process entry: hands control to UIKit with AppDelegate as the application delegate.
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/ApplicationMain.h"

int main(int argc, char* argv[]) {
  const std::string appDelegateClassName = platform::objc::NSStringFromClass(quillora::AppDelegate::objcClass());
  platform::uikit::UIApplicationMain(argc, argv, std::nullopt, appDelegateClassName);
  return 0;
}
