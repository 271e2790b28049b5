// The wizard frame (dialog 133), its resources and PLMTDCkr_ChcekDevice.
#include <cstring>
#include <vector>

#include "DeviceCheck.h"
#include "PLMTDCkr.h"
#include "ResourceBitmap.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/resource.h"

namespace devcheck {

namespace {

// In pixels, unlike the dialog units of the templates below. ShowStep applies them to each page,
// so they override the size given in a page's template.
constexpr int kPageX = 160;
constexpr int kPageY = 60;
constexpr int kPageWidth = 450;
constexpr int kPageHeight = 300;

// The picture down the wizard's left side: a bottom-up 24-bit bitmap file
// made here, a blue that lightens towards the bottom.
const std::vector<BYTE>& SidePicture() {
  // Built on first use and kept until the program ends, so the pointer given to the resource
  // registration stays valid.
  static const std::vector<BYTE> bytes = [] {
    // Bitmap rows are padded to a multiple of 4 bytes: 150 pixels take 450 bytes, and (450 + 3) &
    // ~3 gives 452.
    constexpr int w = 150, h = 400, stride = (w * 3 + 3) & ~3;
    // 54 bytes are the 14-byte file header and the 40-byte info header; with 452 * 400 bytes of
    // pixels the whole is 180854 bytes. The vector starts zeroed, which leaves the unset header
    // fields, such as the compression, at 0 for plain pixels.
    std::vector<BYTE> b(54 + std::size_t(stride) * h);
    // Copied with memcpy because header fields lie at offsets such as 2 and 10, which are not
    // aligned for a 32-bit write.
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, std::uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A positive height means that the first stored row is the bottom one.
    put32(22, h);
    put16(26, 1);
    put16(28, 24);
    put32(34, std::uint32_t(stride) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        BYTE* p = &b[54 + std::size_t(y) * stride + std::size_t(x) * 3];
        // The products are divided last, to keep the integer steps fine. Row 0 gets 160, 60, 20
        // and row 399 gets 249, 179, 79, so no value overflows a byte.
        p[0] = BYTE(160 + y * 90 / h);  // blue
        p[1] = BYTE(60 + y * 120 / h);  // green
        p[2] = BYTE(20 + y * 60 / h);   // red
      }
    return b;
  }();
  return bytes;
}

// Registers the picture and the four dialog templates under this module, where DialogBoxParam and
// the bitmap loader look them up by number. Positions and sizes in the templates are dialog units,
// which scale with the font.
PLAT_RESOURCES(DeviceCheckResources) {
  const HINSTANCE module = Module();
  plat::BinaryResource side;
  side.kind = plat::ResourceKind::Bitmap;
  side.id = IDB_WIZARD_SIDE;
  side.bytes = SidePicture().data();
  side.size = SidePicture().size();
  plat::RegisterBinary(side, module);

  plat::DialogResource w;
  w.id = IDD_WIZARD;
  w.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME | DS_CENTER;
  w.cx = 359;
  w.cy = 224;
  w.caption = "Welcome to Audio/Video Setting Wizard";
  w.fontFace = "Arial";
  w.fontPointSize = 9;
  w.items = {
      {"STATIC", IDC_SIDE_PICTURE, WS_VISIBLE | SS_BITMAP, 0, 0, 0, 80, 224, ""},
      {"STATIC", IDC_TITLE, WS_VISIBLE, 0, 92, 10, 250, 14, ""},
      {"BUTTON", IDC_NO_AUTOSTART, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 72, 206, 152, 10,
       "Do not start automatically from next time"},
      {"BUTTON", IDC_PREVIOUS, WS_VISIBLE | WS_TABSTOP, 0, 226, 204, 40, 14, "Previous"},
      {"BUTTON", IDC_NEXT, WS_VISIBLE | WS_TABSTOP, 0, 268, 204, 40, 14, "Next"},
      {"BUTTON", IDC_END, WS_VISIBLE | WS_TABSTOP, 0, 314, 204, 40, 14, "Cancel"},
  };
  plat::RegisterDialog(std::move(w), module);

  plat::DialogResource intro;
  intro.id = IDD_INTRO;
  // The pages are child dialogs without WS_VISIBLE: ShowStep first moves them into place and then
  // shows them. DS_CONTROL lets the Tab key pass between a page's controls and the frame's
  // buttons.
  intro.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
  intro.cx = 250;
  intro.cy = 140;
  intro.fontFace = "Arial";
  intro.fontPointSize = 9;
  // The id 0xFFFF is shared by texts that the code never has to find again.
  intro.items = {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 0, 250, 30,
       "Following a two simple steps, you can setup your audio and video system properly to enjoy a high "
       "quality videoconferencing experience. "},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 36, 250, 20,
       "1. Audio Setup: choose your microphone and speaker, and adjust their volumes."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 60, 250, 20,
       "2. Camera Configuration: choose your camera and check its picture."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 90, 250, 20, "Click \"Next\" to begin."},
  };
  plat::RegisterDialog(std::move(intro), module);

