// relayserver --port N [--address A]: runs the relay server until interrupted.
#include <optional>

#include "confserver/ServerProgram.h"
#include "relayserver/RelayServer.h"

int main(int argc, char** argv) {
  // Made inside `start`, after the signals are blocked: its library starts threads of its own.
  std::optional<relayserver::RelayServer> server;
  return toolserver::RunServerProgram(
      argc, argv, "relayserver", 7085,
      [&](int port, const std::string& address) {
        server.emplace();
        return server->Start(port, address);
      },
      [&] { server->Stop(); });
}
