// Dialog templates of the nine options pages: every control's id, kind, text
// and hidden state as the pages expect them; the placement is this file's own.
#include <cstdint>

#include "ConfigPages.h"
#include "PLMTMAINConfig.h"
#include "config_page_ids.h"
#include "plat/gdi.h"
#include "plat/controls.h"
#include "plat/resource.h"

namespace {

using Item = plat::DialogItemResource;
// The texts that no page addresses share this id, so code cannot look one of them up on its own. A
// text that a page must show or hide needs an id of its own, as kLoginHeading has.
constexpr UINT kNoId = 0xFFFF;
// Items given 0 in place of this start hidden. They still exist as controls, so a page can set and
// read their state.
constexpr DWORD kShown = WS_VISIBLE;

// Starting at 7 and 235 wide, a heading ends at 242, inside the usual page width of 249.
Item Heading(short y, const char* text) { return {"STATIC", kNoId, kShown, 0, 7, y, 235, 10, text}; }
Item Label(short x, short y, short cx, const char* text, DWORD shown = kShown) {
  return {"STATIC", kNoId, shown, 0, x, y, cx, 10, text};
}
// The box toggles itself when clicked, so the pages read its state when they store. A narrower cx
// makes room for a neighbour: on page 8 the box ends at 14 + 160 = 174, before the button at 185.
Item Check(UINT id, short y, const char* text, DWORD shown = kShown, short cx = 230) {
  return {"BUTTON", id, DWORD(shown | WS_TABSTOP | BS_AUTOCHECKBOX), 0, 14, y, cx, 10, text};
}
// Pass WS_GROUP for the first button of a set. The buttons after it without that style belong to
// the same group, and choosing one clears the others.
Item Radio(UINT id, short y, const char* text, DWORD group = 0) {
  return {"BUTTON", id, DWORD(kShown | WS_TABSTOP | BS_AUTORADIOBUTTON | group), 0, 14, y, 228, 10, text};
}
// Read-only, so the user changes the path through the browse button beside it. It has no tab stop
// either.
Item FolderEdit(UINT id, short y) {
  return {"EDIT", id, DWORD(kShown | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY), 0, 14, y, 170, 12, ""};
}
Item Button(UINT id, short x, short y, const char* text) {
  return {"BUTTON", id, DWORD(kShown | WS_TABSTOP | BS_PUSHBUTTON), 0, x, y, 50, 13, text};
}
// The entries are filled by the page.
Item DropList(UINT id, short x, short y, short cx, DWORD shown = kShown) {
  // The height of 80 covers the opened list, not just the closed box. With a small value the list
  // would have no room to drop down.
  return {"COMBOBOX", id, DWORD(shown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST), 0, x, y, cx, 80, ""};
}
// A template cannot carry the slider's range or position; the pages send both in Load.
Item Slider(UINT id, short x, short y, short cx, DWORD shown = kShown) {
  return {TRACKBAR_CLASS, id, DWORD(shown | WS_TABSTOP), 0, x, y, cx, 14, "Slider1"};
}

// Builds one child dialog and hands it to the resource registry under its id. DS_SETFONT is what
// makes the font name and size count.
void Page(UINT id, const char* caption, std::vector<Item> items, const char* font = "Arial", short width = 249) {
  plat::DialogResource d;
  d.id = id;
  d.style = WS_CHILD | DS_SETFONT;
  d.cx = width;
  d.cy = 200;
  d.caption = caption;
  d.fontFace = font;
  d.fontPointSize = 9;
  d.items = std::move(items);
  plat::RegisterDialog(std::move(d));
}

// The navigation icons of the sheet: one 32-pixel disc per entry, in nine
// colours, on magenta (the transparent colour).
const std::vector<BYTE>& NavigationIcons() {
  // Built on the first call and kept until the program ends, so the pointer that RegisterTemplates
  // passes on stays valid.
  static const std::vector<BYTE> bytes = [] {
    constexpr int kSize = 32;
    // The number of colours must match the 9 in the strip's width and in the icon loop; another
    // icon means changing all three.
    constexpr std::uint32_t kColours[] = {0xFF3A6EA5u, 0xFFC0504Du, 0xFF4F9A4Fu, 0xFF8064A2u, 0xFFE08A1Eu,
                                          0xFF2E8B99u, 0xFF7F7F7Fu, 0xFFB8860Bu, 0xFFD03070u};
    plat::Image strip;
    strip.width = kSize * 9;
    strip.height = kSize;
    // Every pixel starts as magenta, so whatever the discs leave uncovered stays transparent.
    strip.pixels.assign(std::size_t(strip.width) * kSize, 0xFFFF00FFu);
    for (int icon = 0; icon < 9; ++icon)
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          // Squared distances from the centre (15, 15) avoid a square root. At y = 15, x = 28
          // gives 13 * 13 = 169 and is still coloured, while x = 29 gives 196 and stays
          // background. Up to 4 pixels from the centre the disc is white. The centre of icon 2
          // lies in column 2 * 32 + 15 = 79 of the strip.
          const int dx = x - 15, dy = y - 15, distance = dx * dx + dy * dy;
          if (distance <= 13 * 13)
            strip.pixels[std::size_t(y) * strip.width + icon * kSize + x] = distance <= 4 * 4 ? 0xFFFFFFFFu : kColours[icon];
        }
    std::vector<std::uint8_t> bmp;
    plat::EncodeBmp(strip, &bmp);
    return std::vector<BYTE>(bmp.begin(), bmp.end());
  }();
  return bytes;
}

