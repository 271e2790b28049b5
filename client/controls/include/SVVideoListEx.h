// A scrolling view of small video tiles stacked one under the other, one
// per video seat of the current room.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/afxdocview.h"

// What the view needs of a tile. The room's small video panel provides the
// real one; until then the view makes CPlainVideoTile.
class CVideoTile {
 public:
  virtual ~CVideoTile() = default;
  // Creates the tile's window as a child of `parent`.
  virtual BOOL CreateTile(CWnd* parent) = 0;
  virtual CWnd* GetWnd() = 0;
  // The tile's size (from its background picture or its client area).
  virtual CSize GetTileSize() = 0;
  virtual void AttachVideo(const std::string& userId, bool local) = 0;
  virtual void DetachVideo() = 0;
  virtual bool IsInUse() const = 0;
  virtual bool IsLocal() const = 0;
  virtual std::string GetUserId() const = 0;
  virtual int GetVideoView() const = 0;  // attached video view, -1 when none
};

// A plain 400 by 60 tile that shows the user id it holds.
class CPlainVideoTile : public CVideoTile {
 public:
  BOOL CreateTile(CWnd* parent) override;
  CWnd* GetWnd() override { return &wnd_; }
  CSize GetTileSize() override { return CSize(400, 60); }
  void AttachVideo(const std::string& userId, bool local) override;
  void DetachVideo() override;
  bool IsInUse() const override { return inUse_; }
  bool IsLocal() const override { return local_; }
  std::string GetUserId() const override { return userId_; }
  int GetVideoView() const override { return inUse_ ? 0 : -1; }

 private:
  CWnd wnd_;
  bool inUse_ = false;
  bool local_ = false;
  std::string userId_;
};

class CSVVideoListEx : public CScrollView {
  DECLARE_DYNCREATE(CSVVideoListEx)
 public:
  using TileFactory = std::function<std::unique_ptr<CVideoTile>()>;
  // The tiles made by views created from now on (null: plain tiles).
  static void SetTileFactory(TileFactory factory);

  CSVVideoListEx();
  ~CSVVideoListEx() override;

  // False when a tile in use shows the user already (case ignored) or no tile is free.
  BOOL AddVideo(LPCTSTR userId, BOOL local);
  void RemoveVideo(LPCTSTR userId);
  void RemoveAllVideos();
  void RepaintVideo(LPCTSTR userId);
  int FindTile(LPCTSTR userId) const;
  int FindFreeTile() const;
  std::string GetTileUserId(int index) const;
  int GetTileCount() const { return int(tiles_.size()); }
  CVideoTile* GetTile(int index) const { return tiles_[std::size_t(index)].get(); }

  void OnInitialUpdate() override;
  void OnDraw(CDC* dc) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Scroll sizes for the current tiles, measured by `tile` (null: 400 by 60).
  void UpdateScrollSizes(CVideoTile* tile);
  void DestroyTiles();
  std::vector<std::unique_ptr<CVideoTile>> tiles_;
};
