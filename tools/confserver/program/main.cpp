// confserver --port N [--address A]: runs the conference server until interrupted.
#include "confserver/ConfServer.h"
#include "confserver/ServerProgram.h"

int main(int argc, char** argv) {
  confserver::ConfServer server;
  return toolserver::RunServerProgram(
      argc, argv, "confserver", 7084, [&](int port, const std::string& address) { return server.Start(port, address); },
      [&] { server.Stop(); });
}
