// The room media reply as the server sends it (records at 0x02, fields at
// 0x01): every record read keeps its file name within 259 bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "RoomMediaList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<char> reply(data, data + size);
  RoomMediaList list;
  list.Load(reply.data(), static_cast<int>(reply.size()));
  for (int i = 0; i < list.GetCount(); ++i) {
    const RoomMediaItem* item = list.GetAt(i);
    if (!item || item->fileName.size() > RoomMediaList::kNameBytes || item->active) __builtin_trap();
  }
  if (list.GetAt(list.GetCount()) != nullptr) __builtin_trap();
  return 0;
}
