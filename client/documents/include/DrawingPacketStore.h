// DrawingPacketStore: the one per-page store of drawing packets, from which a
// page is drawn again (own drawings and received ones, in recording order).
//
// Mode, chosen at every call: memory (server option A0 set: one list of page
// entries) or file (one settings file "%s\%d.ini" per page in the room's page
// folder: "PktCount"/"Count" and "Packet"/"%d" holding the 4,104-byte record
// through the profile-structure writer).
//
// Rules:
// - One lock for both modes: the file mode's read-increment-write of "Count"
//   and the memory lists are never used by two threads at once.
// - A payload is kept when 1 to 4,095 bytes long (both modes); a longer one is
//   refused with a log line, never written past the record.
// - Each record keeps the view it was taken in (scale x 1000 and scroll), so a
//   replay at another zoom can place it: memory items carry it, files keep it
//   in section "PacketView", key "%d" = "scaleX*1000,scaleY*1000,scrollX,scrollY".
//   Records without it read as `known == false` and replay as written.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The view a record was drawn in.
struct DrawingView {
  bool known = false;
  int scaleX1000 = 1000;
  int scaleY1000 = 1000;
  int scrollX = 0;
  int scrollY = 0;
};

inline constexpr int kDrawingRecordBytes = 4104;
inline constexpr int kDrawingPayloadBytes = 4096;

class DrawingPacketStore {
 public:
  struct Settings {
    std::function<bool()> memoryMode;          // option A0
    std::function<std::string()> pageFolder;   // the room's page folder
  };
  explicit DrawingPacketStore(Settings settings);

  // Appends a record for the page; false (logged) when the payload is empty,
  // 4,096 bytes or longer, or the file cannot be written.
  bool Add(int pageId, int command, const void* payload, int length, const DrawingView& view = {});
  int GetCount(int pageId);
  // The record at `index` (from 0): its command, payload (into `buffer` of at
  // least 4,096 bytes), length and view; false when absent or not valid.
  bool Get(int pageId, int index, int& command, void* buffer, int& length, DrawingView* view = nullptr);
  void RemovePage(int pageId);
  // Memory mode: forgets every page; file mode: nothing (the files stay).
  void Clear();

  // "%s\%d.ini" of the page.
  std::string FileOf(int pageId) const;

 private:
  struct Item {
    int command = 0;
    std::vector<unsigned char> payload;
    DrawingView view;
  };
  bool AddToFile(int pageId, int command, const void* payload, int length, const DrawingView& view);
  bool GetFromFile(int pageId, int index, int& command, void* buffer, int& length, DrawingView* view);
  int CountInFile(int pageId) const;

  Settings settings_;
  std::mutex mutex_;
  std::map<int, std::vector<Item>> pages_;
};

// The program's one store (option A0 of the server options; the page folder
// of the current room).
DrawingPacketStore& TheDrawingPacketStore();