  plat::DialogResource audio;
  audio.id = IDD_AUDIO;
  audio.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
  audio.cx = 250;
  audio.cy = 140;
  audio.fontFace = "Arial";
  audio.fontPointSize = 9;
  // The height of 80 given to the combo boxes covers the dropped-down list, not just the closed
  // box.
  audio.items = {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, -4, 250, 32,
       "Please try to speak something on your microphone and you should here the same that you are saying. You "
       "should also see a varying indicator as you speak. Please adjust the Microphone and Speaker Volume."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 30, 60, 10, "Input Device"},
      {WC_COMBOBOX, IDC_INPUT_LIST, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 62, 28, 120, 80, ""},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 46, 60, 10, "Output Device"},
      {WC_COMBOBOX, IDC_OUTPUT_LIST, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 62, 44, 120, 80,
       ""},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 64, 60, 10, "Mic Volume"},
      {TRACKBAR_CLASS, IDC_MIC_SLIDER, WS_VISIBLE | WS_TABSTOP | TBS_HORZ, 0, 62, 62, 120, 14, ""},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 82, 60, 10, "Spk Volume"},
      {TRACKBAR_CLASS, IDC_SPK_SLIDER, WS_VISIBLE | WS_TABSTOP | TBS_HORZ, 0, 62, 80, 120, 14, ""},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 100, 60, 10, "Status"},
      {PROGRESS_CLASS, IDC_LEVEL_BAR, WS_VISIBLE | WS_BORDER, 0, 62, 100, 120, 8, ""},
      {"BUTTON", IDC_VOLUME_CONTROL, WS_VISIBLE | WS_TABSTOP, 0, 190, 28, 58, 14, "Volume Control"},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 114, 250, 8, "1. Check that the indicator moves when you speak."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 122, 250, 8, "2. Check that you hear your own voice."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 130, 250, 8, "3. Adjust the volumes until the sound is clear."},
  };
  plat::RegisterDialog(std::move(audio), module);

  plat::DialogResource camera;
  camera.id = IDD_CAMERA;
  camera.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
  camera.cx = 250;
  camera.cy = 140;
  camera.fontFace = "Arial";
  camera.fontPointSize = 9;
  camera.items = {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, -4, 250, 18,
       "Here you should see your video. Please adjust the camera angle and focus properly."},
      {WC_COMBOBOX, IDC_CAMERA_LIST, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 16, 120, 80, ""},
      {"STATIC", IDC_PREVIEW_AREA, WS_VISIBLE | SS_BLACKRECT, 0, 0, 32, 120, 90, ""},
      {"BUTTON", IDC_FORMAT, WS_VISIBLE | WS_TABSTOP, 0, 128, 32, 50, 14, "Format"},
      {"BUTTON", IDC_SOURCE, WS_VISIBLE | WS_TABSTOP, 0, 128, 50, 50, 14, "Source"},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 128, 72, 120, 16, "1. Check that you see yourself."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 128, 90, 120, 16, "2. Adjust the camera angle."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 128, 108, 120, 16, "3. Adjust the focus."},
  };
  plat::RegisterDialog(std::move(camera), module);
}

