// The audio tuning wizard (dialog 14001) and its five pages.
#include "TuningWizard.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "ResourceBitmap.h"
#include "TuningControls.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/files.h"
#include "plat/resource.h"

namespace audio {

namespace {

// A page's controls may share numbers with the wizard's own buttons: IDC_TEST and IDC_NEXT are
// both 14014, IDC_SLIDER and IDC_END both 14015. They never meet, because a control reports to its
// direct parent and GetDlgItem searches one dialog's direct children. A new id has to be unique
// only within its own dialog.
enum : int {
  IDD_TUNING = 14001,
  IDD_SOUND_CARD = 14002,
  IDD_SPEAKER = 14003,
  IDD_MICROPHONE = 14004,
  IDD_LOOPBACK = 14005,
  IDD_QUALITY = 14006,
  IDB_TUNING_SIDE = 14003,
  IDB_LEVEL_METER = 14004,
  IDC_SIDE_PICTURE = 14012,
  IDC_PREVIOUS = 14013,
  IDC_NEXT = 14014,
  IDC_END = 14015,
  IDC_PAGE_FRAME = 14016,
  IDC_STEP_TEXT = 14018,
  IDC_TEST = 14014,
  IDC_SLIDER = 14015,
  IDC_METER = 14019,
  IDC_QUALITY_BAR = 14022,
};

// A status of the tuning object, posted to the wizard so that its box opens on the window's thread.
constexpr UINT kStatusMessage = WM_APP + 14;
// Timer ids belong to the page window that sets them, so a tick reaches only that page's OnTimer.
constexpr UINT_PTR kMeterTimer = 1;
constexpr UINT kMeterMs = 200;
constexpr UINT_PTR kQualityTimer = 2;
constexpr UINT kQualityTickMs = 1000;
// One tick a second, so the quality page ends its test by itself after 25 seconds.
constexpr int kQualityTicks = 25;
constexpr int kQualityDuration = 15800;
constexpr const char* kSampleFormat = "pcm";
constexpr const char* kBoxTitle = "Audio";
constexpr SliderColours kSliderColours{RGB(7, 117, 169), RGB(64, 64, 255), RGB(196, 196, 255)};

constexpr const char* kStep0Text =
    "This window helps you to make sure that your sound card and microphone are working properly.\n\nBefore you "
    "proceed, please close all programs that use your sound card and play or record sound.";
constexpr const char* kStep6Text =
    "You have reached to the end of the audio tuning wizard.\nIn Future, if you face any problem with your audio, "
    "please run this wizard again.\nTo finish audio tuning, click the finish button";

// Resources are registered under this module and loaded from it again, so both sides have to go
// through this function.
HINSTANCE Module() { return plat::ResourceModule("PLMTAudio"); }

void Box(HWND owner, const char* text, UINT icon) { MessageBox(owner, text, kBoxTitle, MB_OK | icon); }

// A bottom-up 8-bit bitmap file with a 256-colour table, made from a colour per pixel.
std::vector<BYTE> MakeBitmap(int width, int height, COLORREF (*colour)(int x, int y, int w, int h)) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 123 gives a stride of 124,
  // while 132 stays 132.
  const int stride = (width + 3) & ~3;
  // 14 bytes of file header and 40 of info header make 54; the 256 palette entries of four bytes
  // add 1024. The vector starts zeroed, so header fields not written below are 0.
  std::vector<BYTE> b(54 + 1024 + std::size_t(stride) * height);
  // Copied bytewise because header fields such as the one at offset 2 are not aligned for a 32-bit
  // store.
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, std::uint32_t(b.size()));
  put32(10, 54 + 1024);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  // A positive height marks the rows as stored bottom-up, which the pixel loop below relies on.
  put32(22, std::uint32_t(height));
  put16(26, 1);
  put16(28, 8);
  put32(34, std::uint32_t(stride * height));
  put32(46, 256);
  // Palette: 6 x 6 x 6 colour cube and a grey ramp.
  std::vector<COLORREF> table;
  // Blue runs fastest, so the colour with steps r, g, b lands at index r * 36 + g * 6 + b. The
  // pixel loop computes its index the same way; change both together.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int bl = 0; bl < 6; ++bl) table.push_back(RGB(r * 51, g * 51, bl * 51));
  // Entries 216 to 255 run evenly from black to white: entry 216 gives 0 and entry 255 gives 39 *
  // 255 / 39 = 255.
  while (table.size() < 256) {
    const int v = int(table.size() - 216) * 255 / 39;
    table.push_back(RGB(v, v, v));
  }
  // A palette entry is stored blue, green, red; its fourth byte stays 0.
  for (std::size_t i = 0; i < 256; ++i) {
    b[54 + i * 4] = GetBValue(table[i]);
    b[54 + i * 4 + 1] = GetGValue(table[i]);
    b[54 + i * 4 + 2] = GetRValue(table[i]);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Row 0 of the file is the lowest row of the picture, so y is flipped before the colour is
      // asked for.
      const COLORREF c = colour(x, height - 1 - y, width, height);
      // Nearest colour of the cube.
      const int index = (GetRValue(c) + 25) / 51 * 36 + (GetGValue(c) + 25) / 51 * 6 + (GetBValue(c) + 25) / 51;
      // Adding 25 before dividing by 51 rounds to the nearest step: 76 becomes step 1 and 77
      // becomes step 2. The largest index is 215, so pixels never use the grey ramp.
      b[54 + 1024 + std::size_t(y) * stride + std::size_t(x)] = BYTE(index);
    }
  return b;
}

