// The screen layout table (shared with the room menu) and the pane video seam.
#include "VideoPane.h"

namespace {

// Columns are type, pane count, menu command and menu text. The type is no pane count: type 3 has
// 7 panes. Command ids do not follow the order of types, so look rows up by field.
constexpr ScreenLayoutRow kRows[] = {
    {1, 2, 32784, "2 Video Screen(Conf. rooom style)"},   {2, 4, 32785, "4 Video Screen(Conf. rooom style)"},
    {3, 7, 32786, "7 Video Screen(Conf. rooom style)"},   {4, 2, 32787, "2 Video Screen(Normal style)"},
    {5, 4, 32788, "4 Video Screen(Normal style)"},        {6, 8, 32789, "8 Video Screen(Normal style)"},
    {7, 13, 32794, "13 Video Screen(Normal style)"},      {8, 5, 32802, "5 Video Screen(Conf. rooom style)"},
    {9, 10, 32803, "10 Video Screen(Conf. rooom style)"}, {10, 22, 32833, "22 Video Screen(Conf. rooom style)"},
    {11, 17, 32805, "17 Video Screen(Normal style)"},     {12, 20, 32807, "20 Video Screen(Normal style)"},
    {13, 10, 32808, "10 Video Screen(Normal style)"},     {14, 6, 32862, "6 Video Screen(Normal style)"},
    {15, 7, 32823, "7 Video Screen(Normal style)"},       {16, 9, 32824, "9 Video Screen(Normal style)"},
    {17, 5, 32830, "5 Video Screen(Normal style)"},       {18, 3, 32845, "3 Video Screen(Normal style)"},
    {19, 42, 32864, "42 Video Screen(Normal style)"},     {20, 22, 32867, "22 Video Screen(Normal style)"},
    {21, 41, 32865, "41 Video Screen(Normal style)"},
};

// Stands in while no video object is set, so TheRoomPaneVideo can always return a reference.
RoomPaneVideo g_defaultVideo;
RoomPaneVideo* g_video = nullptr;

}  // namespace

// The rows are static; callers must not free them.
const ScreenLayoutRow* ScreenLayoutRows(int& count) {
  count = static_cast<int>(std::size(kRows));
  return kRows;
}

// Returns 0 for an unknown type: 19 gives 42, 22 gives 0.
int PaneCountOfLayoutType(int type) {
  for (const ScreenLayoutRow& row : kRows)
    if (row.type == type) return row.paneCount;
  return 0;
}

// Must agree with the menu texts above. Pane count cannot decide it: types 10 and 20 both have 22.
bool IsConferenceStyleLayout(int type) { return (type >= 1 && type <= 3) || (type >= 8 && type <= 10); }

// The caller keeps ownership; pass null to return to the default.
void SetRoomPaneVideo(RoomPaneVideo* video) { g_video = video; }
RoomPaneVideo& TheRoomPaneVideo() { return g_video ? *g_video : g_defaultVideo; }
