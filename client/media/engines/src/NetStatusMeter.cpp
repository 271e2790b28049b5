/*
 * Turns packet sizes into running bit totals and ready-made list texts for each direction. Start
 * must come first, since it sets the tick that averages and durations are measured from; each Add
 * then updates the texts that Text hands out. There is no locking here, so callers sharing a meter
 * between threads must guard it.
 */
#include "NetStatusMeter.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kRowNames[NetStatusMeter::kRows] = {"Control Data", "Video Data", "Audio Data", "Misc. Data",
                                                          "Total"};
constexpr double kMega = 1048576.0;
constexpr std::uint32_t kMaxTimeDistance = 900;

std::string Mbit(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

int NetStatusMeter::RowOfType(int type) {
  switch (type) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return 3;
  }
}

// Fractions are already cut off by the caller, and the hours wrap at a day: 90000 seconds gives
// "01:00:00".
std::string NetStatusMeter::Duration(std::uint64_t seconds) {
  std::tm parts{};
  const std::time_t value = static_cast<std::time_t>(seconds);
  gmtime_r(&value, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%H:%M:%S", &parts);
  return text;
}

void NetStatusMeter::Start(std::uint32_t startTick) {
  startTick_ = startTick;
  for (List& list : lists_) {
    for (std::uint64_t& bits : list.bits) bits = 0;
    for (int row = 0; row < kRows; ++row) {
      list.text[row][0] = kRowNames[row];
      list.text[row][1] = list.text[row][2] = list.text[row][3] = "0.00";
      list.text[row][4] = "00:00:00";
    }
  }
}

bool NetStatusMeter::Add(int direction, int type, std::int64_t bytes, std::uint32_t nowTick) {
  // 1. The tick count wraps: the distance is taken in 32 bits.
  const double elapsed = double(std::uint32_t(nowTick - startTick_)) * 0.001;
  // Also keeps the averages below from dividing by zero.
  if (elapsed <= 0) return false;
  List& list = lists_[direction == kDownload ? 1 : 0];
  // A negative size counts as 0 bits. For example, 131072 bytes are 1048576 bits, shown as "1.00"
  // Mbit, and 2 seconds after the start they average "0.50" Mbps.
  const std::uint64_t bits = bytes > 0 ? std::uint64_t(bytes) * 8 : 0;
  // 2.
  const int row = RowOfType(type);
  list.bits[row] += bits;
  list.text[row][1] = Mbit(double(list.bits[row]) / kMega);
  list.text[row][3] = Mbit(double(bits) / kMega);
  // 3.
  std::uint64_t sum = 0;
  for (int r = 0; r < 4; ++r) {
    sum += list.bits[r];
    // Every row with traffic is averaged again, not just this packet's, because the elapsed time
    // has grown for all of them.
    if (list.bits[r] != 0) list.text[r][2] = Mbit(double(list.bits[r]) / elapsed / kMega);
  }
  // 4.
  const std::string duration = Duration(std::uint64_t(elapsed));
  for (int r = 0; r < kRows; ++r) list.text[r][4] = duration;
  // 5.
  list.text[kTotalRow][1] = Mbit(double(sum) / kMega);
  list.text[kTotalRow][2] = Mbit(double(sum) / elapsed / kMega);
  return true;
}

const std::string& NetStatusMeter::Text(int direction, int row, int column) const {
  return lists_[direction == kDownload ? 1 : 0].text[row][column];
}

std::uint64_t NetStatusMeter::Counter(int direction, int row) const {
  return row >= 0 && row < 4 ? lists_[direction == kDownload ? 1 : 0].bits[row] : 0;
}

// Subtracting the smaller tick from the larger avoids unsigned wrap-around. Ticks 5000 and 4100
// are 900 apart and are written; 5000 and 4099 are not.
UserTimes MeasureUserTimes(std::uint32_t audioTick, std::uint32_t videoTick) {
  UserTimes t;
  t.audio = audioTick;
  t.video = videoTick;
  t.distance = audioTick > videoTick ? audioTick - videoTick : videoTick - audioTick;
  t.written = t.distance <= kMaxTimeDistance;
  return t;
}
