// The drawing packet store in its two modes, under one lock.
#include "DrawingPacketStore.h"

#include <cstdio>
#include <cstring>

#include "ConferenceController.h"
#include "DocFolders.h"
#include "Log.h"
#include "ServerOptions.h"
#include "plat/files.h"
#include "plat/ini.h"

namespace {

constexpr const char* kCountSection = "PktCount";
constexpr const char* kCountKey = "Count";
constexpr const char* kPacketSection = "Packet";
constexpr const char* kViewSection = "PacketView";
constexpr int kFolderLevels = 10;

#pragma pack(push, 1)
// This is the exact byte image written to the page file, hence the packing and the size check.
// Changing a field's size or order would make existing page files unreadable or misread.
struct StoredRecord {
  std::uint32_t command;
  std::uint32_t length;
  unsigned char payload[kDrawingPayloadBytes];
};
#pragma pack(pop)
static_assert(sizeof(StoredRecord) == kDrawingRecordBytes);

// The upper bound is exclusive: a payload of exactly kDrawingPayloadBytes is refused. The same
// test guards writing and reading.
bool IsStorableLength(int length) { return length > 0 && length < kDrawingPayloadBytes; }

std::string Key(int number) { return std::to_string(number); }

// The known flag isn't part of the text; an unknown view gets no entry at all. Four ints of up to
// 11 characters and three commas take 47 characters, which fits the buffer.
std::string ViewText(const DrawingView& view) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", view.scaleX1000, view.scaleY1000, view.scrollX, view.scrollY);
  return text;
}

// Accepts a view when all four numbers are read and both scales are positive, so "1000,1000,0,40"
// gives a known view scrolled down by 40. Anything else gives a default view, not a half-filled
// one.
DrawingView ParseView(const char* text) {
  DrawingView view;
  if (std::sscanf(text, "%d,%d,%d,%d", &view.scaleX1000, &view.scaleY1000, &view.scrollX, &view.scrollY) == 4 &&
      view.scaleX1000 > 0 && view.scaleY1000 > 0)
    view.known = true;
  else
    view = DrawingView{};
  return view;
}

}  // namespace

DrawingPacketStore::DrawingPacketStore(Settings settings) : settings_(std::move(settings)) {}

std::string DrawingPacketStore::FileOf(int pageId) const {
  return settings_.pageFolder() + "\\" + std::to_string(pageId) + ".ini";
}

bool DrawingPacketStore::Add(int pageId, int command, const void* payload, int length, const DrawingView& view) {
  if (!IsStorableLength(length)) {
    WriteLog("Drawing packet not recorded => Page : %d, Command : %d, Size : %d", pageId, command, length);
    return false;
  }
  // Held through the file path as well: AddToFile reads the count and writes it back, and two adds
  // at once could otherwise take the same number.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!settings_.memoryMode()) return AddToFile(pageId, command, payload, length, view);
  Item item;
  item.command = command;
  // Copies the bytes, so the caller may reuse its buffer after the call.
  item.payload.assign(static_cast<const unsigned char*>(payload), static_cast<const unsigned char*>(payload) + length);
  item.view = view;
  pages_[pageId].push_back(std::move(item));
  return true;
}

// The caller must hold mutex_. Creates the page folder on demand, then appends one numbered
// record.
bool DrawingPacketStore::AddToFile(int pageId, int command, const void* payload, int length, const DrawingView& view) {
  const std::string folder = settings_.pageFolder();
  const std::string file = FileOf(pageId);
  if (GetFileAttributes(folder.c_str()) == INVALID_FILE_ATTRIBUTES) plat::CreateFolderWalk(folder, kFolderLevels);
  // File entries are numbered from 1: with a count of 3 the new packet gets key 4.
  const int number = CountInFile(pageId) + 1;
  // Zero-filled because the whole record is written whatever the payload length; the unused tail
  // would otherwise hold stray memory.
  StoredRecord record{};
  record.command = static_cast<std::uint32_t>(command);
  record.length = static_cast<std::uint32_t>(length);
  std::memcpy(record.payload, payload, static_cast<std::size_t>(length));
  // Writes the count, the packet and the view in that order and stops at the first failure.
  // GetFromFile returns false for a number that has no packet entry.
  const bool written =
      WritePrivateProfileString(kCountSection, kCountKey, Key(number).c_str(), file.c_str()) &&
      WritePrivateProfileStructA(kPacketSection, Key(number).c_str(), &record, sizeof record, file.c_str()) &&
      (!view.known || WritePrivateProfileString(kViewSection, Key(number).c_str(), ViewText(view).c_str(), file.c_str()));
  if (!written) WriteLog("Drawing packet not written => %s", file.c_str());
  return written;
}

