// A two-level tree of groups and items that paints itself (picture or
// gradient background, highlighted rows as gradient bands, group markers,
// per-item fonts) and lets the user drag items from one group to another.
#pragma once

#include <map>
#include <string>

#include "MultiTree.h"
#include "plat/afxgdi.h"

class CTreeCtrlEx : public CMultiTree {
  DECLARE_DYNAMIC(CTreeCtrlEx)
 public:
  enum BackgroundMode { kPicture = 0, kGradient = 1, kSolid = 2 };

  CTreeCtrlEx();
  CTreeCtrlEx(UINT expandedBitmapId, UINT collapsedBitmapId);
  ~CTreeCtrlEx() override;

  void SetGroupBitmaps(UINT collapsedId, UINT expandedId);
  void SetBackgroundBitmap(UINT id);
  void SetBackgroundMode(int mode) { backgroundMode_ = mode; }
  int GetBackgroundMode() const { return backgroundMode_; }
  void SetItemFont(HTREEITEM item, const LOGFONT& font);
  BOOL GetItemFont(HTREEITEM item, LOGFONT* font) const;
  void SetItemBold(HTREEITEM item, BOOL bold);
  BOOL IsItemBold(HTREEITEM item) const;

  HTREEITEM InsertGroup(LPCTSTR name);
  HTREEITEM FindGroup(LPCTSTR name) const;
  BOOL RemoveGroup(LPCTSTR name);
  HTREEITEM AddItem(LPCTSTR text, LPCTSTR group, BOOL unique);
  HTREEITEM FindItem(LPCTSTR text) const;
  BOOL RemoveItem(LPCTSTR text);
  // Inserts a copy of the item under `newParent` after `insertAfter` and
  // deletes the source; returns the copy.
  HTREEITEM MoveItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter);

  virtual void SetUserFlag(int flag) { userFlag_ = flag; }
  virtual int GetUserFlag() const { return userFlag_; }

  bool IsDragging() const { return dragging_; }
  HTREEITEM GetDraggedItem() const { return dragItem_; }
  // Paints the tree into `dc` (what WM_PAINT copies to the screen).
  void PaintTo(CDC* dc);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool HandleOwnNotify(NMTREEVIEW& notice, LRESULT& result) override;
  // Ends a drag at the client point; moves the item when the drop is allowed.
  void EndDrag(CPoint point);
  std::string TextOf(HTREEITEM item) const;

  HIMAGELIST normalImages_ = nullptr;  // set by subclasses

 private:
  void BeginDrag(HTREEITEM item, CPoint point);
  void DragMove(CPoint point);

  COLORREF gradientStart_ = RGB(255, 255, 255);
  COLORREF gradientEnd_ = RGB(213, 213, 224);
  COLORREF highlight_ = RGB(128, 160, 255);
  bool horizontalGradient_ = true;
  int backgroundMode_ = kGradient;
  CBitmap background_, collapsedBitmap_, expandedBitmap_;
  bool tilePicture_ = false;
  int userFlag_ = 0;
  HIMAGELIST dragImage_ = nullptr;
  bool dragging_ = false;
  HTREEITEM dragItem_ = nullptr;
  HTREEITEM dropTarget_ = nullptr;
  std::map<HTREEITEM, LOGFONT> fonts_;
};

// The group tree: groups in a bold 10-point Arial font, item icons from
// bitmap resource 146, a solid background; the root level stays sorted.
class CGroupTreeCtrl : public CTreeCtrlEx {
 public:
  CGroupTreeCtrl() = default;
  ~CGroupTreeCtrl() override;
  HTREEITEM AddGroup(LPCTSTR name);
  BOOL RenameItem(LPCTSTR oldText, LPCTSTR newText);
  void GetGroupNames(std::vector<std::string>& names) const;

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetUp();
  LOGFONT groupFont_{};
  HIMAGELIST images_ = nullptr;
};
