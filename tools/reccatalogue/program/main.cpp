// reccatalogue <program folder>: writes an empty recording catalogue
// "ClipJoiner/RECFILEINFO.mdb" under the program folder (kept when present).
#include <cstdio>

#include "RecCatalogue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reccatalogue <program folder>\n");
    return 2;
  }
  const std::string error = reccatalogue::CreateCatalogue(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", reccatalogue::CataloguePath(argv[1]).c_str());
  return 0;
}
