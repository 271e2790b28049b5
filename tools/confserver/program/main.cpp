// confserver [--port N] [--address A] [--max-links N]: runs the conference server until interrupted.
#include "confserver/ConfServer.h"
#include "confserver/ServerProgram.h"

int main(int argc, char** argv) {
  confserver::ConfServer server;
  return toolserver::RunServerProgram(
      argc, argv, "confserver", 7084,
      [&](const toolserver::ProgramOptions& options) {
        server.SetClientLimit(options.maxLinks, [max = options.maxLinks](const std::string& peer) {
          toolserver::ReportRefusedLink("confserver", max, peer);
        });
        return toolserver::Listening{server.Start(options.port, options.address), server.StartError()};
      },
      [&] { server.Stop(); });
}
