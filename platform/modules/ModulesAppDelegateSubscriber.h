#pragma once
#include "platform/modules/AppDelegateSubscriber.h"

namespace platform::modules {

// The framework's own subscriber, registered ahead of the provider's. It answers no callback.
class ModulesAppDelegateSubscriber final : public AppDelegateSubscriber {};

}  // namespace platform::modules
