// The image printer's report to the conversion dialog: the copy-data record
// naming its result file, and the result file (private-profile format):
// [Output] (else [JPG]) "FileCount", then "File0", "File1", ... the page
// images in order.
//
// Only files inside the printer's output folder are taken: the record comes
// from another program, and the listed files are moved into the room's
// folder and shared. The result file and every listed file must resolve
// (links followed) to a place inside that folder; others are skipped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plat/types.h"

inline constexpr int kPrinterResultMaxPages = 512;

// The result file's path of a copy-data record: the bytes up to a zero that
// lies inside `size`; nullopt without one (or for an empty path).
std::optional<std::string> PrinterResultPath(const void* data, std::size_t size);

struct PrinterResultPage {
  int page = 0;  // 1-based: "File%d" i is page i + 1
  std::string path;
};

struct PrinterResult {
  bool ok = false;  // a count above 0 in a result file inside the output folder
  std::vector<PrinterResultPage> pages;
  std::vector<std::string> skipped;  // listed files outside the output folder
};

PrinterResult ReadPrinterResult(const std::string& resultFile, const std::string& outputFolder);

// Whether `path` resolves to a place inside `folder` (both resolved, links followed).
bool LiesInsideFolder(const std::string& path, const std::string& folder);
