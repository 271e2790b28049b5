/*
 * Builds an empty SQLite catalogue with the one table recfileinfo in a ClipJoiner folder,
 * reporting failure as text and success as an empty string.
 */
#include "RecCatalogue.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace reccatalogue {

namespace {

// The twenty columns in the order the client's insert names them.
constexpr char kCreateTable[] =
    "CREATE TABLE recfileinfo ("
    "sfilevideo TEXT, sfileaudio TEXT, ssavefile TEXT, saveformat INTEGER, uploadyesno INTEGER, "
    "fileserverip TEXT, fileserverport INTEGER, uploadfolder TEXT, apphide INTEGER, mainserverip TEXT, "
    "mainserverport INTEGER, userid TEXT, username TEXT, subroomno INTEGER, subroomname TEXT, "
    "saverecinfoyesno INTEGER, status INTEGER, recstarttime TEXT, resendtime TEXT, recusedtime INTEGER)";

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string CataloguePath(const std::string& programFolder) { return programFolder + "/ClipJoiner/RECFILEINFO.mdb"; }

std::string CreateCatalogue(const std::string& programFolder) {
  const std::string folder = programFolder + "/ClipJoiner";
  // mkdir makes only the last folder of the path, so a missing program folder is an error.
  if (!Exists(folder) && ::mkdir(folder.c_str(), 0755) != 0) return "Cannot create the folder " + folder;
  const std::string path = CataloguePath(programFolder);
  if (Exists(path)) return "";
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // The handle is null only when SQLite had no memory for it; otherwise it carries the reason.
    error = "Cannot create " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
  } else if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = "Cannot create the table in " + path + ": " + sqlite3_errmsg(db);
  }
  // Needed after a failed open too, since the handle usually exists then; null is accepted.
  sqlite3_close(db);
  // A half-made file would be taken for a finished catalogue by the next run.
  if (!error.empty()) ::remove(path.c_str());
  return error;
}

}  // namespace reccatalogue
