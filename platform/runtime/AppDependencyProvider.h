#pragma once
// The dependency provider that the runtime's code generator produces for the application: the
// third-party components and modules it links. This application's has none to offer.
namespace platform::runtime {

class AppDependencyProvider {
 public:
  AppDependencyProvider() = default;
};

}  // namespace platform::runtime
