// The image printer's result record and file.
#include "PrinterResult.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "plat/files.h"
#include "plat/ini.h"

namespace {

// Reads the INI file of a print job and turns it into numbered page images. ReadPrinterResult
// first requires the result file, and later each listed page, to lie inside the output folder.
// Both sides of that test go through realpath, so links and dot-dot parts are resolved before the
// comparison and a path that does not exist fails it. PrinterResultPath separately cuts a path out
// of a raw, counted buffer.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(plat::ResolvePath(path).c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

std::optional<std::string> PrinterResultPath(const void* data, std::size_t size) {
  if (!data || size == 0) return std::nullopt;
  const char* text = static_cast<const char*>(data);
  const void* zero = std::memchr(text, 0, size);
  if (!zero || zero == text) return std::nullopt;
  return std::string(text, static_cast<const char*>(zero));
}

bool LiesInsideFolder(const std::string& path, const std::string& folder) {
  const std::string inner = RealPath(path), outer = RealPath(folder);
  // The separator test keeps sibling names out: with the folder /out/a, the file /out/ab/x matches
  // the prefix but has b where the slash must be.
  return !inner.empty() && !outer.empty() && inner.size() > outer.size() + 1 &&
         inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/';
}

PrinterResult ReadPrinterResult(const std::string& resultFile, const std::string& outputFolder) {
  PrinterResult result;
  if (!LiesInsideFolder(resultFile, outputFolder)) return result;
  const char* file = resultFile.c_str();
  const char* section = "Output";
  char text[32] = {};
  if (GetPrivateProfileString(section, "FileCount", "", text, sizeof text, file) == 0) {
    section = "JPG";
    GetPrivateProfileString(section, "FileCount", "", text, sizeof text, file);
  }
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  if (end == text || count <= 0) return result;
  result.ok = true;
  const int pages = count > kPrinterResultMaxPages ? kPrinterResultMaxPages : static_cast<int>(count);
  for (int i = 0; i < pages; ++i) {
    char key[16], path[1024] = {};
    std::snprintf(key, sizeof key, "File%d", i);
    if (GetPrivateProfileString(section, key, "", path, sizeof path, file) == 0) continue;
    if (!LiesInsideFolder(path, outputFolder)) {
      result.skipped.emplace_back(path);
      continue;
    }
    // Numbers follow the key, not the list: if File1 is absent, File0 and File2 give pages 1 and
    // 3.
    result.pages.push_back({i + 1, path});
  }
  return result;
}
