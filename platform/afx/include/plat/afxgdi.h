// The drawing classes of the framework: device contexts and the drawing
// objects, thin owners of the handles of plat/gdi.h.
//
// An object made with Create* (or a constructor that creates) owns its
// handle and deletes it when destroyed; Attach/Detach move ownership in and
// out. FromHandle gives a temporary, non-owning object of the calling thread
// for a handle made elsewhere (the object lives until the thread has asked
// for many more; do not keep the pointer).
#pragma once

#include "plat/afxtypes.h"
#include "plat/cstring.h"
#include "plat/gdi.h"
#include "plat/win.h"

// Wraps drawing handles in C++ classes. CGdiObject holds one object handle and an ownership flag,
// and the pen, brush, font, bitmap, palette and region classes derive from it, adding ways to
// create and typed conversions. CDC holds a device context handle and draws through it: a caller
// creates an object, selects it into the context, draws, and selects the previous object back
// before the new one is deleted. CPaintDC, CClientDC and CWindowDC tie a context to a window for
// the length of a scope. Inline overloads taking a POINT or RECT unpack it and forward to the
// version with plain integers, so behaviour belongs in that one.
class CWnd;

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  // Copying is disabled because two objects holding one handle would both try to delete it.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Null means no object is held. The member is public, but assigning it directly leaves m_bOwned
  // as it was, so use Attach and Detach to change hands.
  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }  // NOLINT
  // Reads the member directly, so it must be called on a real object; a null result means no
  // handle is held.
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int size, LPVOID out) const;
  BOOL CreateStockObject(int index);  // not owned: stock objects are never deleted
  static CGdiObject* FromHandle(HGDIOBJ object);

 protected:
  // Starts true, the reverse of CDC's flag. An object that merely borrows its handle, such as a
  // stock object or a FromHandle temporary, needs it false.
  bool m_bOwned = true;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // Drops the BOOL of CreatePen. Where failure matters, test the handle afterwards, or use the
  // default constructor and call CreatePen.
  CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
  // The handle is stored untyped in the base class and the cast back is unchecked, so a handle of
  // another kind attached here would pass as a pen.
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }  // NOLINT
  BOOL CreatePen(int style, int width, COLORREF colour);
  BOOL CreatePenIndirect(const LOGPEN* pen);
  static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // Explicit because a COLORREF is a plain integer; without it a number passed where a brush is
  // expected would silently become one.
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  // Hatch style first, colour second. Both are integers, so swapped arguments still compile.
  CBrush(int hatch, COLORREF colour) { CreateHatchBrush(hatch, colour); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }  // NOLINT
  BOOL CreateSolidBrush(COLORREF colour);
  BOOL CreateHatchBrush(int hatch, COLORREF colour);
  BOOL CreatePatternBrush(class CBitmap* bitmap);
  // Takes a system colour index such as COLOR_WINDOW, not a COLORREF; the compiler accepts either.
  BOOL CreateSysColorBrush(int index);
  static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
 public:
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }  // NOLINT
  BOOL CreateFontIndirect(const LOGFONT* font);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCTSTR face);
  // Size in tenths of a point at the screen's resolution.
  BOOL CreatePointFont(int pointSizeTenths, LPCTSTR face, class CDC* dc = nullptr);
  int GetLogFont(LOGFONT* out) const;
  static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
 public:
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }  // NOLINT
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  // Pass the context that will be drawn to. By GDI's rule a fresh memory context holds a
  // one-by-one monochrome bitmap, so a bitmap made compatible with that context is monochrome too.
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  // A bitmap resource of the program (plat/resource.h), decoded.
  BOOL LoadBitmap(UINT id);
  int GetBitmap(BITMAP* out) const;
  CSize GetBitmapDimension() const;
  DWORD SetBitmapBits(DWORD size, const void* bits);
  DWORD GetBitmapBits(DWORD size, LPVOID bits) const;
  static CBitmap* FromHandle(HBITMAP bitmap);
};

// A palette goes into a context through CDC::SelectPalette and then RealizePalette. Passing a
// CPalette to SelectObject also compiles, since it matches the CGdiObject overload, but GDI does
// not select palettes that way.
class CPalette : public CGdiObject {
 public:
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }  // NOLINT
  BOOL CreatePalette(const LOGPALETTE* palette);
  static CPalette* FromHandle(HPALETTE palette);
};

