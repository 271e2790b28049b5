// The options sheet and its pages: which pages an edition gets, what OK and
// Cancel store, and each page's load and store rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "ConfigPages.h"
#include "GlobalSettings.h"
#include "PLMTMAINConfig.h"
#include "ServerOptions.h"
#include "SidePanelService.h"
#include "plat/controls.h"
#include "plat/testdriver.h"

namespace {

// Drives the options sheet and its pages through real windows and compares the global settings
// before and after. Sheet tests queue a script for the modal dialog, which plays the user and ends
// it with OK or Cancel, while page tests create one page in a hidden host, change its controls and
// store it directly. Both work on the shared settings and server options, which OptionsTest saves,
// resets and restores around each test. The fake controller and side panel supply the conference
// state that some page rules ask for.
class FakeController : public ConferenceController {
 public:
  bool IsLecturer(const char* id) override { return lecturer && TheSettings().id == id; }
  // A non-null room window is what counts as being in a conference, so the controller's own
  // address serves as a marker and no room has to be made.
  void SetInConference(bool in) { m_roomWindow = in ? this : nullptr; }
  bool lecturer = false;
};

class FakeSidePanel : public SidePanelService {
 public:
  bool HasContents() const override { return contents; }
  bool contents = false;
};

// Puts back every setting and option a test changes.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalSettings& s = TheSettings();
    savedSite_ = s.GetSiteCode();
    s.id = "me";
    // These are pointers to the live settings, and their values are saved and put back by index,
    // so both vectors must keep the same order. A setting that a test changes but that is absent
    // from the lists would keep its new value for the tests that follow.
    ints_ = {&s.RemoteSupportEnabled, &s.UserType, &s.autologin, &s.camwidthcr, &s.camheightcr,
             &s.opendownloadfolder, &s.opendownloadfile, &s.pptauto, &s.hwpauto, &s.docautosize,
             &s.doctojpeg, &s.docjpegQuality, &s.docdownhttp, &s.videocapture, &s.usecamcontrol,
             &s.videopreview, &s.RTCMirrorDriver, &s.RTCResolution, &s.RTCFPS, &s.RTCUseSmoothView,
             &s.RTCNeedUpdateConfig, &s.UseDocPreview, &s.RecFileAutoSave, &s.RecordFPS, &s.RecordQuality,
             &s.RecordCursor, &s.AudioAGCFunc, &s.AutoAVCheck, &s.moveduringrecord, &s.recordmethod,
             &s.avcheckmethod, &s.RecordEnabled, &s.RecorderLoaded, &s.rdtype, &s.capstopappshare,
             &s.colorappshare};
    for (int* value : ints_) savedInts_.push_back(*value);
    texts_ = {&s.alias, &s.codecvideocr, &s.codecaudiocr, &s.downloadfolder, &s.savefolderss, &s.savefoldercr,
              &s.RecFileFolder};
    for (std::string* value : texts_) savedTexts_.push_back(*value);
    // With the options reset here, each test starts from their defaults and sets only those it
    // needs.
    TheServerOptions().Reset();
  }
  void TearDown() override {
    TheSettings().SetSiteCode(savedSite_);
    for (std::size_t i = 0; i < ints_.size(); ++i) *ints_[i] = savedInts_[i];
    for (std::size_t i = 0; i < texts_.size(); ++i) *texts_[i] = savedTexts_[i];
    TheServerOptions().Reset();
    // Fakes made inside a test body are already destroyed at this point, so the global pointers to
    // them are dropped.
    SetConferenceController(nullptr);
    SetSidePanelService(nullptr);
    SetCompressorNameLister(nullptr);
  }

 private:
  int savedSite_ = 0;
  std::vector<int*> ints_;
  std::vector<int> savedInts_;
  std::vector<std::string*> texts_;
  std::vector<std::string> savedTexts_;
};

// ----- the sheet

