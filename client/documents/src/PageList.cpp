// The page list: linear scans in list order under one lock; the first match wins.
#include "PageList.h"

#include <strings.h>

#include <algorithm>

// Builds a memory DC with its own bitmap selected. Any step may fail and leave the later handles
// unset, which is why the destructor tests each one.
MemoryBitmap::MemoryBitmap(HDC reference, int width, int height) : width_(width), height_(height) {
  dc_ = CreateCompatibleDC(reference);
  if (!dc_ || width <= 0 || height <= 0) return;
  // A 32-bit DIB section whatever the reference: a memory DC's own default
  // bitmap would make a one-bit one.
  BITMAPINFO info{};
  // The negative height puts the top row first in memory; a positive one would store the rows
  // bottom up.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

MemoryBitmap::~MemoryBitmap() {
  // A bitmap cannot be deleted while it is selected into a DC, so the original one goes back
  // first, and the DC is deleted last.
  if (dc_ && previous_) SelectObject(dc_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
}

namespace {

// Both kinds of slash count: "C:\docs/talk.ppt" gives "talk.ppt". A path that ends in a slash
// gives an empty name.
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Takes no lock itself; callers must hold mutex_, which a thread cannot lock twice. The result
// points into the list.
template <class Pred>
const PageRecord* PageList::FirstWhere(Pred pred) const {
  for (const auto& record : records_)
    if (pred(*record)) return record.get();
  return nullptr;
}

// Appends a record, or refuses it whole when one of the texts is too long. Page ids are not
// checked for duplicates; a second record with the same id stays hidden from lookups by id until
// the first is removed.
bool PageList::Add(int kind, int pageId, const std::string& name, const std::string& secondText,
                   const std::string& thirdText, const std::string& imagePath, int uploadFlag,
                   const std::string& localSourcePath) {
  for (const std::string* text : {&name, &secondText, &thirdText, &imagePath, &localSourcePath})
    if (text->size() > kPageTextMaxBytes) return false;
  auto record = std::make_unique<PageRecord>();
  record->kind = kind;
  record->pageId = pageId;
  record->name = name;
  record->secondText = secondText;
  record->thirdText = thirdText;
  record->imagePath = imagePath;
  record->uploadFlag = uploadFlag;
  // Without the upload flag the local path is dropped, although its length was still checked.
  if (uploadFlag) record->localSourcePath = localSourcePath;
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(std::move(record));
  return true;
}

// An unknown page id is ignored without notice.
void PageList::SetSecondItem(int pageId, int item) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto* r = const_cast<PageRecord*>(FirstWhere([&](const PageRecord& p) { return p.pageId == pageId; })))
    r->secondItem = item;
}

void PageList::SetAnnounced(int pageId, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto* r = const_cast<PageRecord*>(FirstWhere([&](const PageRecord& p) { return p.pageId == pageId; })))
    r->announced = value;
}

// Replaces both bitmaps together under the lock; a null pointer clears that one. The old bitmaps
// live on while someone else still shares them.
bool PageList::SetBitmaps(int pageId, std::shared_ptr<MemoryBitmap> picture, std::shared_ptr<MemoryBitmap> drawn) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto* r = const_cast<PageRecord*>(FirstWhere([&](const PageRecord& p) { return p.pageId == pageId; }));
  if (!r) return false;
  r->picture = std::move(picture);
  r->drawn = std::move(drawn);
  return true;
}

// Copies the record while the lock is held, so the caller can read it freely afterwards. Later
// changes to the list do not reach the copy, but its bitmaps are shared, not duplicated. Without a
// match, out is left untouched.
template <class Pred>
bool PageList::CopyFirstWhere(Pred pred, PageRecord& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PageRecord* r = FirstWhere(pred);
  if (!r) return false;
  out = *r;
  return true;
}

bool PageList::FindByItem(int pageId, PageRecord& out) const {
  return CopyFirstWhere([&](const PageRecord& p) { return p.pageId == pageId; }, out);
}

bool PageList::FindBySecondItem(int secondItem, PageRecord& out) const {
  return CopyFirstWhere([&](const PageRecord& p) { return p.secondItem == secondItem; }, out);
}

bool PageList::FindCategory(const std::string& name, int kind, PageRecord& out) const {
  return CopyFirstWhere([&](const PageRecord& p) { return p.kind == kind && p.name == name; }, out);
}

