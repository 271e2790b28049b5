// The room's own pictures (a title picture and a picture for the video area)
// as the server names them in its room media reply: one entry per named
// picture, with the picture decoded into memory once its file is fetched, so
// that the room window can draw the active picture of a kind.
//
// Rules:
// - The reply is cut into records at 0x02 and each record into fields at
//   0x01; field 0 is the kind, field 1 the file name. Bytes after the last
//   0x02 make no record. Each Load cuts its own reply; nothing is kept between
//   calls.
// - A file name is kept to 259 bytes without splitting a character. The name
//   is the server's; whoever makes it a path reduces it to a plain file name.
// - A picture that does not decode still makes the item active, with a failed
//   status that drawing code checks.
// - One global list; everything runs on the window thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plat/gdi.h"

struct RoomMediaImage {
  bool loaded = false;  // the file decoded
  plat::Image picture;
};

struct RoomMediaItem {
  int active = 0;  // 1 once a picture object exists
  int kind = 0;    // 1 title picture, 2 video picture
  std::unique_ptr<RoomMediaImage> image;
  std::string fileName;   // the server's name, at most 259 bytes
  std::string localPath;  // the file the picture came from
};

class RoomMediaList {
 public:
  static constexpr std::size_t kNameBytes = 259;

  // Frees every item, then appends one per record of the reply; 0.
  int Load(const char* reply, int length);
  // Null for an index outside 0..count-1.
  RoomMediaItem* GetAt(int index);
  int GetCount() const { return static_cast<int>(items_.size()); }
  // The first item of `kind` (active or not) takes the picture of the file;
  // nothing when no item has that kind.
  void LoadImage(int kind, const std::string& localPath);
  // The first active item of `kind`, or null.
  RoomMediaItem* FindActive(int kind);
  void DeleteAll();

 private:
  std::vector<std::unique_ptr<RoomMediaItem>> items_;
};

RoomMediaList& TheRoomMediaList();
