#include "platform/uikit/WindowServer.h"

namespace platform::uikit {

namespace {
WindowServer* currentServer = nullptr;
}

WindowServer* WindowServer::current() { return currentServer; }
void WindowServer::setCurrent(WindowServer* server) { currentServer = server; }

}  // namespace platform::uikit
