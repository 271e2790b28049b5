// relayserver [--port N] [--address A] [--max-links N]: runs the relay server until interrupted.
#include <optional>

#include "confserver/ServerProgram.h"
#include "relayserver/RelayServer.h"

int main(int argc, char** argv) {
  // Made inside `start`, after the signals are blocked: its library starts threads of its own.
  std::optional<relayserver::RelayServer> server;
  return toolserver::RunServerProgram(
      argc, argv, "relayserver", 7085,
      [&](const toolserver::ProgramOptions& options) {
        server.emplace();
        server->SetLinkLimit(options.maxLinks, [max = options.maxLinks](const std::string& peer) {
          toolserver::ReportRefusedLink("relayserver", max, peer);
        });
        return toolserver::Listening{server->Start(options.port, options.address), server->StartError()};
      },
      [&] { server->Stop(); });
}
