// confserver [--port N] [--address A] [--max-links N] [--options FILE]
//            [--data FILE] [--open-sign-in]: runs the conference server with
// its model until interrupted. --options: the server options (lines
// "KEY=VALUE", see OptionTable.h); --data: users, groups and rooms in place
// of the demo groups and rooms (see Directory.h); --open-sign-in: an unknown
// id that signs in is created with the password it gave (for trying the suite).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "confserver/ServerProgram.h"

int main(int argc, char** argv) {
  confserver::ConfServer server;
  confserver::Model model;
  // --options is the model's; the rest of the command line is the server program's.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--options") == 0 && i + 1 < argc) {
      std::string error;
      if (!model.options.LoadFile(argv[++i], error)) {
        std::fprintf(stderr, "confserver: %s\n", error.c_str());
        return 2;
      }
      continue;
    }
    if (i > 0 && std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      std::string error;
      model.directory.groups.clear();
      model.directory.rooms.clear();
      if (!model.directory.LoadFile(argv[++i], error)) {
        std::fprintf(stderr, "confserver: %s\n", error.c_str());
        return 2;
      }
      continue;
    }
    if (i > 0 && std::strcmp(argv[i], "--open-sign-in") == 0) {
      model.directory.openSignIn = true;
      continue;
    }
    rest.push_back(argv[i]);
  }
  model.Attach(server);
  return toolserver::RunServerProgram(
      static_cast<int>(rest.size()), rest.data(), "confserver", 7084,
      [&](const toolserver::ProgramOptions& options) {
        server.SetClientLimit(options.maxLinks, [max = options.maxLinks](const std::string& peer) {
          toolserver::ReportRefusedLink("confserver", max, peer);
        });
        return toolserver::Listening{server.Start(options.port, options.address), server.StartError()};
      },
      [&] { server.Stop(); });
}