// A missing file or key counts as 0, and so does a negative number.
int DrawingPacketStore::CountInFile(int pageId) const {
  const int count = static_cast<int>(GetPrivateProfileInt(kCountSection, kCountKey, 0, FileOf(pageId).c_str()));
  return count > 0 ? count : 0;
}

int DrawingPacketStore::GetCount(int pageId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!settings_.memoryMode()) return CountInFile(pageId);
  // Uses find, since indexing the map would create an empty page for each id asked about.
  auto it = pages_.find(pageId);
  return it == pages_.end() ? 0 : static_cast<int>(it->second.size());
}

// Index runs from 0 in both modes. No buffer size is passed in, so the buffer must hold
// kDrawingPayloadBytes - 1 bytes; length is purely an output. When the result is false, the
// outputs are left untouched.
bool DrawingPacketStore::Get(int pageId, int index, int& command, void* buffer, int& length, DrawingView* view) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < 0) return false;
  if (!settings_.memoryMode()) return GetFromFile(pageId, index, command, buffer, length, view);
  auto it = pages_.find(pageId);
  if (it == pages_.end() || index >= static_cast<int>(it->second.size())) return false;
  const Item& item = it->second[static_cast<std::size_t>(index)];
  command = item.command;
  length = static_cast<int>(item.payload.size());
  std::memcpy(buffer, item.payload.data(), item.payload.size());
  if (view) *view = item.view;
  return true;
}

bool DrawingPacketStore::GetFromFile(int pageId, int index, int& command, void* buffer, int& length,
                                     DrawingView* view) {
  const std::string file = FileOf(pageId);
  // Maps the caller's index from 0 to the file's numbering from 1.
  const std::string key = Key(index + 1);
  StoredRecord record{};
  if (!GetPrivateProfileStructA(kPacketSection, key.c_str(), &record, sizeof record, file.c_str())) return false;
  const int stored = static_cast<int>(record.length);
  // The length comes from the file, so it is checked again before it sets the size of the copy.
  if (!IsStorableLength(stored)) return false;
  command = static_cast<int>(record.command);
  length = stored;
  std::memcpy(buffer, record.payload, static_cast<std::size_t>(stored));
  if (view) {
    char text[64] = {};
    GetPrivateProfileString(kViewSection, key.c_str(), "", text, sizeof text, file.c_str());
    *view = ParseView(text);
  }
  return true;
}

// Removing the file also removes its count, so the page's next packet is numbered 1 again.
void DrawingPacketStore::RemovePage(int pageId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (settings_.memoryMode())
    pages_.erase(pageId);
  else
    DeleteFile(FileOf(pageId).c_str());
}

void DrawingPacketStore::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // In file mode nothing happens here; page files stay until RemovePage is called for them.
  if (settings_.memoryMode()) pages_.clear();
}

// The settings are functions called on each use, so a change of mode or room key takes effect
// without rebuilding the store. Without a controller, room key 0 is used.
DrawingPacketStore& TheDrawingPacketStore() {
  static DrawingPacketStore store({
      .memoryMode = [] { return TheServerOptions().A[0] != 0; },
      .pageFolder =
          [] {
            ConferenceController* controller = GetConferenceController();
            return GetDocTempFolder(1, controller ? controller->GetRoomKey() : 0);
          },
  });
  return store;
}