// The wizard's picture: a blue field that lightens downwards, with a loudspeaker's sound waves.
COLORREF SidePixel(int x, int y, int w, int h) {
  // For the 132 x 214 picture the waves start from the point (66, 71).
  const int cx = w / 2, cy = h / 3;
  const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
  // Each wave is a ring about two pixels thick. Squared distances are compared, which needs no
  // square root, and x > cx keeps only the right half.
  for (int r : {18, 30, 42})
    if (d2 >= (r - 2) * (r - 2) && d2 <= r * r && x > cx) return RGB(255, 255, 255);
  if (x > cx - 12 && x <= cx && y > cy - 8 && y < cy + 8) return RGB(255, 255, 255);
  // Green rises from 51 and blue from 153 by up to 101 over the height. MakeBitmap rounds to the
  // colour cube, so the gradient shows as a few flat bands.
  return RGB(0, 51 + y * 102 / h, 153 + y * 102 / h);
}

// The meter's picture: green segments, then yellow, then red, each with a dark gap.
COLORREF MeterPixel(int x, int, int w, int) {
  // The gap is tested first so that it cuts through all three colours. At width 123 yellow begins
  // at column 73 and red at column 98.
  if (x % 6 == 5) return RGB(0, 51, 0);
  if (x < w * 6 / 10) return RGB(0, 204, 0);
  if (x < w * 8 / 10) return RGB(255, 255, 0);
  return RGB(255, 0, 0);
}

