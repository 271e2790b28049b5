// signupdate --keygen PRIVATE PUBLIC   makes a test key pair
// signupdate --key PRIVATE FILE...     writes FILE.sig beside each file
#include <cstdio>
#include <string>

#include "signupdate/SignUpdate.h"

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "--keygen" && argc == 4) {
    if (signupdate::MakeKeyPair(argv[2], argv[3])) return 0;
    std::fprintf(stderr, "signupdate: cannot make the key pair\n");
    return 1;
  }
  if (verb == "--key" && argc >= 4) {
    for (int i = 3; i < argc; ++i) {
      if (!signupdate::SignFile(argv[2], argv[i])) {
        std::fprintf(stderr, "signupdate: cannot sign %s\n", argv[i]);
        return 1;
      }
    }
    return 0;
  }
  std::fprintf(stderr, "usage: signupdate --keygen PRIVATE PUBLIC | --key PRIVATE FILE...\n");
  return 2;
}
