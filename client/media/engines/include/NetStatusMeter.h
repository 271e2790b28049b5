// What the data transfer status window shows, apart from the window: the
// bit counters of one measurement and the texts of the upload and download
// lists. Counters are 64-bit: a long measurement shows its true total.
#pragma once

#include <cstdint>
#include <string>

class NetStatusMeter {
 public:
  static constexpr int kRows = 5;     // Control, Video, Audio, Misc., Total
  static constexpr int kColumns = 5;  // type, Mbit, Mbps, packet Mbit, duration
  static constexpr int kTotalRow = 4;
  enum Direction { kUpload = 0, kDownload = 1 };

  // Zero counters and texts, measured from `startTick` (milliseconds).
  void Start(std::uint32_t startTick);
  // One packet of `bytes` of a data type (0 control, 1 audio, 2 video, other
  // misc.) seen at `nowTick`; direction 1 is a download, any other an upload.
  // False, changing nothing, while no time has passed since the start.
  bool Add(int direction, int type, std::int64_t bytes, std::uint32_t nowTick);

  const std::string& Text(int direction, int row, int column) const;
  std::uint64_t Counter(int direction, int row) const;

  // The list row of a data type.
  static int RowOfType(int type);
  // Whole seconds as "%H:%M:%S".
  static std::string Duration(std::uint64_t seconds);

 private:
  struct List {
    std::uint64_t bits[4] = {};
    std::string text[kRows][kColumns];
  };
  List lists_[2];
  std::uint32_t startTick_ = 0;
};

// The per-user row's three times: AT, VT and their distance ST; written only
// when ST is at most 900 ms.
struct UserTimes {
  std::uint32_t audio = 0, video = 0, distance = 0;
  bool written = false;
};
UserTimes MeasureUserTimes(std::uint32_t audioTick, std::uint32_t videoTick);