PLAT_RESOURCES(TuningResources) {
  const HINSTANCE module = Module();
  // Static, because RegisterBinary is given bare pointers into these vectors; they must not dangle
  // when this block returns.
  static const std::vector<BYTE> side = MakeBitmap(132, 214, SidePixel);
  static const std::vector<BYTE> meterPicture = MakeBitmap(123, 16, MeterPixel);
  plat::RegisterBinary({plat::ResourceKind::Bitmap, IDB_TUNING_SIDE, "", side.data(), side.size()}, module);
  plat::RegisterBinary({plat::ResourceKind::Bitmap, IDB_LEVEL_METER, "", meterPicture.data(), meterPicture.size()}, module);

  plat::DialogResource w;
  w.id = IDD_TUNING;
  w.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME | DS_CENTER;
  w.cx = 270;
  w.cy = 145;
  w.caption = "Audio Tuning";
  w.fontFace = "Arial";
  w.fontPointSize = 9;
  // The page frame has no WS_VISIBLE: it only marks the place where ShowStep puts a page. The step
  // text covers much the same area and is hidden while a page is shown. Items numbered 0xFFFF are
  // never looked up.
  w.items = {
      {"STATIC", IDC_SIDE_PICTURE, WS_VISIBLE | SS_BITMAP, 0, 0, 0, 80, 120, ""},
      {"STATIC", 0xFFFF, WS_VISIBLE | SS_ETCHEDHORZ, 0, 4, 122, 262, 1, ""},
      {"STATIC", IDC_PAGE_FRAME, 0, 0, 86, 4, 178, 113, ""},
      {"STATIC", IDC_STEP_TEXT, WS_VISIBLE, 0, 90, 8, 170, 105, ""},
      {"BUTTON", IDC_PREVIOUS, WS_VISIBLE | WS_TABSTOP, 0, 118, 127, 46, 14, "Previous"},
      {"BUTTON", IDC_NEXT, WS_VISIBLE | WS_TABSTOP, 0, 166, 127, 46, 14, "Next"},
      {"BUTTON", IDC_END, WS_VISIBLE | WS_TABSTOP, 0, 218, 127, 46, 14, "Cancel"},
  };
  plat::RegisterDialog(std::move(w), module);

  // Pages are child dialogs as large as the page frame, 178 x 113 units. They are created hidden,
  // and ShowStep shows them once they are in place.
  auto page = [module](UINT id, std::vector<plat::DialogItemResource> items) {
    plat::DialogResource d;
    d.id = id;
    d.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    d.cx = 178;
    d.cy = 113;
    d.fontFace = "Arial";
    d.fontPointSize = 9;
    d.items = std::move(items);
    plat::RegisterDialog(std::move(d), module);
  };
  // These two items are used on several pages with the same ids, so the page classes can find them
  // by the same constants.
  const plat::DialogItemResource slider{TRACKBAR_CLASS, IDC_SLIDER, WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS,
                                        0, 8, 62, 162, 18, ""};
  const plat::DialogItemResource meter{PROGRESS_CLASS, IDC_METER, WS_VISIBLE, 0, 8, 88, 162, 12, ""};
  page(IDD_SOUND_CARD,
       {{"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 0, 178, 40,
         "This window will check your sound card. \nPlease click the test button to start. "},
        {"BUTTON", IDC_TEST, WS_VISIBLE | WS_TABSTOP, 0, 64, 60, 50, 14, "Test"}});
  page(IDD_SPEAKER, {{"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 0, 178, 30,
                      "This window will check your speaker.\n Please click the test button to start. "},
                     {"BUTTON", IDC_TEST, WS_VISIBLE | WS_TABSTOP, 0, 64, 30, 50, 14, "Test"},
                     {"BUTTON", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 0, 50, 178, 40, "[ Speaker Volume ]"},
                     slider});
  const char* micText =
      "This window will check your microphone. \n\nPlease speak into the microphone and set level in a way that it "
      "stays in the maximum green area on the level indicator.";
  const char* loopbackText =
      "This window will check your microphone loopback. \n\nPlease speak into the microphone and set level in a "
      "way that it stays in the maximum green area on the level indicator.";
  // Both pages differ only in their text, which lets CTuningMicPage serve either one.
  for (auto [id, text] : {std::pair{IDD_MICROPHONE, micText}, std::pair{IDD_LOOPBACK, loopbackText}})
    page(UINT(id), {{"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 0, 178, 48, text},
                    {"BUTTON", 0xFFFF, WS_VISIBLE | BS_GROUPBOX, 0, 0, 50, 178, 56, "[ Mic Volume ]"},
                    slider,
                    meter});
  // The bar starts without WS_VISIBLE and appears only while a test runs.
  page(IDD_QUALITY, {{"STATIC", 0xFFFF, WS_VISIBLE, 0, 0, 0, 178, 30,
                      "This window will check your audio quality. \nPlease click the test button to test."},
                     {"BUTTON", IDC_TEST, WS_VISIBLE | WS_TABSTOP, 0, 64, 40, 50, 14, "Test"},
                     {PROGRESS_CLASS, IDC_QUALITY_BAR, 0, 0, 8, 70, 162, 10, ""}});
}

// ---------------------------------------------------------------- pages

class CAudioTuningWizard;

// What every page has: its window, the wizard, and the dialog procedure that
// hands messages to the page object kept in DWLP_USER.
class TuningPage {
 public:
  TuningPage(CAudioTuningWizard& wizard, AecTuningWizard& tuning) : wizard_(wizard), tuning_(tuning) {}
  // The wizard deletes pages through a pointer to this base class.
  virtual ~TuningPage() = default;
  // WM_INITDIALOG arrives before CreateDialogParam returns, so OnInit has already run when the
  // caller gets the window. The object must outlive that window, since Proc keeps using the
  // pointer passed here.
  HWND Create(HWND parent, UINT dialogId) {
    return CreateDialogParam(Module(), MAKEINTRESOURCE(dialogId), parent, Proc, reinterpret_cast<LPARAM>(this));
  }
  HWND Window() const { return hwnd_; }

 protected:
  // Empty defaults, so a page overrides only the events it handles.
  virtual void OnInit() {}
  virtual void OnCommand(int) {}
  virtual void OnScroll() {}
  virtual void OnTimer(UINT_PTR) {}
  virtual void OnDestroy() {}
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  HWND hwnd_ = nullptr;
  CAudioTuningWizard& wizard_;
  AecTuningWizard& tuning_;

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer; messages such as WM_SETFONT come earlier,
    // hence the tests of self below.
    auto* self = reinterpret_cast<TuningPage*>(GetWindowLongPtr(hwnd, DWLP_USER));
    switch (msg) {
      case WM_INITDIALOG:
        self = reinterpret_cast<TuningPage*>(lParam);
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        // Set before OnInit, because Item and the message boxes there already need the window.
        self->hwnd_ = hwnd;
        self->OnInit();
        return TRUE;
      case WM_COMMAND:
        if (self && HIWORD(wParam) == BN_CLICKED) self->OnCommand(LOWORD(wParam));
        return TRUE;
      // A trackbar reports its movement to its parent as a scroll message.
      case WM_HSCROLL:
      case WM_VSCROLL:
        if (self) self->OnScroll();
        return TRUE;
      case WM_TIMER:
        if (self) self->OnTimer(wParam);
        return TRUE;
      // A parent gets WM_DESTROY before its children are destroyed, so OnDestroy can still reach
      // the controls. The pointer is cleared afterwards so that later messages find no page.
      case WM_DESTROY:
        if (self) self->OnDestroy();
        SetWindowLongPtr(hwnd, DWLP_USER, 0);
        return FALSE;
      default:
        return FALSE;
    }
  }
};

