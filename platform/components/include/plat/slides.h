// The presentation automation object, registered in the component core under
// kSlidesProgId. It stands for a running presentation program: one
// application per process (created again while it runs, it is the same one;
// Quit closes its presentations and ends it).
//
// Members by dispatch id:
//   application    2001 Presentations (get)   2021 Quit
//   presentations  2004 Open(file, read-only, untitled, with window)   11 Count (get)
//   presentation   2036 SaveAs(file, format, embed fonts)   2027 Saved (put)   2039 Close
//
// Open converts the file to PDF with the office suite's converter ("soffice"
// from PATH, or the program PLMT_SLIDES_CONVERTER names), run headless from an
// argument vector with a throw-away profile of its own, and killed when it
// takes longer than the time limit (120 s, or PLMT_SLIDES_LIMIT_MS). SaveAs
// with format 17 creates the folder at the path and writes every page as
// "Slide%d.jpg" from 1, drawn at 96 dpi and saved at JPEG quality 90. A file
// that does not convert, another format or a failed write raise an automation
// error (DISP_E_EXCEPTION with a description).
#pragma once

#include <string>
#include <vector>

#include "plat/com.h"

namespace plat::slides {

inline constexpr const char* kSlidesProgId = "PalometSlides.Application";
inline constexpr CLSID kSlidesClsid = {0x5C1D3A27, 0x8E4B, 0x4F61, {0x9A, 0x2D, 0x31, 0x7B, 0x44, 0xE0, 0x9C, 0x15}};
// Dispatch ids of the three objects.
inline constexpr DISPID kPresentations = 2001;
inline constexpr DISPID kQuit = 2021;
inline constexpr DISPID kOpen = 2004;
inline constexpr DISPID kCount = 11;
inline constexpr DISPID kSaveAs = 2036;
inline constexpr DISPID kSaved = 2027;
inline constexpr DISPID kClose = 2039;
inline constexpr int kFormatJpegPages = 17;
inline constexpr int kPageDpi = 96;
inline constexpr int kJpegQuality = 90;
inline constexpr DWORD kDefaultLimitMs = 120000;

// For tests: whether the application runs, the files of its open
// presentations, and every format SaveAs was asked for.
struct SlidesStatus {
  bool running = false;
  std::vector<std::string> presentations;
  std::vector<int> formatsAsked;
};
SlidesStatus Status();
// Ends the application as Quit does and forgets the formats asked.
void ResetForTest();

}  // namespace plat::slides