struct StepRow {
  const char* title;
  bool previous;
  bool next;
  const char* endText;
};
// Indexed by the step number, so the rows must stay in the order of the pages that ShowStep
// creates. The first row has no way back and the last no way on.
constexpr StepRow kSteps[] = {
    {"Audio/Video Setting Wizard", false, true, "Cancel"},
    {"Audio Setup", true, true, "Cancel"},
    {"Camera Configuration", true, false, "Finish"},
};

// One per open dialog: made in WM_INITDIALOG, reached through DWLP_USER and deleted in WM_DESTROY.
struct Wizard {
  int step = 0;
  HWND page = nullptr;
};

// Takes a step from 0 to 2, which also indexes kSteps. The old page is destroyed before the new
// one is created, so two pages never exist side by side.
void ShowStep(HWND dialog, Wizard* w, int step) {
  if (w->page) DestroyWindow(w->page);
  w->page = nullptr;
  w->step = step;
  switch (step) {
    case 0: w->page = CreateIntroPage(dialog); break;
    case 1: w->page = CDeviceCheckAudioPage::Create(dialog); break;
    default: w->page = CDeviceCheckCameraPage::Create(dialog); break;
  }
  // When a page cannot be created, the title and buttons are still updated and the user can move
  // on or leave.
  if (w->page) {
    SetWindowPos(w->page, nullptr, kPageX, kPageY, kPageWidth, kPageHeight, SWP_NOZORDER);
    ShowWindow(w->page, SW_SHOW);
  }
  const StepRow& row = kSteps[step];
  SetDlgItemText(dialog, IDC_TITLE, row.title);
  EnableWindow(GetDlgItem(dialog, IDC_PREVIOUS), row.previous);
  EnableWindow(GetDlgItem(dialog, IDC_NEXT), row.next);
  SetDlgItemText(dialog, IDC_END, row.endText);
  // The box belongs to the last step, and only when the caller asked for it.
  const bool box = step == 2 && Settings().showAutoStartBox;
  ShowWindow(GetDlgItem(dialog, IDC_NO_AUTOSTART), box ? SW_SHOW : SW_HIDE);
}

void EndWizard(HWND dialog, Wizard* w) {
  // Leaving counts as finishing on the camera step alone. On the earlier steps the same button
  // cancels, and the tick box is not read.
  const bool finish = w->step == 2;
  if (finish && Settings().showAutoStartBox)
    Settings().autoStart = IsDlgButtonChecked(dialog, IDC_NO_AUTOSTART) == BST_CHECKED ? 0 : 1;
  // The page goes (and with it its test or preview) before the modal loop ends.
  if (w->page) DestroyWindow(w->page);
  // Cleared so that WM_DESTROY, which follows EndDialog, does not destroy the page a second time.
  w->page = nullptr;
  EndDialog(dialog, finish ? IDOK : IDCANCEL);
}