class CTuningSoundCardPage : public TuningPage {
 public:
  using TuningPage::TuningPage;

 protected:
  void OnCommand(int id) override {
    if (id != IDC_TEST) return;
    // The check answers at once, so this page keeps no state. Results other than these three show
    // nothing.
    switch (tuning_.CheckSoundCard()) {
      case 0:
        Box(hwnd_, "Sound card to run acoustic echo cancellation is available", MB_ICONINFORMATION);
        break;
      case kTuningDevicesDiffer:
        Box(hwnd_, "Warning: Preferred input audio device and preferred output audio device are different",
            MB_ICONERROR);
        break;
      case -1:
        Box(hwnd_, "Play-out and recording capabilities are NOT(!!) available!", MB_ICONERROR);
        break;
      default:
        break;
    }
  }
};

// The speaker's volume follows its slider.
class CTuningSpeakerPage : public TuningPage {
 public:
  using TuningPage::TuningPage;

 protected:
  void OnInit() override {
    SendMessage(Item(IDC_SLIDER), TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
    SendMessage(Item(IDC_SLIDER), TBM_SETTICFREQ, 10, 0);
    // A negative volume is shown as 0, the left end of the range. The position is set before the
    // colour slider is attached because onDrawn writes the position back to the engine after every
    // paint; a slider not yet set would overwrite the volume.
    SendMessage(Item(IDC_SLIDER), TBM_SETPOS, TRUE, std::max(0, GetVoiceEngineLib().GetSpeakerVolume()));
    slider_ = std::make_unique<CColorSliderCtrl>(Item(IDC_SLIDER), kSliderColours);
    slider_->onDrawn = [](int position) { GetVoiceEngineLib().SetSpeakerVolume(position); };
  }
  void OnScroll() override {
    GetVoiceEngineLib().SetSpeakerVolume(int(SendMessage(Item(IDC_SLIDER), TBM_GETPOS, 0, 0)));
  }
  void OnCommand(int id) override {
    if (id != IDC_TEST) return;
    // The one button both starts and cancels; running_ tells which of the two a click means.
    if (!running_) {
      running_ = true;
      // The last argument is 1 to start the sample; Stop passes 0 with the same path and format.
      if (tuning_.PlayFile(TuningSamplePath().c_str(), kSampleFormat, 1) != 0)
        Box(hwnd_, "Error while trying to perform speaker volume check!", MB_ICONERROR);
      SetDlgItemText(hwnd_, IDC_TEST, "Cancel");
    } else {
      Stop();
    }
  }
  // Playback is stopped when the user leaves the page in the middle of a test. The slider's
  // wrapper goes while its trackbar still exists.
  void OnDestroy() override {
    if (running_) Stop();
    slider_.reset();
  }

 private:
  void Stop() {
    running_ = false;
    tuning_.PlayFile(TuningSamplePath().c_str(), kSampleFormat, 0);
    SetDlgItemText(hwnd_, IDC_TEST, "Test");
  }
  std::unique_ptr<CColorSliderCtrl> slider_;
  bool running_ = false;
};

// Steps 3 and 4: the microphone's volume follows the slider and the meter its level.
class CTuningMicPage : public TuningPage {
 public:
  // Mode 1 is the level check of step 3, mode 2 the loopback of step 4.
  CTuningMicPage(CAudioTuningWizard& wizard, AecTuningWizard& tuning, int mode) : TuningPage(wizard, tuning), mode_(mode) {}

