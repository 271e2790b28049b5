// mngrserver [--address A] [--port P] [--form short|long] [--allow USER]...
//            [--version FOLDER=VERSION,FILE,THIRD]... [--company CODE=IP,VERSION,NAME]...
// Serves the launchers' manager-server requests on a loopback address
// (127.0.0.1:7084 by default) until it is stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mngrserver/MngrServer.h"

namespace {

// "KEY=a,b,c" -> KEY and three fields; false when malformed.
bool SplitRecord(const std::string& text, std::string* key, std::vector<std::string>* fields) {
  const auto equals = text.find('=');
  // Without an '=' the key and the fields keep what the caller had in them.
  if (equals == std::string::npos) return false;
  *key = text.substr(0, equals);
  fields->clear();
  std::string rest = text.substr(equals + 1);
  // Empty pieces are kept: "A=1,,3" gives three fields with an empty middle one, while "A=1,2"
  // gives two and "A=1,2,3,4" four, and both are refused by the count.
  for (std::size_t at = 0;;) {
    const auto comma = rest.find(',', at);
    fields->push_back(rest.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return fields->size() == 3;
}

int Usage() {
  std::fprintf(stderr,
               "usage: mngrserver [--address A] [--port P] [--form short|long] [--allow USER]...\n"
               "                  [--version FOLDER=VERSION,FILE,THIRD]... [--company CODE=IP,VERSION,NAME]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  mngrserver::Options options;
  std::vector<std::string> allowed;
  std::vector<std::pair<std::string, std::vector<std::string>>> versions, companies;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Each option takes a value, so a lone last argument ends in the usage text even when its name
    // is known.
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    std::string key;
    std::vector<std::string> fields;
    // A known option whose value fails its own test, such as a form other than short or long,
    // falls through the chain to the usage text.
    if (argument == "--address") options.address = value;
    else if (argument == "--port") options.port = std::atoi(value.c_str());
    else if (argument == "--form" && (value == "short" || value == "long"))
      options.form = value == "short" ? launch::ManagerForm::Short : launch::ManagerForm::Long;
    else if (argument == "--allow") allowed.push_back(value);
    else if (argument == "--version" && SplitRecord(value, &key, &fields)) versions.emplace_back(key, fields);
    else if (argument == "--company" && SplitRecord(value, &key, &fields)) companies.emplace_back(key, fields);
    else return Usage();
  }
  // The mask has to be set before Start, because a new thread inherits the mask of the thread that
  // creates it. A blocked signal stays pending until sigwait takes it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server's threads never take them

  mngrserver::MngrServer server(options);
  // The state is loaded before Start, so the first request already finds it.
  for (const auto& user : allowed) server.AllowUser(user);
  for (const auto& [folder, f] : versions) server.SetVersion(folder, {f[0], f[1], f[2]});
  for (const auto& [code, f] : companies) server.SetCompany(code, {f[0], f[1], f[2]});
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "mngrserver: %s\n", error.c_str());
    return 1;
  }
  // With an empty address option the real one is known only after Start, so it is read back from
  // the server.
  std::printf("mngrserver on %s:%d, %s form\n", server.Address().c_str(), server.Port(),
              options.form == launch::ManagerForm::Short ? "short" : "long");
  // Output to a pipe is buffered, and the process now blocks in sigwait; without the flush a
  // reader would wait for this line until the end.
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  server.Stop();
  return 0;
}
