// Framework objects over menus, image lists and tool tips.
//
// A CMenu that owns or is attached to a menu handle is found again by
// FromHandle; owner-drawn items of such a menu whose owner window does not
// answer WM_MEASUREITEM / WM_DRAWITEM itself come to the object's MeasureItem
// and DrawItem.
#pragma once

#include "plat/afx.h"
#include "plat/afxgdi.h"
#include "plat/imagelist.h"
#include "plat/menu.h"
#include "plat/tooltip.h"

class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)
 public:
  CMenu() = default;
  ~CMenu() override;  // destroys an owned menu
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }  // NOLINT
  HMENU GetSafeHmenu() const { return m_hMenu; }

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(UINT resourceId);
  BOOL Attach(HMENU menu);
  HMENU Detach();
  BOOL DestroyMenu();
  // The object of a handle: the one attached to it, else a temporary one kept
  // until the handle is destroyed or the process ends.
  static CMenu* FromHandle(HMENU menu);
  static CMenu* FromHandlePermanent(HMENU menu);

  CMenu* GetSubMenu(int position) const;
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  UINT GetMenuState(UINT id, UINT flags) const;
  int GetMenuString(UINT id, LPTSTR text, int max, UINT flags) const;
  int GetMenuString(UINT id, CString& text, UINT flags) const;
  BOOL GetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPosition = FALSE);
  BOOL SetMenuItemInfo(UINT item, LPCMENUITEMINFO info, BOOL byPosition = FALSE);
  BOOL AppendMenu(UINT flags, UINT_PTR idOrSubMenu = 0, LPCTSTR text = nullptr);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu = 0, LPCTSTR text = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu = 0, LPCTSTR text = nullptr);
  BOOL RemoveMenu(UINT position, UINT flags);
  BOOL DeleteMenu(UINT position, UINT flags);
  UINT EnableMenuItem(UINT id, UINT enable);
  UINT CheckMenuItem(UINT id, UINT check);
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags);
  BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);
  UINT GetDefaultItem(UINT flags, BOOL byPosition = FALSE);
  BOOL SetMenuInfo(LPCMENUINFO info);
  BOOL GetMenuInfo(LPMENUINFO info) const;
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
  BOOL TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, LPTPMPARAMS params);

  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

 private:
  bool m_owned = false;  // made by this object: destroyed with it
};

class CImageList : public CObject {
  DECLARE_DYNCREATE(CImageList)
 public:
  CImageList() = default;
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }  // NOLINT
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // A strip from bitmap resource `bitmapId`, images `cx` wide, `mask` the key colour.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL Attach(HIMAGELIST list);
  HIMAGELIST Detach();
  BOOL DeleteImageList();

  int GetImageCount() const;
  BOOL SetImageCount(UINT count);
  int Add(CBitmap* image, CBitmap* mask);
  int Add(CBitmap* image, COLORREF mask);
  int Add(HICON icon);
  BOOL Remove(int index);
  BOOL Replace(int index, CBitmap* image, CBitmap* mask);
  int Replace(int index, HICON icon);
  COLORREF SetBkColor(COLORREF colour);
  COLORREF GetBkColor() const;
  BOOL GetImageInfo(int index, IMAGEINFO* info) const;
  HICON ExtractIcon(int index);
  BOOL Draw(CDC* dc, int index, POINT at, UINT style);
  BOOL DrawEx(CDC* dc, int index, POINT at, SIZE size, COLORREF background, COLORREF foreground, UINT style);

  BOOL BeginDrag(int index, CPoint hotspot);
  static BOOL DragEnter(CWnd* lock, CPoint at);
  static BOOL DragMove(CPoint at);
  static BOOL DragLeave(CWnd* lock);
  static void EndDrag();
  static BOOL DragShowNolock(BOOL show);
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  CToolTipCtrl() = default;
  // A pop-up tip owned by `parent` (TTS_ALWAYSTIP and the like in `style`).
  virtual BOOL Create(CWnd* parent, DWORD style = 0);
  // A tool for the whole window `wnd` (rect null and id 0: TTF_IDISHWND with
  // subclassing), or for `rect` of `wnd` with `id`. LPSTR_TEXTCALLBACK asks.
  BOOL AddTool(CWnd* wnd, LPCTSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
  BOOL AddTool(CWnd* wnd, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id = 0);
  void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect);
  void RelayEvent(LPMSG msg);
  void Activate(BOOL activate);
  int SetMaxTipWidth(int width);
  void SetDelayTime(UINT delayMs);
  void SetDelayTime(DWORD which, int delayMs);
  int GetDelayTime(DWORD which) const;
  void SetTipBkColor(COLORREF colour);
  void SetTipTextColor(COLORREF colour);
  int GetToolCount() const;
  void Pop();
  void Update();

 private:
  void FillInfo(TOOLINFO* info, CWnd* wnd, UINT_PTR id) const;
};