 protected:
  void OnInit() override {
    meter_ = std::make_unique<CLevelMeterCtrl>(Item(IDC_METER));
    meter_->LoadBitmap(Module(), IDB_LEVEL_METER);
    // The same limits are used for the clamp in OnTimer.
    meter_->SetRange(0, 9);
    meter_->SetPos(0);
    SendMessage(Item(IDC_SLIDER), TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
    SendMessage(Item(IDC_SLIDER), TBM_SETTICFREQ, 10, 0);
    SendMessage(Item(IDC_SLIDER), TBM_SETPOS, TRUE, std::max(0, GetVoiceEngineLib().GetMicVolume()));
    slider_ = std::make_unique<CColorSliderCtrl>(Item(IDC_SLIDER), kSliderColours);
    slider_->onDrawn = [](int position) { GetVoiceEngineLib().SetMicVolume(position); };
    // The meter is already set up here, because an error box below runs its own message loop and
    // timer ticks can arrive while it is open.
    SetTimer(hwnd_, kMeterTimer, kMeterMs, nullptr);
    if (tuning_.MicrophoneTest(mode_) != 0)
      Box(hwnd_,
          mode_ == 1 ? "Error while trying to perform microphone level check!"
                     : "Error: Playing microphone signal over speaker failed!",
          MB_ICONERROR);
  }
  void OnScroll() override { GetVoiceEngineLib().SetMicVolume(int(SendMessage(Item(IDC_SLIDER), TBM_GETPOS, 0, 0))); }
  void OnTimer(UINT_PTR id) override {
    // A level outside the meter's range is drawn at the nearer end: -1 as 0, 12 as 9.
    if (id == kMeterTimer) meter_->SetPos(std::clamp(tuning_.GetLevel(), 0, 9));
  }
  // The timer goes first, since OnTimer uses meter_ without a test. Mode 0 then ends what OnInit
  // started.
  void OnDestroy() override {
    KillTimer(hwnd_, kMeterTimer);
    tuning_.MicrophoneTest(0);
    slider_.reset();
    meter_.reset();
  }

 private:
  int mode_;
  std::unique_ptr<CLevelMeterCtrl> meter_;
  std::unique_ptr<CColorSliderCtrl> slider_;
};

class CTuningQualityPage : public TuningPage {
 public:
  using TuningPage::TuningPage;

