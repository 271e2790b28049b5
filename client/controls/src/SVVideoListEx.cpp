/*
 * Keeps a scrolling column of video tiles, a fixed pool made while the view window is created, up
 * to the controller's free seat count. Tiles come from the installed factory, or are
 * CPlainVideoTile when none is set, so a factory has to be installed before the view is created.
 * Adding a video attaches a user to the first idle tile and removing it detaches that tile, so
 * tiles are reused and not rebuilt. The tile windows are destroyed together with the view.
 */
#include "SVVideoListEx.h"

#include "ConferenceController.h"
#include "plat/afxmsg.h"
#include "plat/text.h"

IMPLEMENT_DYNCREATE(CSVVideoListEx, CScrollView)

BEGIN_MESSAGE_MAP(CSVVideoListEx, CScrollView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
CSVVideoListEx::TileFactory& Factory() {
  static CSVVideoListEx::TileFactory factory;
  return factory;
}
const CSize kNoTileSize(400, 60);

int SeatCount() {
  ConferenceController* controller = GetConferenceController();
  return controller ? controller->GetFreeSeatCount() : 0;
}
}  // namespace

BOOL CPlainVideoTile::CreateTile(CWnd* parent) {
  return wnd_.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_BORDER, CRect(0, 0, 400, 60), parent, 0);
}

void CPlainVideoTile::AttachVideo(const std::string& userId, bool local) {
  inUse_ = true;
  local_ = local;
  userId_ = userId;
  if (wnd_.GetSafeHwnd()) wnd_.SetWindowText(userId.c_str());
}

void CPlainVideoTile::DetachVideo() {
  inUse_ = false;
  local_ = false;
  userId_.clear();
  if (wnd_.GetSafeHwnd()) wnd_.SetWindowText("");
}

void CSVVideoListEx::SetTileFactory(TileFactory factory) { Factory() = std::move(factory); }

CSVVideoListEx::CSVVideoListEx() = default;

CSVVideoListEx::~CSVVideoListEx() { tiles_.clear(); }

int CSVVideoListEx::OnCreate(LPCREATESTRUCT cs) {
  if (CScrollView::OnCreate(cs) == -1) return -1;
  // The seat count is asked again before each tile.
  while (int(tiles_.size()) < SeatCount()) {
    std::unique_ptr<CVideoTile> tile = Factory() ? Factory()() : std::make_unique<CPlainVideoTile>();
    // A tile that cannot be made ends the loop but not the creation, so the view opens with the
    // tiles it has so far.
    if (!tile || !tile->CreateTile(this)) break;
    const CSize size = tile->GetTileSize();
    const int n = int(tiles_.size());
    // Tiles stack by their own height: with 60-pixel tiles the third one, n = 2, lands at y = 120.
    tile->GetWnd()->MoveWindow(0, n * size.cy, size.cx, size.cy);
    tile->GetWnd()->ShowWindow(SW_SHOW);
    tiles_.push_back(std::move(tile));
    UpdateScrollSizes(tiles_.back().get());
  }
  return 0;
}

void CSVVideoListEx::OnDestroy() {
  DestroyTiles();
  CScrollView::OnDestroy();
}

void CSVVideoListEx::DestroyTiles() {
  for (auto& tile : tiles_) {
    // The child window has to go while its tile object still exists; the clear below frees the
    // objects.
    if (tile->GetWnd() && tile->GetWnd()->GetSafeHwnd()) tile->GetWnd()->DestroyWindow();
  }
  tiles_.clear();
  if (GetSafeHwnd()) UpdateScrollSizes(nullptr);
}

void CSVVideoListEx::UpdateScrollSizes(CVideoTile* tile) {
  const CSize size = tile ? tile->GetTileSize() : kNoTileSize;
  const int n = int(tiles_.size());
  // Four tiles of 400 by 60 give 400 by 300 (4 * 65 + 40); a fifth gives 150 by 365.
  const CSize total(n > 4 ? size.cx - 250 : size.cx, n * (size.cy + 5) + 40);
  SetScrollSizes(MM_TEXT, total);
}

void CSVVideoListEx::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  // CScrollView needs a mapping mode before it first paints, and OnCreate sets none when there are
  // no seats.
  SetScrollSizes(MM_TEXT, CSize(100, 100));
}

void CSVVideoListEx::OnDraw(CDC*) {}

int CSVVideoListEx::FindTile(LPCTSTR userId) const {
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // Idle tiles are skipped, ids match without regard to case, and a null id is looked up as an
    // empty one.
    if (tiles_[i]->IsInUse() && plat::CompareNoCase(tiles_[i]->GetUserId(), userId ? userId : "") == 0) return int(i);
  }
  return -1;
}

int CSVVideoListEx::FindFreeTile() const {
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    if (!tiles_[i]->IsInUse()) return int(i);
  return -1;
}

std::string CSVVideoListEx::GetTileUserId(int index) const {
  return index >= 0 && index < int(tiles_.size()) ? tiles_[std::size_t(index)]->GetUserId() : std::string();
}

BOOL CSVVideoListEx::AddVideo(LPCTSTR userId, BOOL local) {
  // FALSE means either that the user already has a tile or that no tile is idle.
  if (FindTile(userId) >= 0) return FALSE;
  const int free = FindFreeTile();
  if (free < 0) return FALSE;
  tiles_[std::size_t(free)]->AttachVideo(userId ? userId : "", local != FALSE);
  UpdateScrollSizes(nullptr);
  return TRUE;
}

void CSVVideoListEx::RemoveVideo(LPCTSTR userId) {
  const int index = FindTile(userId);
  if (index >= 0) tiles_[std::size_t(index)]->DetachVideo();
}

void CSVVideoListEx::RemoveAllVideos() {
  for (auto& tile : tiles_)
    if (tile->IsInUse()) tile->DetachVideo();
}

void CSVVideoListEx::RepaintVideo(LPCTSTR userId) {
  const int index = FindTile(userId);
  if (index >= 0 && tiles_[std::size_t(index)]->GetWnd()->GetSafeHwnd()) {
    tiles_[std::size_t(index)]->GetWnd()->Invalidate();
  }
}
