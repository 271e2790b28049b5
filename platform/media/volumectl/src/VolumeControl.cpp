// The volume control window (see VolumeControl.h).
#include "VolumeControl.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "plat/controls.h"
#include "plat/gdi.h"
#include "plat/mmsystem.h"

namespace plat::media {
namespace {

// Shows one row of controls for each mixer it can open and keeps both sides in step. Creation
// opens the mixers with the window as their notice target and hangs the rows on the window's user
// data. Slider and check box messages write to the mixer; the mixer's change notice leads back to
// ShowRow, which reads the value again. A row's index is built into its control ids, so rows must
// keep their order while the window lives. Destruction closes the mixers and frees the rows.
constexpr char kClassName[] = "Volume Control Window";
// In pixels. A row's name takes 16 and its slider runs from 18 to 40, so a height of 44 leaves a
// gap of 4.
constexpr int kRowHeight = 44, kWidth = 460, kMargin = 10;

// One device's line: its mixer, held open so that change notices reach the window.
struct Row {
  // A plain handle that a Row does not close itself; OnDestroy does that for the rows kept.
  HMIXER mixer = nullptr;
  std::string label;
  // At least 1, because GetValue reads the first channel's value without checking.
  DWORD channels = 1;
  // These ids mean something only while the matching flag below is true.
  DWORD volumeId = 0, muteId = 0;
  bool hasVolume = false, hasMute = false;
};

struct State {
  std::vector<Row> rows;
};

HMIXEROBJ Obj(HMIXER mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }

// Writes the id only on success, so the caller must go by the result.
bool FindControl(HMIXER mixer, DWORD lineId, DWORD type, DWORD* id) {
  MIXERCONTROL control{};
  control.cbStruct = sizeof control;
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = lineId;
  controls.dwControlType = type;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  if (mixerGetLineControls(Obj(mixer), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != 0)
    return false;
  *id = control.dwControlID;
  return true;
}

// The details of one of a row's controls over `values` (one a channel).
MIXERCONTROLDETAILS DetailsOf(const Row& row, DWORD id, std::vector<MIXERCONTROLDETAILS_UNSIGNED>* values) {
  // The returned details point into this vector, so it must outlive them and must not be resized
  // before the mixer call.
  values->resize(row.channels);
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = id;
  details.cChannels = row.channels;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  details.paDetails = values->data();
  return details;
}

// Asks for each channel but reports the first, so a line with unequal channels shows its first
// one. On failure the value is left as it was.
bool GetValue(const Row& row, DWORD id, DWORD* value) {
  std::vector<MIXERCONTROLDETAILS_UNSIGNED> values;
  MIXERCONTROLDETAILS details = DetailsOf(row, id, &values);
  if (mixerGetControlDetails(Obj(row.mixer), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != 0)
    return false;
  *value = values[0].dwValue;
  return true;
}

// Uniform controls: every channel takes the value.
void SetValue(const Row& row, DWORD id, DWORD value) {
  std::vector<MIXERCONTROLDETAILS_UNSIGNED> values;
  MIXERCONTROLDETAILS details = DetailsOf(row, id, &values);
  for (auto& v : values) v.dwValue = value;
  mixerSetControlDetails(Obj(row.mixer), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

// The line a row shows: the speakers of an output's mixer, the microphone of an input's.
bool OpenRow(UINT mixerId, HWND window, Row* row) {
  // When this returns false, no handle stays open and the caller can simply drop the row.
  MIXERCAPS caps{};
  if (mixerGetDevCaps(mixerId, &caps, sizeof caps) != 0) return false;
  // Naming the window here makes changes arrive as MM_MIXM_CONTROL_CHANGE with this very handle,
  // which OnMixerChange looks up.
  if (mixerOpen(&row->mixer, mixerId, reinterpret_cast<DWORD_PTR>(window), 0,
                CALLBACK_WINDOW | MIXER_OBJECTF_MIXER) != 0) {
    row->mixer = nullptr;
    return false;
  }
  MIXERLINE line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  if (mixerGetLineInfo(Obj(row->mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != 0) {
    // Starts from a cleared structure, so nothing from the failed speaker query reaches the second
    // one.
    line = MIXERLINE{};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    if (mixerGetLineInfo(Obj(row->mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != 0) {
      // The caller discards a failed row, so this is the last chance to close the handle.
      mixerClose(row->mixer);
      row->mixer = nullptr;
      return false;
    }
  }
  row->label = std::string(line.szName) + " - " + caps.szPname;
  row->channels = line.cChannels ? line.cChannels : 1;
  row->hasVolume = FindControl(row->mixer, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &row->volumeId);
  row->hasMute = FindControl(row->mixer, line.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, &row->muteId);
  return true;
}

// Undoes what RowOf computes: row 2, part 1 has the id 1000 + 20 + 1 = 1021.
HWND Item(HWND window, std::size_t row, int part) {
  return GetDlgItem(window, kVolumeControlFirstRow + 10 * int(row) + part);
}

// Shows a row's mixer values in its controls.
void ShowRow(HWND window, const State& s, std::size_t r) {
  // A value that cannot be read leaves its control unchanged. Setting a position or check mark by
  // message does not count as a user's scroll or click in Win32, so showing a value does not write
  // it back.
  const Row& row = s.rows[r];
  DWORD value = 0;
  if (row.hasVolume && GetValue(row, row.volumeId, &value))
    SendMessage(Item(window, r, 1), TBM_SETPOS, TRUE, LPARAM(VolumeToSliderPos(value)));
  if (row.hasMute && GetValue(row, row.muteId, &value))
    SendMessage(Item(window, r, 2), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Null until OnCreate has stored the rows and again once OnDestroy has begun, so the handlers must
// test it.
State* StateOf(HWND window) { return reinterpret_cast<State*>(GetWindowLongPtr(window, GWLP_USERDATA)); }

LRESULT OnCreate(HWND window) {
  auto state = std::make_unique<State>();
  const UINT mixers = mixerGetNumDevs();
  for (UINT id = 0; id < mixers; ++id) {
    Row row;
    // A mixer that cannot be opened is skipped, so a row's index may be lower than its mixer id.
    if (OpenRow(id, window, &row)) state->rows.push_back(std::move(row));
  }
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (std::size_t r = 0; r < state->rows.size(); ++r) {
    const Row& row = state->rows[r];
    const int top = kMargin + int(r) * kRowHeight;
    const int id = kVolumeControlFirstRow + 10 * int(r);
    HWND name = CreateWindowExA(0, "STATIC", row.label.c_str(), WS_CHILD | WS_VISIBLE, kMargin, top, kWidth - 2 * kMargin,
                                16, window, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    HWND slider = CreateWindowExA(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS,
                                  kMargin, top + 18, 300, 22, window, reinterpret_cast<HMENU>(INT_PTR(id + 1)), nullptr,
                                  nullptr);
    HWND mute = CreateWindowExA(0, "BUTTON", "Mute", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 330, top + 18,
                                80, 20, window, reinterpret_cast<HMENU>(INT_PTR(id + 2)), nullptr, nullptr);
    // The range must be set before ShowRow sends positions. The low word is the minimum and the
    // high word the maximum.
    SendMessage(slider, TBM_SETRANGE, FALSE, LPARAM(MAKELONG(0, 100)));
    // A missing control is greyed out rather than left out, which keeps the rows alike.
    EnableWindow(slider, row.hasVolume);
    EnableWindow(mute, row.hasMute);
    for (HWND control : {name, slider, mute}) SendMessage(control, WM_SETFONT, WPARAM(font), FALSE);
  }
  if (state->rows.empty())
    CreateWindowExA(0, "STATIC", "No sound device.", WS_CHILD | WS_VISIBLE, kMargin, kMargin, kWidth - 2 * kMargin, 16,
                    window, nullptr, nullptr, nullptr);
  // Stored after the child windows are made, so messages they send during creation find no state
  // and are ignored. From the release on, the window owns the rows.
  SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
  State* s = state.release();
  for (std::size_t r = 0; r < s->rows.size(); ++r) ShowRow(window, *s, r);
  return 0;
}

// The row whose control sent a message, or -1.
int RowOf(HWND control) {
  // Id 1021 gives 21 / 10 = row 2. The sign is tested first because division rounds toward zero:
  // -5 / 10 would pass for row 0.
  const int id = GetDlgCtrlID(control) - kVolumeControlFirstRow;
  return id >= 0 ? id / 10 : -1;
}

LRESULT OnSlider(State* s, HWND slider) {
  const int r = RowOf(slider);
  if (!s || r < 0 || std::size_t(r) >= s->rows.size() || !s->rows[r].hasVolume) return 0;
  // Read from the slider itself, so the kind of scroll message does not matter.
  const int position = int(SendMessage(slider, TBM_GETPOS, 0, 0));
  SetValue(s->rows[r], s->rows[r].volumeId, SliderPosToVolume(position));
  return 0;
}

LRESULT OnCommand(State* s, WPARAM wParam, HWND control) {
  const int r = RowOf(control);
  if (!s || HIWORD(wParam) != BN_CLICKED || r < 0 || std::size_t(r) >= s->rows.size() || !s->rows[r].hasMute)
    return 0;
  // An automatic check box has already switched when the click is reported, so this is the new
  // state.
  const bool checked = SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SetValue(s->rows[r], s->rows[r].muteId, checked ? 1 : 0);
  return 0;
}

// A control of one of our mixers changed (here or in another window): show it.
LRESULT OnMixerChange(HWND window, State* s, HMIXER mixer) {
  if (!s) return 0;
  // The notice also names a control, but the whole row is read again, which covers volume and mute
  // alike.
  for (std::size_t r = 0; r < s->rows.size(); ++r)
    if (s->rows[r].mixer == mixer) ShowRow(window, *s, r);
  return 0;
}

LRESULT OnDestroy(HWND window, State* s) {
  // Cleared first, so a message arriving while the mixers close cannot reach rows about to be
  // freed.
  SetWindowLongPtr(window, GWLP_USERDATA, 0);
  if (s)
    for (const Row& row : s->rows) mixerClose(row.mixer);
  delete s;
  return 0;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window);
    case WM_HSCROLL:
      return OnSlider(StateOf(window), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
      return OnCommand(StateOf(window), wParam, reinterpret_cast<HWND>(lParam));
    case MM_MIXM_CONTROL_CHANGE:
      return OnMixerChange(window, StateOf(window), reinterpret_cast<HMIXER>(wParam));
    case WM_DESTROY:
      return OnDestroy(window, StateOf(window));
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

// Rounds to the nearest step and caps larger values at 65,535, which gives 100. The product stays
// below 7 million, so it fits a DWORD.
int VolumeToSliderPos(DWORD volume) { return int((std::min<DWORD>(volume, 65535) * 100 + 32767) / 65535); }
// Rounds down: position 50 becomes 32,767. VolumeToSliderPos turns that back into 50, so the
// slider does not jump when its own change is reported.
DWORD SliderPosToVolume(int position) { return DWORD(std::clamp(position, 0, 100)) * 65535 / 100; }

HWND CreateVolumeControlWindow() {
  plat::RegisterStandardControls();  // the rows' controls, whatever else the program links
  WNDCLASSA cls{};
  cls.lpfnWndProc = WindowProc;
  cls.lpszClassName = kClassName;
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&cls);  // a second registration fails harmlessly
  // Room for at least one row, which the "No sound device." text uses. Mixers are counted before
  // they are opened, so one that fails still takes up height.
  const int rows = std::max<int>(1, int(mixerGetNumDevs()));
  RECT frame{0, 0, kWidth, 2 * kMargin + rows * kRowHeight};
  // Grows the rectangle from the client area to the outer frame. Its left and top may turn
  // negative, so the size is taken as differences below.
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  // WM_CREATE is handled inside this call, so the rows are filled when it returns.
  return CreateWindowExA(0, kClassName, "Volume Control", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                         WS_VISIBLE, 0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                         nullptr, nullptr);
}

}  // namespace plat::media
