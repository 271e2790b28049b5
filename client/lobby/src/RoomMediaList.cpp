/*
 * Turns a server reply into a list of media items and later attaches a picture to one of them.
 * Load replaces the whole list, LoadImage fills in and activates an item by kind, and FindActive
 * finds it again. The list owns its items, so pointers handed out are valid only until the next
 * Load or DeleteAll.
 */
#include "RoomMediaList.h"

#include <string_view>

#include "DecimalField.h"
#include "plat/text.h"

namespace {

constexpr char kFieldEnd = 0x01;
constexpr char kRecordEnd = 0x02;

}  // namespace

int RoomMediaList::Load(const char* reply, int length) {
  DeleteAll();
  if (!reply || length <= 0) return 0;
  std::string_view rest(reply, static_cast<std::size_t>(length));
  // Only records closed by kRecordEnd are taken; a cut-off tail is dropped. In "2", 0x01, "a.png",
  // 0x02 the kind is 2 and the name a.png, and fields after the name are ignored.
  for (std::size_t end = rest.find(kRecordEnd); end != std::string_view::npos; end = rest.find(kRecordEnd)) {
    const std::string_view record = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const std::size_t cut = record.find(kFieldEnd);
    auto item = std::make_unique<RoomMediaItem>();
    item->kind = ParseDecimalField(record.substr(0, cut));
    if (cut != std::string_view::npos) {
      std::string_view name = record.substr(cut + 1);
      name = name.substr(0, name.find(kFieldEnd));
      item->fileName = plat::Utf8Cut(name, kNameBytes);
    }
    items_.push_back(std::move(item));
  }
  return 0;
}

RoomMediaItem* RoomMediaList::GetAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

// Only the first item of that kind is changed. It becomes active even if the file cannot be read,
// which image->loaded records.
void RoomMediaList::LoadImage(int kind, const std::string& localPath) {
  for (auto& item : items_) {
    if (item->kind != kind) continue;
    auto image = std::make_unique<RoomMediaImage>();
    image->loaded = plat::LoadImageFile(localPath, &image->picture);
    item->image = std::move(image);
    item->active = 1;
    item->localPath = plat::Utf8Cut(localPath, kNameBytes);
    return;
  }
}

RoomMediaItem* RoomMediaList::FindActive(int kind) {
  for (auto& item : items_)
    if (item->kind == kind && item->active) return item.get();
  return nullptr;
}

void RoomMediaList::DeleteAll() { items_.clear(); }

RoomMediaList& TheRoomMediaList() {
  static RoomMediaList list;
  return list;
}