void RegisterTemplates() {
  plat::BinaryResource icons;
  icons.kind = plat::ResourceKind::Bitmap;
  icons.id = IDB_CONFIG_NAVIGATION;
  icons.bytes = NavigationIcons().data();
  icons.size = NavigationIcons().size();
  plat::RegisterBinary(icons);
  using namespace config_ids;
  // The profile link, its hint and the login items lack WS_VISIBLE and so start hidden. Load still
  // fills the link and the login box.
  Page(IDD_CONFIG_PAGE1, "Personal info",
       {Heading(7, "Personal info"), Label(14, 22, 220, "Insert nickname."),
        {"EDIT", kAlias, DWORD(kShown | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL), 0, 14, 34, 150, 12, ""},
        {"BUTTON", kEditProfileLink, WS_TABSTOP, 0, 14, 54, 80, 10, "개인정보 변경"},
        Label(14, 68, 228, "아래의 [개인정보변경] 버튼을 눌러 개인정보를 변경할 수 있습니다.", 0),
        {"STATIC", kLoginHeading, 0, 0, 7, 90, 60, 10, "로그인 옵션"},
        {"STATIC", kLoginRule, DWORD(SS_ETCHEDHORZ), 0, 70, 95, 172, 1, ""},
        Check(kAutoLogin, 104, "프로그램 실행 시 자동로그인", 0)});
  // The three lists are empty here. Load fills them, the codec lists from the installed name
  // lister and the resolutions from a fixed table.
  Page(IDD_CONFIG_PAGE2, "Snapshot/Movie Recording",
       {Heading(7, "Take snapshot"), Label(14, 20, 200, "Select folder"), FolderEdit(kSnapshotFolder, 32),
        Button(kSnapshotBrowse, 190, 31, "Select..."), Heading(54, "Record movie"),
        Label(14, 67, 200, "Select folder"), FolderEdit(kMovieFolder, 79), Button(kMovieBrowse, 190, 78, "Select..."),
        Label(14, 103, 60, "Video Codec"), DropList(kVideoCodec, 80, 101, 160), Label(14, 121, 60, "Audio Codec"),
        DropList(kAudioCodec, 80, 119, 160), Label(14, 139, 60, "Resolution"), DropList(kResolution, 80, 137, 90)});
  Page(IDD_CONFIG_PAGE3, "Download",
       {Heading(7, "Download Option"), Label(14, 20, 220, "Select the received file location."),
        FolderEdit(kDownloadFolder, 32), Button(kDownloadBrowse, 190, 31, "Select..."),
        Label(14, 56, 220, "When download is finished."), Check(kOpenFolder, 70, "Open received folder."),
        Check(kOpenFile, 84, "Open received file.")});
  Page(IDD_CONFIG_PAGE4, "방사능측정 프로그램 공유",
       {Heading(7, "프로그램 공유시"), Check(kCameraStop, 22, "카메라 작동 중지"), Heading(44, "옵션"),
        Label(14, 60, 40, "해상도"), DropList(kShareColours, 60, 58, 100)},
       "굴림");
  // WS_GROUP on the first button alone puts both in one group, so a click on either clears the
  // other.
  Page(IDD_CONFIG_PAGE5, "Select radioactivity program",
       {Heading(7, "Select radioactivity program"),
        Radio(kProgramFirst, 24, "Polildentify Software Desktop / Laptop Edtion", WS_GROUP),
        Radio(kProgramSecond, 40, "interceptorTM sync, ICx Radiation ")});
  // The jpeg box, its label, the slider and the number start hidden. Page 6 still loads and stores
  // through the box and the slider, so removing them here would break those settings.
  Page(IDD_CONFIG_PAGE6, "Miscellaneous options",
       {Heading(7, "Automation Option"), Check(kPptPrinter, 20, "Use image printer for PPT document conversion"),
        Check(kHwpPrinter, 32, "Use image printer for HWP document conversion"),
        Heading(48, "Document share option"), Check(kDocPreview, 60, "Show document preview"),
        Check(kDocOriginalSize, 72, "View document in original size."),
        Check(kDocHttp, 84, "Use HTTP Protocol(Download)"),
        Check(kDocJpeg, 96, "Always use jpeg file format for document sharing", 0),
        Label(24, 110, 40, "Quality :  ", 0), Slider(kJpegQuality, 64, 108, 130, 0),
        {"EDIT", kJpegQualityNumber, DWORD(WS_BORDER | ES_READONLY | ES_NUMBER), 0, 198, 108, 30, 12, ""},
        Heading(128, "Audio option"), Check(kAudioAgc, 140, "Use Automatic gain control(AGC)"),
        Check(kAvCheckWizard, 152, "Run A/V device checking wizard everytime I enter eLearing room"),
        Check(kAvCheckMethod, 164, "Check this option if the default A/V setting generates error.")});
  // The preview box and its note start hidden, but the box still carries its setting from Load to
  // Store.
  Page(IDD_CONFIG_PAGE7, "Camera Option",
       {Heading(7, "Camera"), Label(14, 22, 70, "Capture Driver"),
        DropList(kCaptureDriver, 90, 20, 120),
        Check(kNoCameraControl, 42, "Don't use camera control feature."),
        Label(26, 54, 210, "(Only for camera with control function)"),
        Check(kPreviewFix, 72, "자신의 비디오 영상이 깨져 보이면 이 옵선을 선택하십시오.", 0),
        Label(26, 84, 210, "(위 옵션을 선택하면 자기화면 확대 기능을 사용할 수 없습니다.)", 0),
        Label(14, 110, 230, "Please restart program to make this camera setting changes take effect ")},
       "Arial", 251);
  Page(IDD_CONFIG_PAGE8, "Application Sharing",
       {Heading(7, "Host"), Check(kMirrorDriver, 22, "Use screen capture driver", kShown, 160),
        Button(kInstallDriver, 185, 20, "Install"), Label(14, 40, 60, "Resolution"),
        DropList(kShareResolution, 80, 38, 100),
        Label(14, 58, 60, "Frame Rate"),
        DropList(kShareFrameRate, 80, 56, 100),
        Heading(80, "Viewer"), Check(kSmoothView, 94, "Enable smooth view")},
       "굴림");
  // The labels 10 and 100 at the ends of the slider stand for the range 1000 to 10000 that page 9
  // sets. The cursor box and the codec list start hidden.
  Page(IDD_CONFIG_PAGE9, "Record",
       {Heading(7, "Record File Option"), Check(kRecordAutoSave, 20, "Save recorded file to following folder automatically."),
        Label(14, 34, 200, "Save recorded file to"), FolderEdit(kRecordFolder, 46),
        Button(kRecordBrowse, 190, 45, "Select..."), Heading(68, "Recording Option"), Label(14, 82, 60, "Frame Count"),
        DropList(kRecordFps, 80, 80, 50),
        Label(134, 82, 40, "/ FPS"), Label(14, 100, 60, "Quality"), Label(80, 100, 12, "10"),
        Slider(kRecordQuality, 94, 98, 120), Label(216, 100, 20, "100"),
        Check(kMoveWhileRecording, 118, "Enable program window moving during recording"),
        Check(kRecordMethod, 132, "Please check this option if the default record option fails."),
        Check(kRecordCursor, 146, "Record Cursor", 0), Label(14, 162, 40, "Codec", 0),
        DropList(kRecordCodec, 60, 160, 100, 0)});
}

}  // namespace

void EnsureConfigPageTemplates() {
  // The comma expression runs the registration and yields true. As the initialiser of a static it
  // runs once, however many pages are constructed.
  static const bool registered = (RegisterTemplates(), true);
  (void)registered;
}
