// A BMP file read by the client's bitmap class, drawn through its palette and
// written back out: the three steps where its header sizes were trusted.
#include <cstddef>
#include <cstdint>

#include "Dib.h"
#include "FuzzCanvas.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Canvas canvas(8);
  static const std::string in = fuzz::ScratchFolder() + "/in.bmp";
  static const std::string out = fuzz::ScratchFolder() + "/out.bmp";
  fuzz::WriteScratchFile("in.bmp", data, size);
  CDib dib;
  if (!dib.Load(in.c_str())) return 0;
  dib.Draw(canvas.dc, 0, 0);
  dib.StretchDraw(canvas.dc, 0, 0, 8, 8);
  dib.DrawPart(canvas.dc, 0, 0, RECT{0, 0, 4, 4});
  dib.GetColourCount();
  dib.Save(out.c_str());
  CDib back;
  if (!back.Load(out.c_str())) __builtin_trap();  // what it wrote it must read
  return 0;
}