TEST_F(OptionsTest, PageSetsFollowTheEditionRemoteSupportAndRecordingRule) {
  struct Row {
    const char* name;
    int site;
    int remoteSupport;
    int userType;
    int maxRecordingMinutes;  // C 12
    int lecturersOnly;        // D 30
    bool lecturer;
    std::vector<int> pages;
  };
  // Page 8 needs remote support, as the two rows for site 45 show, though site 50 lacks it even
  // then. Page 9 needs recording minutes above zero and, if the option is set, a lecturer. Site 75
  // goes by the user type instead: type 1 gets page 9 with 0 minutes, and type 0 does not get it
  // with 60.
  const Row rows[] = {
      {"45 all", 45, 1, 1, 60, 0, false, {1, 3, 6, 8, 9}},
      {"45 no remote support", 45, 0, 1, 60, 0, false, {1, 3, 6, 9}},
      {"46", 46, 1, 1, 60, 0, false, {1, 2, 3, 5, 6, 8, 9}},
      {"50", 50, 1, 1, 60, 0, false, {3, 6, 7, 9}},
      {"56", 56, 1, 1, 60, 0, false, {1, 3, 6, 7, 8, 9}},
      {"90 (77 to 95)", 90, 1, 1, 60, 0, false, {1, 3, 6, 7, 8, 9}},
      {"63", 63, 1, 1, 60, 0, false, {3, 6, 7, 8, 9}},
      {"75 user type 1", 75, 1, 1, 0, 0, false, {3, 6, 7, 8, 9}},
      {"75 user type 0", 75, 1, 0, 60, 0, false, {3, 6, 7, 8}},
      {"47 none", 47, 1, 1, 60, 0, false, {}},
      {"121 none", 121, 1, 1, 60, 0, false, {}},
      {"44 none", 44, 1, 1, 60, 0, false, {}},
      {"no recording time", 56, 1, 1, 0, 0, true, {1, 3, 6, 7, 8}},
      {"lecturers only, lecturer", 56, 1, 1, 60, 1, true, {1, 3, 6, 7, 8, 9}},
      {"lecturers only, student", 56, 1, 1, 60, 1, false, {1, 3, 6, 7, 8}},
  };
  FakeController controller;
  SetConferenceController(&controller);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GlobalSettings& settings = TheSettings();
    settings.SetSiteCode(row.site);
    settings.RemoteSupportEnabled = row.remoteSupport;
    settings.UserType = row.userType;
    TheServerOptions().C[12] = row.maxRecordingMinutes;
    TheServerOptions().D[30] = row.lecturersOnly;
    controller.lecturer = row.lecturer;
    EXPECT_EQ(ConfigPageNumbers(settings, TheServerOptions()), row.pages);
  }
}

// Site 45: personal info, download, miscellaneous, application sharing, record.
TEST_F(OptionsTest, OkStoresOnlyOpenedPagesAndTheCaptionNamesThePage) {
  GlobalSettings& settings = TheSettings();
  settings.SetSiteCode(45);
  settings.RemoteSupportEnabled = 1;
  settings.opendownloadfolder = 0;
  settings.pptauto = 7;  // any store of page 6 would write 0 or 1
  settings.RTCNeedUpdateConfig = 0;
  settings.RTCFPS = 9;   // outside the list: page 8 would not touch it, but it stays unopened anyway
  CPLMTMAINConfig sheet;
  plat::test::ModalScript script;
  std::vector<std::string> captions, entries;
  // The script has to be in place before DoModal, which blocks until this callback closes the
  // dialog. Captions and entries are copied out because the windows are gone once it returns.
  script.Expect("Configuration", [&](HWND dialog) {
    captions.push_back(plat::test::Text(dialog));
    HWND nav = GetDlgItem(dialog, 0x3020);
    for (int i = 0; i < SendMessage(nav, LB_GETCOUNT, 0, 0); ++i) {
      char text[64] = {};
      SendMessage(nav, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      entries.push_back(text);
    }
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDHELP_SHEET)));
    EXPECT_EQ(plat::test::Text(GetDlgItem(dialog, IDOK)), "OK");
    EXPECT_EQ(plat::test::Text(GetDlgItem(dialog, IDCANCEL)), "Cancel");
    SendMessage(nav, LB_SETCURSEL, 1, 0);
    // LB_SETCURSEL does not notify the parent, so the selection message that a user's click would
    // cause is sent by hand. Without it the sheet would not learn of the new page.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(0x3020, LBN_SELCHANGE), reinterpret_cast<LPARAM>(nav));
    captions.push_back(plat::test::Text(dialog));
    // The argument is the page number, not the list position: entry 1 in the list is page 3 for
    // this edition.
    CConfigPage* download = sheet.GetConfigPage(3);
    CheckDlgButton(download->m_hWnd, 1050, BST_CHECKED);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(entries, (std::vector<std::string>{"Personal info", "Download", "Miscellaneous options",
                                               "Application Sharing", "Record"}));
  EXPECT_EQ(captions, (std::vector<std::string>{"Configuration", "Configuration -Download"}));
  EXPECT_EQ(settings.opendownloadfolder, 1);
  // Page 6 was in the list but never opened, so its store did not run and the marker 7 is still
  // there.
  EXPECT_EQ(settings.pptauto, 7);
  EXPECT_EQ(settings.RTCNeedUpdateConfig, 0);
}

