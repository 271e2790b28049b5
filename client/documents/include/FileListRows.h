// How one item of a file-server listing becomes a row of the document box or
// the shared folder. Both dialogs store a file under its name, "_" and the
// owner's user id (plus ".ecf" while documents are encrypted) and list it
// under its name again; the item comes from the server, so it is also where
// a name that could not be a plain local file name is turned away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FileListRowRules {
  // Document encryption: only ".ecf" files are listed, shown without ".ecf".
  bool encrypted = false;
  // The name carries "_<owner>" after its last "_"; a name without one is
  // not listed.
  bool ownerSuffix = true;
  // Skip the recordings' folder "media^^-^^" (the document box outside its
  // media mode).
  bool skipMediaFolder = false;
  // With `ownerSuffix` on: files for which this answers true carry no owner
  // suffix (the document box's media files while the edition asks so).
  bool (*noSuffixFor)(const std::string& name) = nullptr;
};

struct FileListRow {
  std::string name;   // what the list shows
  std::string owner;  // empty without an owner suffix
  bool folder = false;
};

// The row for a listed item, or nothing when the rules skip it or the name
// is not a plain name: empty, ".", "..", holding '\', '/', ':' or a control
// character, or with nothing before or after the owner's "_".
std::optional<FileListRow> ReadFileListItem(const FileListRowRules& rules, const std::string& serverName,
                                            bool folder);

// The name a row is stored under on the server: name, "_" and owner when it
// has an owner, ".ecf" for files while encrypted.
std::string FileListServerName(const FileListRow& row, bool encrypted);

// A byte count with a comma every three digits from the right.
std::string SizeWithCommas(std::uint64_t bytes);
// A FILETIME value (100 ns since 1601, UTC) in local time by a strftime
// format; "" for a time that cannot be shown.
std::string FileTimeText(std::uint64_t fileTime, const char* format);