 protected:
  void OnInit() override {
    // The range equals the number of ticks, so the bar's position is also the count of seconds
    // passed.
    SendMessage(Item(IDC_QUALITY_BAR), PBM_SETRANGE32, 0, kQualityTicks);
    SendMessage(Item(IDC_QUALITY_BAR), PBM_SETPOS, 0, 0);
    ShowWindow(Item(IDC_QUALITY_BAR), SW_HIDE);
  }
  void OnCommand(int id) override {
    if (id != IDC_TEST) return;
    if (running_) {
      Stop();
      return;
    }
    running_ = true;
    // The box holds up this handler until it is closed, so the assessment begins only after the
    // user has read the request for quiet.
    Box(hwnd_, "Please be quiet during this test! The test will take about 30 seconds.", MB_ICONINFORMATION);
    if (tuning_.QualityAssessment(TuningSamplePath().c_str(), kSampleFormat, kQualityDuration) == -1)
      Box(hwnd_, "Error in calling QualityAssessment function.", MB_ICONERROR);
    SetDlgItemText(hwnd_, IDC_TEST, "Cancel");
    ShowWindow(Item(IDC_QUALITY_BAR), SW_SHOW);
    SetTimer(hwnd_, kQualityTimer, kQualityTickMs, nullptr);
  }
  void OnTimer(UINT_PTR id) override {
    if (id != kQualityTimer) return;
    HWND bar = Item(IDC_QUALITY_BAR);
    // The count lives in the bar itself; Stop sets it back to 0 so that the next test starts from
    // the beginning.
    const int position = int(SendMessage(bar, PBM_GETPOS, 0, 0)) + 1;
    SendMessage(bar, PBM_SETPOS, WPARAM(position), 0);
    if (position >= kQualityTicks) Stop();
  }
  // Unlike Stop, this leaves the button and the bar alone, since the window is going away. The
  // playback is stopped only if a test is under way.
  void OnDestroy() override {
    KillTimer(hwnd_, kQualityTimer);
    if (running_) tuning_.PlayFile(TuningSamplePath().c_str(), kSampleFormat, 0);
    running_ = false;
  }

 private:
  // Reached from the Cancel click and from the last tick. It puts the page back as OnInit left it,
  // ready for another test.
  void Stop() {
    running_ = false;
    tuning_.PlayFile(TuningSamplePath().c_str(), kSampleFormat, 0);
    SetDlgItemText(hwnd_, IDC_TEST, "Test");
    KillTimer(hwnd_, kQualityTimer);
    SendMessage(Item(IDC_QUALITY_BAR), PBM_SETPOS, 0, 0);
    ShowWindow(Item(IDC_QUALITY_BAR), SW_HIDE);
  }
  bool running_ = false;
};

// ---------------------------------------------------------------- the wizard

class CAudioTuningWizard {
 public:
  explicit CAudioTuningWizard(AecTuningWizard& tuning) : tuning_(tuning) {}

