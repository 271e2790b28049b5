// PageList: the client's one catalogue of the shared document's contents
// (categories) and pages, each PageRecord with its texts, its image path and
// the two memory bitmaps the page view draws the page in. Records are keyed
// by the page id, the handle of the record's item in the contents tree, so a
// tree item, a DocumentPacket's page and a drawing-store key lead to one record.
//
// Rules:
// - The list owns its records. A record's bitmaps are shared: a removal drops
//   the list's hold, and a bitmap still in use by a copy lives until that copy
//   lets go, so removing a page never frees a bitmap being drawn into.
// - Every operation holds the list's one lock (the window thread and the
//   document channel's worker both look records up). GetRecord hands out the
//   record itself and is for the window thread only, which alone adds and removes.
// - Names, kinds and paths compare byte for byte; HasImagesSource alone
//   ignores case. Texts must be shorter than 260 bytes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/gdi.h"

// A memory device context with its own 32-bit bitmap selected into it.
class MemoryBitmap {
 public:
  // A DC compatible with `reference` (may be null); Valid() is false when
  // the DC or bitmap could not be made.
  MemoryBitmap(HDC reference, int width, int height);
  ~MemoryBitmap();
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;

  bool Valid() const { return dc_ && bitmap_; }
  HDC Dc() const { return dc_; }
  HBITMAP Bitmap() const { return bitmap_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

enum PageKind : int { kPageCategory = 0, kPageWhiteboard = 1, kPageOfContent = 3 };

inline constexpr std::size_t kPageTextMaxBytes = 259;

struct PageRecord {
  int pageId = 0;      // contents-tree item; the key
  int secondItem = 0;  // item in the shared file viewer's tree, 0 when none
  int kind = kPageCategory;
  int announced = 0;   // 1 once announced to the room
  int uploadFlag = 0;  // 1 when the source must go up through the file server
  std::shared_ptr<MemoryBitmap> picture;  // the page without drawings
  std::shared_ptr<MemoryBitmap> drawn;    // the page with its drawings
  std::string name;        // the content's name; a whiteboard page's title
  std::string secondText;  // title or source document name
  std::string thirdText;   // a captured web page's saved file
  std::string imagePath;   // the page's image on this computer
  std::string localSourcePath;  // kept only with the upload flag
};

class PageList {
 public:
  // Appends a record (duplicates are not looked for); false, nothing added,
  // when a text is 260 bytes or longer.
  bool Add(int kind, int pageId, const std::string& name, const std::string& secondText, const std::string& thirdText,
           const std::string& imagePath, int uploadFlag, const std::string& localSourcePath);
  void SetSecondItem(int pageId, int item);
  void SetAnnounced(int pageId, int value);
  // The page's two bitmaps (either may be null); false when the id is not present.
  bool SetBitmaps(int pageId, std::shared_ptr<MemoryBitmap> picture, std::shared_ptr<MemoryBitmap> drawn);

  // Copies out; false when nothing matches.
  bool FindByItem(int pageId, PageRecord& out) const;
  bool FindBySecondItem(int secondItem, PageRecord& out) const;
  bool GetAt(int index, PageRecord& out) const;
  bool FindCategory(const std::string& name, int kind, PageRecord& out) const;
  // The record itself, null when absent. Window thread only.
  PageRecord* GetRecord(int pageId);

  int IndexOf(int pageId) const;
  bool Contains(int pageId) const;
  int GetCount() const;
  // Page id (0 when none) of the first record with that name, any kind.
  int FindItemByName(const std::string& name) const;
  int FindSecondItemByName(const std::string& name) const;
  // First kind-3 record with that image path: its page id / second item, 0 when none.
  int FindPageByPath(const std::string& imagePath) const;
  int FindSecondItemByPath(const std::string& imagePath) const;
  // A kind-0 record of that name exists.
  bool HasCategory(const std::string& name) const;
  bool IsPageOfCategory(const std::string& name, int pageId) const;
  // A record named "Images" has a second text whose file-name part equals
  // `fileName`, letter case ignored.
  bool HasImagesSource(const std::string& fileName) const;
  // Records named like the given page's record, minus 1 (0 for none); `position`
  // gets the page's 1-based rank among them, minus 1.
  int CountByName(int pageId, const std::string& name, int& position) const;
  // Any page whose image path is `imagePath` (any kind).
  bool HasImagePath(const std::string& imagePath) const;

  bool RemovePage(int pageId);
  // Removes every record with that name, last to first; always true.
  bool RemoveByName(const std::string& name);
  void RemoveAllExceptKind(int kind);
  void Clear();

 private:
  template <class Pred>
  const PageRecord* FirstWhere(Pred pred) const;  // under the lock
  template <class Pred>
  bool CopyFirstWhere(Pred pred, PageRecord& out) const;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<PageRecord>> records_;
};

// The program's one page list.
PageList& ThePageList();
