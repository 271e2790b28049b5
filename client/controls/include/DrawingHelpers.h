// Small helpers the skinned windows and option pages share: an off-screen
// drawing context, gradients, an icon made from a bitmap, clipboard text, a
// combo box that reports Enter, installed compressor names, a folder picker
// and the studio scenario list.
#pragma once

#include <memory>
#include <vector>

#include "plat/afx.h"

// Posted by CEnterComboBox to its parent on Enter and on a selection change.
inline constexpr UINT WM_ENTER_COMBO = 1041;

// Stands in for a paint context: drawing goes into a memory bitmap that is
// copied to the target in one transfer when the object ends.
class COffscreenDC : public CDC {
 public:
  explicit COffscreenDC(CDC* target, const RECT* rect = nullptr);
  ~COffscreenDC() override;
  COffscreenDC(const COffscreenDC&) = delete;
  COffscreenDC& operator=(const COffscreenDC&) = delete;

 private:
  CDC* target_;
  CRect rect_;
  CBitmap bitmap_;
  HGDIOBJ oldBitmap_ = nullptr;
  bool direct_ = false;
};

void FillGradientRect(HDC dc, const RECT& rect, COLORREF start, COLORREF end, BOOL vertical);
void FillRectThroughBitmap(HDC dc, const RECT& rect, COLORREF colour);
// A cursor-type icon whose `transparent` pixels are left out; null on failure.
HICON CreateIconFromBitmap(HBITMAP bitmap, COLORREF transparent, int hotX, int hotY);
// Mask (white where the pixel is `colour`) and image (black there) bitmaps.
BOOL SplitBitmapByColour(HBITMAP bitmap, COLORREF colour, HBITMAP* mask, HBITMAP* image);

BOOL GetClipboardText(char* buffer, int size, HWND window);
BOOL GetClipboardTextSize(int* size, HWND window);
BOOL SetClipboardText(const char* text, int length, HWND window);

class CEnterComboBox : public CComboBox {
 public:
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg BOOL OnSelectionChange();
  DECLARE_MESSAGE_MAP()
};

// Appends the "FriendlyName" of every subkey of `keyPath` (under the current
// user's root) that has one; the array's count, or -1 when the key is missing.
int EnumRegistryFriendlyNames(LPCTSTR keyPath, std::vector<CString>& names);

class CCodecList {
 public:
  virtual ~CCodecList() = default;
  static int GetVideoCompressors(std::vector<CString>& names);
  static int GetAudioCompressors(std::vector<CString>& names);
  static BOOL HasVideoCompressor(LPCTSTR name);
  static BOOL HasAudioCompressor(LPCTSTR name);
};

// The folder picker; false when `out` is null or smaller than MAX_PATH, or
// the user cancels.
BOOL BrowseForFolder(HWND owner, LPCTSTR startFolder, char* out, int size);

struct ScenarioRecord {
  char name[260];     // shown in the list; the file is "<name>.vrs"
  char field2[64];
  char key[50];       // searched by FindByKey
  char field4[260];
};

class CScenarioList {
 public:
  // Records end at each 0x02, fields at each 0x01 or 0x02.
  void Parse(const char* data, int length);
  int GetCount() const { return static_cast<int>(records_.size()); }
  const ScenarioRecord* GetAt(int index) const;
  const ScenarioRecord* FindByKey(LPCTSTR key) const;
  BOOL ContainsKey(LPCTSTR key) const { return FindByKey(key) != nullptr; }
  BOOL RemoveByKey(LPCTSTR key);

 private:
  std::vector<std::unique_ptr<ScenarioRecord>> records_;
};

class CGradientPainter {
 public:
  // Types: 0 horizontal, 1 vertical, 2 radial, 3 and 4 diagonal along h / w,
  // 5 diagonal along -h / w. A nonzero effect is ignored.
  void Paint(HDC dc, const RECT& rect, COLORREF colour1, COLORREF colour2, int type, int effect);
  // The colour of pixel (x, y) of a w x h gradient.
  static COLORREF ColourAt(int x, int y, int width, int height, COLORREF colour1, COLORREF colour2, int type);
};