INT_PTR CALLBACK WizardProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  // Null for messages that come before WM_INITDIALOG and after WM_DESTROY has cleared it, hence
  // the tests of w below.
  auto* w = reinterpret_cast<Wizard*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      w = new Wizard;
      SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(w));
      // The static control does not free a bitmap it was given, so WM_DESTROY fetches it back and
      // deletes it.
      HANDLE picture = avengines::LoadResourceBitmap(Module(), IDB_WIZARD_SIDE);
      if (picture) SendDlgItemMessage(dialog, IDC_SIDE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(picture));
      // The box says "do not start", so it is the reverse of autoStart: ticked means 0.
      CheckDlgButton(dialog, IDC_NO_AUTOSTART, Settings().autoStart ? BST_UNCHECKED : BST_CHECKED);
      ShowStep(dialog, w, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (!w || HIWORD(wParam) != BN_CLICKED) return TRUE;
      switch (LOWORD(wParam)) {
        case IDC_PREVIOUS:
          // The button is disabled on the first step, but the test keeps the step within kSteps
          // whatever message arrives.
          if (w->step > 0) ShowStep(dialog, w, w->step - 1);
          return TRUE;
        case IDC_NEXT:
          if (w->step < 2) ShowStep(dialog, w, w->step + 1);
          return TRUE;
        case IDC_END:
          EndWizard(dialog, w);
          return TRUE;
        default:
          // Enter (IDOK) and Escape (IDCANCEL) do nothing: button 1002 is the only way out.
          return TRUE;
      }
    case WM_CLOSE:
      // Handled without EndDialog, so the default handling, which would turn it into a cancel,
      // does not run.
      return TRUE;  // the close box does nothing either
    case WM_DESTROY:
      if (w) {
        // Still set when the dialog is destroyed without going through EndWizard, for instance
        // together with its parent.
        if (w->page) DestroyWindow(w->page);
        HANDLE picture = reinterpret_cast<HANDLE>(SendDlgItemMessage(dialog, IDC_SIDE_PICTURE, STM_GETIMAGE,
                                                                     IMAGE_BITMAP, 0));
        if (picture) DeleteObject(picture);
        delete w;
        // Messages that arrive after WM_DESTROY must not find the deleted object.
        SetWindowLongPtr(dialog, DWLP_USER, 0);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// One object for the whole process, through which the exported function and the wizard exchange
// their values. Two wizards at once would overwrite each other's choices.
DeviceCheckSettings& Settings() {
  static DeviceCheckSettings settings;
  return settings;
}

HINSTANCE Module() { return plat::ResourceModule("PLMTDCkr"); }

}  // namespace devcheck

using devcheck::Settings;

// The pointers carry the starting values in and the user's choices out. If one of them is null, no
// dialog appears; after a cancel or a dialog that could not be opened, the caller's values stay as
// they were.
void PLMTDCkr_ChcekDevice(HWND parent, int* cameraIndex, int* width, int* height, int* waveIn, int* waveOut,
                          int* micVolume, int* spkVolume, int* autoStart, int showAutoStartBox, int captureMode,
                          int useVoiceEngine) {
  if (!cameraIndex || !width || !height || !waveIn || !waveOut || !micVolume || !spkVolume || !autoStart) return;
  devcheck::DeviceCheckSettings& s = Settings();
  s.captureMode = captureMode;
  s.showAutoStartBox = showAutoStartBox;
  s.useVoiceEngine = useVoiceEngine;
  s.cameraIndex = *cameraIndex;
  s.width = *width;
  s.height = *height;
  s.waveIn = *waveIn;
  s.waveOut = *waveOut;
  s.micVolume = *micVolume;
  s.spkVolume = *spkVolume;
  s.autoStart = *autoStart;
  // The mixer's scale is 0..65,535; the caller's is 0..255.
  if (!useVoiceEngine) {
    // 65535 is 255 * 257, so each step of the caller's scale is exactly 257: 128 becomes 32896 and
    // comes back as 128. A value in between is rounded down on the way back, 40000 giving 155.
    // Multiplying before dividing keeps the precision, and 65535 * 255 still fits an int.
    s.micVolume = s.micVolume * 65535 / 255;
    s.spkVolume = s.spkVolume * 65535 / 255;
  }
  const INT_PTR result = DialogBoxParam(devcheck::Module(), MAKEINTRESOURCE(devcheck::IDD_WIZARD), parent,
                                        devcheck::WizardProc, 0);
  if (result != IDOK) return;
  *cameraIndex = s.cameraIndex;
  // A picture wider than 320 is reported as 320 x 240 whatever its height, so 640 x 480 comes back
  // as 320 x 240, while 176 x 144 passes unchanged.
  if (s.width > 320) {
    *width = 320;
    *height = 240;
  } else {
    *width = s.width;
    *height = s.height;
  }
  *waveIn = s.waveIn;
  *waveOut = s.waveOut;
  *micVolume = useVoiceEngine ? s.micVolume : s.micVolume * 255 / 65535;
  *spkVolume = useVoiceEngine ? s.spkVolume : s.spkVolume * 255 / 65535;
  *autoStart = s.autoStart;
}