class CRgn : public CGdiObject {
 public:
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }  // NOLINT
  // Right and bottom lie outside the region: CreateRectRgn(0, 0, 10, 10) contains (9, 9) but not
  // (10, 10).
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(LPCRECT rect);
  BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
  BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
  BOOL CreateEllipticRgnIndirect(LPCRECT rect);
  BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
  BOOL CreateFromData(const void* transform, int count, const RGNDATA* data);
  // This region is the destination and, as in GDI, must exist before the call; CreateRectRgn(0, 0,
  // 0, 0) is enough. The result is the kind of region produced, with ERROR for failure.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  int CopyRgn(const CRgn* source);
  int OffsetRgn(int dx, int dy);
  int OffsetRgn(POINT delta) { return OffsetRgn(delta.x, delta.y); }
  // Reshapes the region already held, whereas CreateRectRgn makes a new handle.
  void SetRectRgn(int left, int top, int right, int bottom);
  void SetRectRgn(LPCRECT rect) { SetRectRgn(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  BOOL RectInRegion(LPCRECT rect) const;
  BOOL EqualRgn(const CRgn* other) const;
  int GetRgnBox(LPRECT out) const;
  int GetRegionData(LPRGNDATA data, int size) const;
  static CRgn* FromHandle(HRGN region);
};

class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  // Neither the HDC conversion nor GetSafeHdc looks at this second handle; both return m_hDC.
  HDC m_hAttribDC = nullptr;

  operator HDC() const { return m_hDC; }  // NOLINT
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC dc);
  BOOL Attach(HDC dc);
  HDC Detach();
  BOOL DeleteDC();
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR port, const void* devmode);

  // Objects. The previous object comes back as a temporary of its kind.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* object);
  int SelectObject(CRgn* region);  // the clip region; returns the region kind
  // Raw handles such as an HFONT land here, and the previous object comes back as a raw handle
  // too, with no temporary object made for it.
  HGDIOBJ SelectObject(HGDIOBJ object);
  CGdiObject* SelectStockObject(int index);
  CPalette* SelectPalette(CPalette* palette, BOOL background);
  UINT RealizePalette();
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // State.
  int SaveDC();
  // Takes the number SaveDC returned. In GDI's numbering, after two saves returning 1 and 2,
  // RestoreDC(1) discards both levels, while -1 undoes the latest one.
  BOOL RestoreDC(int saved);
  COLORREF SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int SetROP2(int mode);
  int GetROP2() const;
  int SetStretchBltMode(int mode);
  UINT SetTextAlign(UINT align);
  int SetMapMode(int mode);
  int GetMapMode() const;
  // The window origin is in logical units and is subtracted, so raising it by 10 moves output left
  // by 10 units; raising the viewport origin by 10 moves output right by 10 pixels.
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint GetWindowOrg() const;
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint GetViewportOrg() const;
  CPoint OffsetViewportOrg(int dx, int dy);
  CPoint OffsetWindowOrg(int dx, int dy);
  // Extents matter in the MM_ISOTROPIC and MM_ANISOTROPIC map modes, so set the mode first. With a
  // window extent of 100 and a viewport extent of 200, logical 10 becomes device 20 before the
  // viewport origin is added.
  CSize SetWindowExt(int x, int y);
  CSize SetViewportExt(int x, int y);
  void DPtoLP(LPPOINT points, int count = 1) const;
  void DPtoLP(LPRECT rect) const;
  void LPtoDP(LPPOINT points, int count = 1) const;
  void LPtoDP(LPRECT rect) const;
  int GetDeviceCaps(int index) const;
  CPoint SetBrushOrg(int x, int y);

  // Clipping.
  int SelectClipRgn(CRgn* region);
  // The mode says how the region is merged with the current clip, for example RGN_AND or RGN_DIFF.
  // The old clip is not returned, so bracket the change with SaveDC and RestoreDC to get it back.
  int SelectClipRgn(CRgn* region, int mode);
  // Can shrink the clip but not widen it again; that takes SelectClipRgn or RestoreDC.
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int ExcludeClipRect(int left, int top, int right, int bottom);
  int ExcludeClipRect(LPCRECT rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int OffsetClipRgn(int dx, int dy);
  int GetClipBox(LPRECT out) const;
  BOOL PtVisible(int x, int y) const;
  BOOL PtVisible(POINT p) const { return PtVisible(p.x, p.y); }
  BOOL RectVisible(LPCRECT rect) const;

  // Lines and shapes.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // Draws from the current position and then moves it. The end pixel is left out: MoveTo(0, 0) and
  // LineTo(5, 0) paint x from 0 to 4.
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* points, int count);
  BOOL Polygon(const POINT* points, int count);
  // The points of the polygons follow one another in one array. With counts {3, 4} and polygons 2,
  // seven points are read, the first three forming the first shape.
  BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons);
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
  BOOL RoundRect(LPCRECT rect, POINT ellipse) {
    return RoundRect(rect->left, rect->top, rect->right, rect->bottom, ellipse.x, ellipse.y);
  }
  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
  BOOL Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
  void FillRect(LPCRECT rect, CBrush* brush);
  void FillSolidRect(LPCRECT rect, COLORREF colour);
  // Takes a width and height, not edges: (10, 20, 30, 40) covers the rectangle with right 40 and
  // bottom 60.
  void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
  void FrameRect(LPCRECT rect, CBrush* brush);
  void InvertRect(LPCRECT rect);
  // Drawn by inverting, so a second call with the same rectangle removes the frame.
  void DrawFocusRect(LPCRECT rect);
  // A one-pixel frame: top and left in one colour, bottom and right in the other.
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
  BOOL FillRgn(CRgn* region, CBrush* brush);
  BOOL FrameRgn(CRgn* region, CBrush* brush, int width, int height);
  BOOL PaintRgn(CRgn* region);
  BOOL InvertRgn(CRgn* region);
  COLORREF SetPixel(int x, int y, COLORREF colour);
  COLORREF SetPixel(POINT p, COLORREF colour) { return SetPixel(p.x, p.y, colour); }
  COLORREF GetPixel(int x, int y) const;
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  // The mode decides how `meshes` is read, as GRADIENT_RECT or GRADIENT_TRIANGLE entries, which
  // hold indexes into `vertices`.
  BOOL GradientFill(TRIVERTEX* vertices, ULONG count, void* meshes, ULONG meshCount, ULONG mode);

  // Blits.
  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                  DWORD rop);
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
  BOOL TransparentBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                      UINT transparent);
  // With AC_SRC_ALPHA the source colours must already be multiplied by alpha: full red at alpha
  // 128 is stored as 128, not 255.
  BOOL AlphaBlend(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                  BLENDFUNCTION blend);
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }

  // Text.
  BOOL TextOut(int x, int y, LPCTSTR text, int length);
  BOOL TextOut(int x, int y, const CString& text);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT length, const INT* dx);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const INT* dx);
  // The rectangle is not const because DT_CALCRECT writes the measured size into it instead of
  // drawing.
  int DrawText(LPCTSTR text, int length, LPRECT rect, UINT format);
  int DrawText(const CString& text, LPRECT rect, UINT format);
  CSize GetTextExtent(LPCTSTR text, int length) const;
  CSize GetTextExtent(const CString& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* out) const;
  int GetTextFace(int size, LPTSTR out) const;

  // Printing.
  int StartDoc(const DOCINFO* info);
  int StartDoc(LPCTSTR name);
  // Call order is StartDoc, then StartPage and EndPage around the drawing of a page, then EndDoc;
  // AbortDoc takes the place of EndDoc to drop the job.
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();

 protected:
  bool m_bOwned = false;  // DeleteDC on destruction
};

// The painting context of a window between BeginPaint and EndPaint.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  // Filled by BeginPaint; rcPaint is the part needing repaint. EndPaint needs the same structure,
  // so leave its system fields alone.
  PAINTSTRUCT m_ps{};

 protected:
  // Has no initialiser, so the constructor must set it. The destructor needs the window handle to
  // end the painting.
  HWND m_hWnd;
};

// The client area of a window (GetDC / ReleaseDC).
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// The whole window (GetWindowDC / ReleaseDC).
class CWindowDC : public CDC {
 public:
  // Coordinates start at the corner of the whole window, title bar and borders included, not at
  // the client area.
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};