  // Returns only after EndDialog, so the pointer passed here is valid for the dialog's whole life.
  INT_PTR Run(HWND parent) {
    return DialogBoxParam(Module(), MAKEINTRESOURCE(IDD_TUNING), parent, Proc, reinterpret_cast<LPARAM>(this));
  }

 private:
  // Static to fit a plain function pointer; context is the `this` given to Init. Nothing is posted
  // while there is no window.
  static int StatusCallback(int status, void* context) {
    auto* self = static_cast<CAudioTuningWizard*>(context);
    if (self->hwnd_) PostMessage(self->hwnd_, kStatusMessage, WPARAM(status), 0);
    return 0;
  }

  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CAudioTuningWizard*>(GetWindowLongPtr(hwnd, DWLP_USER));
    switch (msg) {
      case WM_INITDIALOG:
        self = reinterpret_cast<CAudioTuningWizard*>(lParam);
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        self->hwnd_ = hwnd;
        self->OnInit();
        return TRUE;
      case WM_COMMAND:
        if (!self) return TRUE;
        switch (LOWORD(wParam)) {
          case IDC_PREVIOUS: self->ShowStep(self->step_ - 1); break;
          case IDC_NEXT: self->ShowStep(self->step_ + 1); break;
          case IDC_END:
          // Esc and the caption's close button send IDCANCEL, so they end the wizard like its own
          // button.
          case IDCANCEL: EndDialog(hwnd, IDCANCEL); break;
          default: break;
        }
        return TRUE;
      case kStatusMessage: {
        // A negative status survives the trip through WPARAM: -1 is cast back to -1 here.
        const std::string text = TuningStatusText(int(wParam));
        if (!text.empty()) Box(hwnd, text.c_str(), 0);
        return TRUE;
      }
      case WM_DESTROY:
        if (self) {
          // The page is taken down here, while its object exists, so that its OnDestroy stops any
          // running test.
          self->DestroyPage();
          // A static control does not delete a bitmap given to it with STM_SETIMAGE, so it is
          // fetched back and deleted here.
          if (HANDLE picture = reinterpret_cast<HANDLE>(
                  SendDlgItemMessage(hwnd, IDC_SIDE_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0)))
            DeleteObject(picture);
          self->hwnd_ = nullptr;
        }
        return FALSE;
      default:
        return FALSE;
    }
  }

  void OnInit() {
    if (HANDLE picture = avengines::LoadResourceBitmap(Module(), IDB_TUNING_SIDE))
      SendDlgItemMessage(hwnd_, IDC_SIDE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(picture));
    // The devices are set only if Init worked. After either error the wizard still opens at step
    // 0.
    if (tuning_.Init(&StatusCallback, this) == -1)
      Box(hwnd_, "Tuning Wizard Initialization failed.", MB_ICONERROR);
    else if (tuning_.SetSoundDevices(-1, -1) == -1)
      Box(hwnd_, "The sound devices could not be changed.", MB_ICONERROR);
    ShowStep(0);
  }

  void DestroyPage() {
    if (!page_) return;
    // The window goes before the object: DestroyWindow sends WM_DESTROY to the page's Proc, which
    // calls OnDestroy on it.
    if (IsWindow(page_->Window())) DestroyWindow(page_->Window());
    page_.reset();
  }