bool PageList::GetAt(int index, PageRecord& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < 0 || index >= static_cast<int>(records_.size())) return false;
  out = *records_[static_cast<std::size_t>(index)];
  return true;
}

// Returns the live record, not a copy, and the lock is released on return. Records are held by
// pointer, so adding others does not move this one, but the result must not be used once the
// record is removed.
PageRecord* PageList::GetRecord(int pageId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return const_cast<PageRecord*>(FirstWhere([&](const PageRecord& p) { return p.pageId == pageId; }));
}

// The position holds only until the list next changes; -1 means the id is not there.
int PageList::IndexOf(int pageId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (records_[i]->pageId == pageId) return static_cast<int>(i);
  return -1;
}

// IndexOf takes the lock, so taking it here as well would block the thread on itself.
bool PageList::Contains(int pageId) const { return IndexOf(pageId) >= 0; }

int PageList::GetCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(records_.size());
}

// Returns 0 when no record has the name, so a record whose id is 0 looks the same as none.
int PageList::FindItemByName(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PageRecord* r = FirstWhere([&](const PageRecord& p) { return p.name == name; });
  return r ? r->pageId : 0;
}

int PageList::FindSecondItemByName(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PageRecord* r = FirstWhere([&](const PageRecord& p) { return p.name == name; });
  return r ? r->secondItem : 0;
}

// Only records of kind kPageOfContent count, and the path must match exactly, including case.
int PageList::FindPageByPath(const std::string& imagePath) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PageRecord* r = FirstWhere([&](const PageRecord& p) { return p.kind == kPageOfContent && p.imagePath == imagePath; });
  return r ? r->pageId : 0;
}

int PageList::FindSecondItemByPath(const std::string& imagePath) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PageRecord* r = FirstWhere([&](const PageRecord& p) { return p.kind == kPageOfContent && p.imagePath == imagePath; });
  return r ? r->secondItem : 0;
}

bool PageList::HasCategory(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FirstWhere([&](const PageRecord& p) { return p.kind == kPageCategory && p.name == name; }) != nullptr;
}

// Compares the name of the first record with this id; an unknown id gives false.
bool PageList::IsPageOfCategory(const std::string& name, int pageId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PageRecord* r = FirstWhere([&](const PageRecord& p) { return p.pageId == pageId; });
  return r && r->name == name;
}

// Looks among records named "Images" for a source whose last path part equals fileName, ignoring
// case. fileName must come without a folder, or nothing matches.
bool PageList::HasImagesSource(const std::string& fileName) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FirstWhere([&](const PageRecord& p) {
           return p.name == "Images" && strcasecmp(FileNamePart(p.secondText).c_str(), fileName.c_str()) == 0;
         }) != nullptr;
}

// Returns one less than the number of records with this name, and in position the zero-based place
// of pageId among them. For ids 7, 8 and 9 under one name, pageId 8 gives position 1 and result 2.
// Kind is not tested. No match and a single match both return 0, and an id not found gives
// position 0.
int PageList::CountByName(int pageId, const std::string& name, int& position) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  position = -1;
  for (const auto& r : records_) {
    if (r->name != name) continue;
    ++count;
    if (r->pageId == pageId) position = count - 1;
  }
  if (position < 0) position = 0;
  return count > 0 ? count - 1 : 0;
}

bool PageList::HasImagePath(const std::string& imagePath) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FirstWhere([&](const PageRecord& p) { return p.imagePath == imagePath; }) != nullptr;
}

// Removes the first record with the id and ends the pointers GetRecord gave out for it.
bool PageList::RemovePage(int pageId) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(records_.begin(), records_.end(), [&](const auto& p) { return p->pageId == pageId; });
  if (it == records_.end()) return false;
  records_.erase(it);
  return true;
}

bool PageList::RemoveByName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Runs from the end so that an erase shifts only records already looked at. The result is true
  // even when nothing matched.
  for (std::size_t i = records_.size(); i-- > 0;)
    if (records_[i]->name == name) records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

void PageList::RemoveAllExceptKind(int kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(records_, [&](const auto& p) { return p->kind != kind; });
}

void PageList::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

PageList& ThePageList() {
  // Built on the first call, which the language makes safe between threads; later calls share the
  // same list.
  static PageList list;
  return list;
}
