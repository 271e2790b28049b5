// vpdriver: the image printer's driver. Takes one job, a PDF (the printer's
// last argument), draws each page as JPEG into the output folder (at 100
// dpi, 200 with "ResizingMode" 1), writes the result file ([Output]
// "FileCount", "File0", ...) there and sends its path, zero included, with
// WM_COPYDATA to the window titled with the tag title. A job that cannot
// be read reports "FileCount" 0, so the waiting dialog ends. Exit 0 when the
// report reached the window.
#include <cstdio>
#include <string>

#include "plat/afx.h"
#include "plat/files.h"
#include "plat/gdi.h"
#include "plat/ini.h"
#include "plat/pdfpages.h"
#include "printer_settings.h"

int main(int argc, char** argv) {
  imageprinter::Settings settings;
  if (argc < 2 || !imageprinter::ReadSettings(settings)) return 2;
  const std::string stamp = std::to_string(GetTickCount()) + "_" + std::to_string(GetCurrentProcessId());
  const std::string result = settings.outputFolder + "/" + stamp + ".ini";
  plat::PdfPages pages;
  int written = 0;
  if (pages.OpenFile(plat::ResolvePath(argv[argc - 1]))) {
    for (int page = 0; page < pages.PageCount(); ++page) {
      plat::PdfPageBitmap bitmap;
      if (!pages.RenderPage(page, settings.doubleSize ? 200 : 100, &bitmap)) break;
      const std::string file = settings.outputFolder + "/" + stamp + "_" + std::to_string(page + 1) + ".jpg";
      if (!plat::SaveImageFile(file, plat::ImageFromPdfPage(bitmap), plat::ImageFormat::Jpeg, 90)) break;
      WritePrivateProfileString("Output", ("File" + std::to_string(written)).c_str(), file.c_str(), result.c_str());
      ++written;
    }
  }
  WritePrivateProfileString("Output", "FileCount", std::to_string(written).c_str(), result.c_str());
  HWND target = FindWindow(nullptr, settings.tagTitle.c_str());
  if (!target) return 3;
  COPYDATASTRUCT data{0, static_cast<DWORD>(result.size() + 1), const_cast<char*>(result.c_str())};
  SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return 0;
}
