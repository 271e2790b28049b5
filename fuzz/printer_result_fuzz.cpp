// The image printer's report as the conversion dialog reads it: any bytes as
// the copy-data record, and the same bytes as the result file in the
// printer's output folder. Every page taken must lie inside that folder,
// numbered 1 to 512 in order.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "PrinterResult.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<std::string> path = PrinterResultPath(data, size);
  if (path && path->size() >= size) __builtin_trap();
  fuzz::WriteScratchFile("result.ini", data, size);
  const std::string folder = fuzz::ScratchFolder();
  const PrinterResult result = ReadPrinterResult(folder + "/result.ini", folder);
  int last = 0;
  for (const PrinterResultPage& page : result.pages) {
    if (page.page <= last || page.page > kPrinterResultMaxPages || !LiesInsideFolder(page.path, folder)) __builtin_trap();
    last = page.page;
  }
  return 0;
}
