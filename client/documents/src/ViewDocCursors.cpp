// The page view's cursors: the tool cursors drawn here as cursor files and
// registered as the resources 159, 8072-8081, and the eraser cursor built
// for the width in force.
#include "ViewDocCursors.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include "plat/afx.h"
#include "plat/resource.h"

namespace {

constexpr int kSide = 32;

// A 32 x 32 picture: a pixel is ink (black with a white edge drawn around
// the ink later) or transparent.
struct Glyph {
  bool ink[kSide][kSide] = {};
  int hotX = 0, hotY = 0;
  void Dot(int x, int y) {
    if (x >= 0 && y >= 0 && x < kSide && y < kSide) ink[y][x] = true;
  }
  void Line(int x0, int y0, int x1, int y1) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i)
      Dot(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0));
  }
  void Box(int x0, int y0, int x1, int y1) {
    Line(x0, y0, x1, y0), Line(x1, y0, x1, y1), Line(x1, y1, x0, y1), Line(x0, y1, x0, y0);
  }
};

void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF)), out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// The glyph as the bytes of a cursor file: one 32-bit image with its mask.
std::vector<std::uint8_t> CursorFile(const Glyph& g) {
  // A white edge around the black ink keeps it visible on dark pages.
  bool edge[kSide][kSide] = {};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      for (int dy = -1; dy <= 1 && !g.ink[y][x]; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide && g.ink[ny][nx]) edge[y][x] = true;
        }
  std::vector<std::uint8_t> out;
  const std::uint32_t imageBytes = 40 + kSide * kSide * 4 + kSide * 4;
  Put16(out, 0), Put16(out, 2), Put16(out, 1);
  out.push_back(kSide), out.push_back(kSide), out.push_back(0), out.push_back(0);
  Put16(out, g.hotX), Put16(out, g.hotY), Put32(out, imageBytes), Put32(out, 22);
  Put32(out, 40), Put32(out, kSide), Put32(out, kSide * 2), Put16(out, 1), Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = kSide - 1; y >= 0; --y)
    for (int x = 0; x < kSide; ++x) Put32(out, g.ink[y][x] ? 0xFF000000u : edge[y][x] ? 0xFFFFFFFFu : 0);
  for (int y = kSide - 1; y >= 0; --y) {
    std::uint32_t bits = 0;
    for (int x = 0; x < kSide; ++x)
      if (!g.ink[y][x] && !edge[y][x]) bits |= 1u << (31 - x);
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF));
  }
  return out;
}

Glyph Crosshair() {
  Glyph g;
  g.Line(15, 4, 15, 26), g.Line(4, 15, 26, 15);
  g.hotX = g.hotY = 15;
  return g;
}

Glyph PenGlyph(bool broad) {
  Glyph g;
  for (int w = 0; w < (broad ? 4 : 2); ++w) g.Line(2 + w, 2, 16 + w, 16);
  g.Line(16, 16, 22, 22), g.Line(22, 22, 26, 18), g.Line(12, 22, 22, 12);
  g.hotX = g.hotY = 2;
  return g;
}

Glyph MarkGlyph() {
  Glyph g;
  g.Box(8, 8, 22, 22), g.Line(15, 2, 15, 28), g.Line(2, 15, 28, 15);
  g.hotX = g.hotY = 15;
  return g;
}

Glyph AreaGlyph() {
  Glyph g = Crosshair();
  g.Box(18, 18, 28, 28);
  return g;
}

Glyph EraserGlyph() {
  Glyph g;
  g.Box(6, 6, 24, 24);
  g.hotX = g.hotY = 15;
  return g;
}

Glyph PictureGlyph() {
  Glyph g = Crosshair();
  g.Box(18, 4, 28, 12), g.Line(20, 10, 23, 7), g.Line(23, 7, 26, 10);
  return g;
}

void RegisterCursors() {
  static std::vector<std::vector<std::uint8_t>> files;  // the registry keeps pointers to these bytes
  const std::pair<UINT, Glyph> cursors[] = {
      {159, MarkGlyph()},         {8078, PenGlyph(false)}, {8076, PenGlyph(true)}, {8074, Crosshair()},
      {8072, EraserGlyph()},      {8073, AreaGlyph()},     {8081, PictureGlyph()},
  };
  files.reserve(std::size(cursors));
  for (const auto& [id, glyph] : cursors) {
    if (plat::FindBinaryResource(plat::ResourceKind::Cursor, id)) continue;
    files.push_back(CursorFile(glyph));
    plat::RegisterBinary({plat::ResourceKind::Cursor, id, "", files.back().data(), files.back().size()});
  }
}

}  // namespace

HCURSOR LoadToolCursor(UINT id) {
  static std::once_flag once;
  std::call_once(once, RegisterCursors);
  return ::LoadCursor(nullptr, MAKEINTRESOURCE(id));
}

HCURSOR MakeEraserCursor(int width) {
  const int side = std::max(1, width) + 4;
  // The colour image: a red outline; the mask makes everything else clear
  // (black pixels of the colour image with mask bits set are transparent).
  HDC screen = ::GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP colour = CreateCompatibleBitmap(screen, side, side);
  HBITMAP mask = CreateBitmap(side, side, 1, 1, nullptr);
  ::ReleaseDC(nullptr, screen);
  if (!dc || !colour || !mask) {
    if (dc) DeleteDC(dc);
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, colour);
  const RECT all{0, 0, side, side};
  HBRUSH black = CreateSolidBrush(0);
  FillRect(dc, &all, black);
  DeleteObject(black);
  HBRUSH red = CreateSolidBrush(0x0000FF);
  FrameRect(dc, &all, red);
  DeleteObject(red);
  SelectObject(dc, mask);
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, &all, white);
  DeleteObject(white);
  HBRUSH ink = CreateSolidBrush(0);
  FrameRect(dc, &all, ink);
  DeleteObject(ink);
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{FALSE, static_cast<DWORD>(side / 2), static_cast<DWORD>(side / 2), mask, colour};
  HCURSOR cursor = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(colour);
  return cursor;
}
