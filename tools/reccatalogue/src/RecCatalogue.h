// The recording catalogue file "ClipJoiner\RECFILEINFO.mdb" that the outside
// merge program owns: an SQLite database with the table `recfileinfo`. This
// tool writes an empty one for tests and for trying the suite.
#pragma once

#include <string>

namespace reccatalogue {

// The catalogue's path under a program folder.
std::string CataloguePath(const std::string& programFolder);

// Creates the folder "ClipJoiner" and an empty catalogue in it. A catalogue
// that exists is left as it is. Returns "" on success, else the error text.
std::string CreateCatalogue(const std::string& programFolder);

}  // namespace reccatalogue