TEST_F(OptionsTest, CancelStoresNothingAndAnEmptySheetStoresNothingOnOk) {
  GlobalSettings& settings = TheSettings();
  settings.SetSiteCode(45);
  settings.alias = "Original";
  settings.autologin = 1;
  {
    CPLMTMAINConfig sheet;
    plat::test::ModalScript script;
    script.Expect("Configuration", [&](HWND dialog) {
      // Page 1 can be edited without selecting it first, unlike the download page in the test
      // above. The changed text has to be dropped by Cancel.
      SetDlgItemText(sheet.GetConfigPage(1)->m_hWnd, 1038, "Changed");
      SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(settings.alias, "Original");
  EXPECT_EQ(settings.autologin, 1);

  settings.SetSiteCode(47);
  CPLMTMAINConfig empty;
  plat::test::ModalScript script;
  // Starting at -1 tells a list that was read and found empty from a callback that never ran.
  int pages = -1;
  script.Expect("Configuration", [&](HWND dialog) {
    pages = static_cast<int>(SendMessage(GetDlgItem(dialog, 0x3020), LB_GETCOUNT, 0, 0));
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(empty.DoModal(), IDOK);
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(settings.alias, "Original");
  EXPECT_EQ(settings.autologin, 1);
}

// ----- the pages, each made inside a host window as the sheet makes it

class PageTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    ASSERT_TRUE(host.CreateEx(0, "STATIC", "host", WS_POPUP, CRect(0, 0, 600, 500), nullptr, 0));
  }
  void TearDown() override {
    // The host goes first, while the settings and options of the test are still in force, and then
    // the base class restores them.
    host.DestroyWindow();
    OptionsTest::TearDown();
  }
  // Makes the page (which loads it), runs `act` on its window, stores it.
  void LoadActStore(CConfigPage& page, const std::function<void(HWND)>& act = {}) {
    // A failed ASSERT leaves only this helper, not the calling test. In that case `act` and the
    // store are skipped and the caller's own checks still run.
    ASSERT_TRUE(page.Create(page.GetTemplateId(), &host));
    if (act) act(page.m_hWnd);
    // The store reads the controls, so it must come before the window is destroyed.
    page.Store();
    page.DestroyWindow();
  }
  static std::string ListText(HWND page, int id) { return plat::test::Text(GetDlgItem(page, id)); }
  static int ListSelection(HWND page, int id) { return int(SendDlgItemMessage(page, id, CB_GETCURSEL, 0, 0)); }
  CWnd host;
};

// The control's own shown state (the page itself stays hidden in these tests).
bool Shown(HWND control) { return (GetWindowLong(control, GWL_STYLE) & WS_VISIBLE) != 0; }

std::string ComboSelectionText(HWND page, int id) {
  const int index = int(SendDlgItemMessage(page, id, CB_GETCURSEL, 0, 0));
  if (index < 0) return "<none>";
  char text[128] = {};
  // CB_GETLBTEXT does not know the size of the buffer, so entries must stay shorter than 128
  // characters.
  SendDlgItemMessage(page, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}

TEST_F(PageTest, PersonalInfoKeepsShortAliasesAndStoresHiddenAutoLoginAsOff) {
  struct Row {
    const char* typed;
    const char* stored;
  };
  // An alias needs at least two characters. Shorter input leaves the old one in place instead of
  // storing an empty or one-letter name.
  const Row rows[] = {
      {"", "Before"},
      {"x", "Before"},
      {"ab", "ab"},
      {"abcdefghijklmnopqrstu", "abcdefghijklmnopqrst"},  // 21 typed, 20 kept
  };
  GlobalSettings& settings = TheSettings();
  settings.SetSiteCode(56);  // auto-login hidden
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    settings.alias = "Before";
    settings.autologin = 1;
    CConfigPage1 page;
    LoadActStore(page, [&](HWND hwnd) {
      HWND edit = GetDlgItem(hwnd, 1038);
      EXPECT_EQ(plat::test::Text(edit), "Before");
      EXPECT_FALSE(Shown(GetDlgItem(hwnd, 1070)));
      SetWindowText(edit, "");
      // The text is typed because an edit control's length limit holds for typing but not for
      // SetWindowText. That is how the 21st letter gets lost.
      plat::test::Type(edit, row.typed);
    });
    EXPECT_EQ(settings.alias, row.stored);
    // The hidden box counts as unchecked, so the 1 set before loading turns into 0. Under site 45
    // below, the box is shown checked and the 1 survives.
    EXPECT_EQ(settings.autologin, 0);
  }
  settings.SetSiteCode(45);
  settings.autologin = 1;
  CConfigPage1 page;
  LoadActStore(page, [](HWND hwnd) { EXPECT_EQ(IsDlgButtonChecked(hwnd, 1070), BST_CHECKED); });
  EXPECT_EQ(settings.autologin, 1);
}

std::vector<std::string> g_videoNames, g_audioNames;
void ListCompressors(bool video, std::vector<std::string>& names) { names = video ? g_videoNames : g_audioNames; }

TEST_F(PageTest, CodecListsStoreOnlyAChoiceAndResolutionsMapBySize) {
  struct Row {
    const char* name;
    std::vector<std::string> videoNames;
    std::string stored;
    int pick;  // -1: the user leaves the list alone
    std::string shown;
    std::string result;
  };
  // A stored name that is not in the list still shows the first entry, MJPEG, but DivX stays
  // stored until the user picks something. A match ignores case and stores the list's spelling, so
  // "h264" comes back as "H264".
  const Row rows[] = {
      {"no compressors", {}, "DivX", -1, "<none>", "DivX"},
      {"stored name missing, left alone", {"MJPEG", "H264"}, "DivX", -1, "MJPEG", "DivX"},
      {"stored name missing, user picks", {"MJPEG", "H264"}, "DivX", 1, "MJPEG", "H264"},
      {"stored name found, case ignored", {"MJPEG", "H264"}, "h264", -1, "H264", "H264"},
  };
  SetCompressorNameLister(ListCompressors);
  GlobalSettings& settings = TheSettings();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_videoNames = row.videoNames;
    g_audioNames = {};
    settings.codecvideocr = row.stored;
    settings.codecaudiocr = "PCM";
    CConfigPage2 page;
    LoadActStore(page, [&](HWND hwnd) {
      EXPECT_EQ(ComboSelectionText(hwnd, 1043), row.shown);
      if (row.pick >= 0) {
        SendDlgItemMessage(hwnd, 1043, CB_SETCURSEL, row.pick, 0);
        // CB_SETCURSEL raises no notification, so the one that a user's pick would cause is sent
        // separately.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(1043, CBN_SELCHANGE), 0);
      }
    });
    EXPECT_EQ(settings.codecvideocr, row.result);
    EXPECT_EQ(settings.codecaudiocr, "PCM");
  }
  struct Size {
    int width, height, index, storedWidth, storedHeight;
  };
  // The first two sizes have an entry and come back unchanged. 1280 by 720 has none, so the page
  // shows entry 0 and the store replaces the size with 160 by 120.
  for (const Size& size : {Size{176, 144, 1, 176, 144}, Size{640, 480, 3, 640, 480}, Size{1280, 720, 0, 160, 120}}) {
    settings.camwidthcr = size.width;
    settings.camheightcr = size.height;
    CConfigPage2 page;
    LoadActStore(page, [&](HWND hwnd) { EXPECT_EQ(ListSelection(hwnd, 1048), size.index); });
    EXPECT_EQ(settings.camwidthcr, size.storedWidth);
    EXPECT_EQ(settings.camheightcr, size.storedHeight);
  }
}

TEST_F(PageTest, MiscellaneousReversedFlagsSliderEndsAndHiddenOptions) {
  GlobalSettings& settings = TheSettings();
  struct Row {
    int quality, shown;
  };
  // The quality is held between 50 and 100: 30 is shown as 50, 120 as 100, and 82 stays. The store
  // then writes the shown value, so loading and storing alone can change the setting.
  for (const Row& row : {Row{30, 50}, Row{120, 100}, Row{82, 82}}) {
    SCOPED_TRACE(row.quality);
    settings.docjpegQuality = row.quality;
    settings.pptauto = 1;
    settings.hwpauto = 0;
    settings.docautosize = 1;
    settings.avcheckmethod = 11;
    settings.doctojpeg = 0;
    CConfigPage6 page;
    LoadActStore(page, [&](HWND hwnd) {
      // These boxes show the opposite of their flags: pptauto is 1 and 1075 is clear, hwpauto is 0
      // and 1076 is checked. The store turns them round again, so both flags keep their values.
      EXPECT_EQ(IsDlgButtonChecked(hwnd, 1075), BST_UNCHECKED);
      EXPECT_EQ(IsDlgButtonChecked(hwnd, 1076), BST_CHECKED);
      EXPECT_EQ(plat::test::Text(GetDlgItem(hwnd, 1124)), std::to_string(row.shown));
      EXPECT_FALSE(plat::test::Enabled(GetDlgItem(hwnd, 1123)));
      // Defaults of the options: device check and HTTP download are off.
      EXPECT_FALSE(Shown(GetDlgItem(hwnd, 1081)));
      EXPECT_FALSE(Shown(GetDlgItem(hwnd, 1080)));
      CheckDlgButton(hwnd, 1079, BST_CHECKED);
      // CheckDlgButton changes the mark without sending a click, so the click is sent by hand to
      // make the page enable 1123.
      SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(1079, BN_CLICKED), 0);
      EXPECT_TRUE(plat::test::Enabled(GetDlgItem(hwnd, 1123)));
    });
    EXPECT_EQ(settings.docjpegQuality, row.shown);
    EXPECT_EQ(settings.pptauto, 1);
    EXPECT_EQ(settings.hwpauto, 0);
    EXPECT_EQ(settings.avcheckmethod, 11);
    EXPECT_EQ(settings.doctojpeg, 1);
  }
  TheServerOptions().A[13] = 1;  // device check at room entry
  TheServerOptions().A[5] = 1;
  CConfigPage6 page;
  LoadActStore(page, [](HWND hwnd) {
    EXPECT_TRUE(Shown(GetDlgItem(hwnd, 1081)));
    EXPECT_TRUE(Shown(GetDlgItem(hwnd, 1080)));
  });
}

TEST_F(PageTest, OriginalSizeOptionFollowsTheConference) {
  struct Row {
    const char* name;
    bool controller, inConference, lecturer, contents;
    bool enabled;
  };
  // With no controller at all the option is free. Once there is one, it takes a room, the lecturer
  // role and an empty side panel together, and the last three rows differ from the enabled one by
  // a single condition each, except that the student row changes only the role.
  const Row rows[] = {
      {"no controller", false, false, false, false, true},
      {"controller, no room", true, false, true, false, false},
      {"in room, lecturer", true, true, true, false, true},
      {"in room, student", true, true, false, false, false},
      {"in room, lecturer, contents", true, true, true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeController controller;
    FakeSidePanel panel;
    controller.SetInConference(row.inConference);
    controller.lecturer = row.lecturer;
    panel.contents = row.contents;
    SetConferenceController(row.controller ? &controller : nullptr);
    SetSidePanelService(&panel);
    CConfigPage6 page;
    LoadActStore(page, [&](HWND hwnd) { EXPECT_EQ(plat::test::Enabled(GetDlgItem(hwnd, 1082)), row.enabled); });
    // The controller lives for one row only, so it is unregistered before its scope ends.
    SetConferenceController(nullptr);
    controller.SetInConference(false);
  }
}

TEST_F(PageTest, CameraSharingAndRecordPages) {
  GlobalSettings& settings = TheSettings();
  // A stored capture value of 1 shows the second entry and goes back as 2.
  settings.videocapture = 1;
  settings.usecamcontrol = 0;
  {
    CConfigPage7 page;
    LoadActStore(page, [](HWND hwnd) {
      EXPECT_EQ(ComboSelectionText(hwnd, 1083), "Video for window");
      // The box is checked while usecamcontrol is 0 and the store writes 0 back, so it shows the
      // reverse of the setting.
      EXPECT_EQ(IsDlgButtonChecked(hwnd, 1146), BST_CHECKED);
    });
  }
  EXPECT_EQ(settings.videocapture, 2);
  EXPECT_EQ(settings.usecamcontrol, 0);

  // Application sharing asks for a new configuration only when a value changed.
  struct Row {
    const char* name;
    int frameRate;  // -1: untouched
    int needUpdate;
  };
  for (const Row& row : {Row{"unchanged", -1, 0}, Row{"frame rate", 3, 1}}) {
    SCOPED_TRACE(row.name);
    settings.RTCNeedUpdateConfig = 0;
    settings.RTCFPS = 0;
    CConfigPage8 page;
    LoadActStore(page, [&](HWND hwnd) {
      if (row.frameRate >= 0) SendDlgItemMessage(hwnd, 1018, CB_SETCURSEL, row.frameRate, 0);
      SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(1115, BN_CLICKED), 0);  // no installer here: nothing happens
    });
    EXPECT_EQ(settings.RTCNeedUpdateConfig, row.needUpdate);
    // This setting holds the list index itself, while RecordFPS further down holds the index plus
    // one.
    EXPECT_EQ(settings.RTCFPS, row.frameRate >= 0 ? row.frameRate : 0);
  }

  // Recording: the frame count is index + 1; the record method box needs the recorder.
  struct RecordRow {
    const char* name;
    int recorderLoaded;
    bool inConference;
    bool methodVisible, methodEnabled;
  };
  // A loaded recorder makes box 1164 visible, and being in a conference then disables it without
  // hiding it.
  const RecordRow records[] = {
      {"no recorder", 0, false, false, false},
      {"recorder, outside", 1, false, true, true},
      {"recorder, in conference", 1, true, true, false},
  };
  FakeController controller;
  SetConferenceController(&controller);
  for (const RecordRow& row : records) {
    SCOPED_TRACE(row.name);
    settings.RecorderLoaded = row.recorderLoaded;
    controller.SetInConference(row.inConference);
    settings.RecordFPS = 5;
    settings.RecordEnabled = 1;
    settings.RecFileAutoSave = 0;
    CConfigPage9 page;
    LoadActStore(page, [&](HWND hwnd) {
      EXPECT_EQ(ComboSelectionText(hwnd, 1018), "5");
      EXPECT_EQ(Shown(GetDlgItem(hwnd, 1164)), row.methodVisible);
      EXPECT_EQ(plat::test::Enabled(GetDlgItem(hwnd, 1164)), row.methodEnabled);
      EXPECT_FALSE(plat::test::Enabled(GetDlgItem(hwnd, 1120)));
      // The check is set by code although the box is disabled. The 0 found after the store
      // therefore shows that the page ignores the box while recording is enabled, not merely that
      // nobody could click it.
      CheckDlgButton(hwnd, 1120, BST_CHECKED);
      // Index 14 is the fifteenth entry, so the store must write 15, just as the stored 5 was
      // shown as the text "5".
      SendDlgItemMessage(hwnd, 1018, CB_SETCURSEL, 14, 0);
    });
    EXPECT_EQ(settings.RecordFPS, 15);
    EXPECT_EQ(settings.RecFileAutoSave, 0);  // kept while recording is enabled
  }
  controller.SetInConference(false);
}

}  // namespace