  // Steps 0 and 6 use only the wizard's text; steps 1 to 5 each get a new page, so a page's state
  // is lost when the user moves on.
  void ShowStep(int step) {
    if (step < 0 || step > 6) return;
    step_ = step;
    // The old page must be gone before the next is built. From step 3 to 4, MicrophoneTest(0) has
    // to come before the new page's MicrophoneTest(2), or it would end the new test.
    DestroyPage();
    HWND text = GetDlgItem(hwnd_, IDC_STEP_TEXT);
    if (step == 0 || step == 6) {
      SetWindowText(text, step == 0 ? kStep0Text : kStep6Text);
      ShowWindow(text, SW_SHOW);
    } else {
      ShowWindow(text, SW_HIDE);
      // Indexed by step; entry 0 only fills the place of step 0, which has no dialog.
      static constexpr UINT kDialogs[] = {0, IDD_SOUND_CARD, IDD_SPEAKER, IDD_MICROPHONE, IDD_LOOPBACK, IDD_QUALITY};
      switch (step) {
        case 1: page_ = std::make_unique<CTuningSoundCardPage>(*this, tuning_); break;
        case 2: page_ = std::make_unique<CTuningSpeakerPage>(*this, tuning_); break;
        case 3: page_ = std::make_unique<CTuningMicPage>(*this, tuning_, 1); break;
        case 4: page_ = std::make_unique<CTuningMicPage>(*this, tuning_, 2); break;
        default: page_ = std::make_unique<CTuningQualityPage>(*this, tuning_); break;
      }
      // OnInit runs inside this call, so its error box can open before the page is visible.
      HWND page = page_->Create(hwnd_, kDialogs[step]);
      RECT frame{};
      GetWindowRect(GetDlgItem(hwnd_, IDC_PAGE_FRAME), &frame);
      // Turns the frame's two corners from screen to client coordinates, which SetWindowPos
      // expects for a child window.
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&frame), 2);
      SetWindowPos(page, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER);
      ShowWindow(page, SW_SHOW);
    }
    // The buttons are disabled at the ends, matching the range test above.
    EnableWindow(GetDlgItem(hwnd_, IDC_PREVIOUS), step != 0);
    EnableWindow(GetDlgItem(hwnd_, IDC_NEXT), step != 6);
    SetDlgItemText(hwnd_, IDC_END, step == 6 ? "Finish" : "Cancel");
  }

  AecTuningWizard& tuning_;
  HWND hwnd_ = nullptr;
  // Null in steps 0 and 6, which is why DestroyPage tests it.
  std::unique_ptr<TuningPage> page_;
  int step_ = -1;
};

}  // namespace

std::string TuningStatusText(int status) {
  switch (status) {
    case 0:
    case kTuningAecGood: return "The AEC should perform well!";
    case kTuningBadFile: return "Bad file input! Check if file is available or used by another application.";
    case kTuningFileAlreadyPlaying: return "File is already playing.";
    case kTuningSpeakerTooLoud:
      return "The loudpseaker volume level is extremely loud! Please reduce loudspeaker volume.";
    case kTuningNoiseTooHigh: return "The background noise level is very high! Please reduce background noise level.";
    case kTuningSpeakerLoudAndNoisy:
      return "The loudspeaker volume is extremely loud, and background noise level is high! \nPlease reduce "
             "loudspeaker volume and background noise.";
    case kTuningAecTrouble:
      return "Your system seems to have trouble running the AEC. \nPlease reduce your microphone level further, "
             "\nand check if microphone and loudspeaker are on the same sound device.";
    case kTuningSpeakerHigh: return "Warning: Loudspeaker volume level is high.";
    case kTuningNoiseHigh: return "Warning: Background noise level is high.";
    case kTuningWrongOrder: return "Wrong order of function calls!";
    case -1: return "Quality Assessment failed!";
    // An empty text makes the wizard open no box for the code.
    default: return "";
  }
}

std::string TuningSamplePath() {
  char program[MAX_PATH] = {};
  // A null module means the running program, so the result does not depend on the current
  // directory. Should the call fail and leave the buffer empty, the path becomes relative.
  GetModuleFileName(nullptr, program, sizeof program);
  return (std::filesystem::path(program).parent_path() / "config" / "UserDemoSpeech.pcm").string();
}

void RunAudioTuningWizard(HWND parent, AecTuningWizard& tuning) {
  // The wizard lives on this stack frame, and `tuning` is only borrowed.
  CAudioTuningWizard wizard(tuning);
  wizard.Run(parent);
}

}  // namespace audio
