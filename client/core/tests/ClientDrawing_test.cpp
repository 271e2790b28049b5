// The client's drawing, media and peer functions: transparent drawing on
// magenta, resolution codes, the media status report, peer routes, the
// installers, the notify sound, filler texts and the document-view switch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ClientDrawing.h"
#include "ConferenceController.h"
#include "MediaStatusRequest.h"
#include "GlobalSettings.h"
#include "MediaEngines.h"
#include "ServerOptions.h"
#include "test_env.h"

namespace {

// Checks drawing by reading pixels back from memory bitmaps, and the media, routing and installer
// functions by swapping in fakes. Those functions find their controller, engines, report sender
// and sound player through global setters, so a test registers a fake, sets the shared settings
// and switches, calls the function and reads the result or what the fake recorded. The fakes live
// in fixtures or test bodies, so their registrations are cleared before they go away.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Calls `pixel` row by row and packs each colour as opaque 0xAARRGGBB. A COLORREF keeps red in its
// lowest byte, so the channels are taken apart and reordered: RGB(10, 200, 30) becomes 0xFF0AC81E.
// The caller must delete the returned bitmap.
HBITMAP MakeBitmap(int width, int height, COLORREF (*pixel)(int, int)) {
  plat::Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = pixel(x, y);
      image.pixels.push_back(0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) |
                             GetBValue(c));
    }
  }
  return plat::CreateBitmapFromImage(image);
}

struct Canvas {
  Canvas(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    plat::Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * h,
                        0xFF000000u | (std::uint32_t{GetRValue(fill)} << 16) | (std::uint32_t{GetGValue(fill)} << 8) |
                            GetBValue(fill));
    bitmap = plat::CreateBitmapFromImage(image);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back in first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

TEST(DrawTransparentBitmap, LeavesTheTargetWhereTheBitmapIsMagenta) {
  // Odd columns are magenta. Drawn at (3, 4), the picture covers x 3 to 6 and y 4 to 5, so canvas
  // columns 4 and 6 keep the background. The points (2, 4) and (3, 6) lie just outside and must
  // stay untouched too.
  HBITMAP bitmap = MakeBitmap(4, 2, [](int x, int) { return x % 2 ? kMagenta : RGB(10, 200, 30); });
  Canvas canvas(10, 10, RGB(50, 60, 70));
  EXPECT_EQ(DrawTransparentBitmap(bitmap, canvas.dc, 3, 4, kMagenta), 1);
  EXPECT_EQ(GetPixel(canvas.dc, 3, 4), RGB(10, 200, 30));
  EXPECT_EQ(GetPixel(canvas.dc, 4, 4), RGB(50, 60, 70));
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(10, 200, 30));
  EXPECT_EQ(GetPixel(canvas.dc, 6, 5), RGB(50, 60, 70));
  EXPECT_EQ(GetPixel(canvas.dc, 2, 4), RGB(50, 60, 70));
  EXPECT_EQ(GetPixel(canvas.dc, 3, 6), RGB(50, 60, 70));
  // Pure black and white pixels of the picture survive the masking.
  HBITMAP stark = MakeBitmap(2, 1, [](int x, int) { return x ? RGB(255, 255, 255) : RGB(0, 0, 0); });
  DrawTransparentBitmap(stark, canvas.dc, 0, 0, kMagenta);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(DrawTransparentBitmap(nullptr, canvas.dc, 0, 0, kMagenta), 0);
  EXPECT_EQ(DrawTransparentBitmap(bitmap, nullptr, 0, 0, kMagenta), 0);
  DeleteObject(stark);
  DeleteObject(bitmap);
}

TEST(DrawBitmapFile, MissingFileDrawsNothing) {
  Canvas canvas(4, 4, RGB(1, 2, 3));
  EXPECT_EQ(DrawBitmapFile("/no/such/picture.bmp", canvas.dc, 0, 0, kMagenta), 0);
  EXPECT_EQ(GetPixel(canvas.dc, 1, 1), RGB(1, 2, 3));
}

TEST(DrawTextArial, DrawsInTheColourAndRestoresTheFont) {
  Canvas canvas(120, 30, RGB(0, 0, 0));
  HGDIOBJ before = GetCurrentObject(canvas.dc, OBJ_FONT);
  RECT box{0, 0, 120, 30};
  // Thirty wide letters cannot fit into 120 pixels, so the text has to be shortened. The bottom
  // right pixel would be at risk if it ran on to the edge.
  DrawTextArial(canvas.dc, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", &box, RGB(255, 255, 255), DT_SINGLELINE, 9, TRUE);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), before);
  int white = 0;
  for (int x = 0; x < 120; ++x) {
    for (int y = 0; y < 30; ++y) white += GetPixel(canvas.dc, x, y) == RGB(255, 255, 255);
  }
  // Only pixels in the full text colour are counted, and the low bound leaves room for differences
  // in glyph shapes and smoothing.
  EXPECT_GT(white, 20);
  EXPECT_EQ(GetPixel(canvas.dc, 119, 29), RGB(0, 0, 0)) << "an ellipsis keeps the text inside its box";
}

TEST(ResolutionCodes, BothDirections) {
  struct Case {
    int w, h, code, codeSd;
  };
  // The two directions are not inverses. 1280 by 720 gives code 3, or 0 from the Sd variant, while
  // code 4 expands to 1280 by 720. A size without a code gives 0, and codes outside 1 to 4 fall
  // back to 160 by 120.
  for (const Case& c : {Case{176, 144, 1, 1}, Case{320, 240, 2, 2}, Case{640, 480, 3, 3}, Case{1280, 720, 3, 0},
                        Case{800, 600, 0, 0}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(c.w);
    EXPECT_EQ(GetResolutionCode(c.w, c.h), c.code);
    EXPECT_EQ(GetResolutionCodeSd(c.w, c.h), c.codeSd);
  }
  struct Back {
    int code, w, h;
  };
  for (const Back& b : {Back{1, 176, 144}, Back{2, 320, 240}, Back{3, 640, 480}, Back{4, 1280, 720},
                        Back{0, 160, 120}, Back{5, 160, 120}, Back{-1, 160, 120}}) {
    int w = -1, h = -1;
    ResolutionFromCode(b.code, &w, &h);
    EXPECT_EQ(w, b.w) << b.code;
    EXPECT_EQ(h, b.h) << b.code;
  }
}

class FakeController : public ConferenceController {
 public:
  int GetFreeSeatCount() override { return 0; }
  bool IsSupporter(const char* id) override { return supporter == id; }
  bool IsMonitor(const char* id) override { return monitor == id; }
  // Ids in the relay list match without regard to case, unlike the supporter and monitor ids
  // above, which must match exactly.
  bool IsInRelayList(const char* id) override { return strcasecmp(relayListed.c_str(), id) == 0; }
  std::string supporter, monitor, relayListed;
};

// Stands for the server link's request 410.
struct SentMediaStatus {
  std::string id;
  int values[13] = {};
} g_sentMediaStatus;

int RecordCommand410(const char* userId, const int (&values)[13]) {
  g_sentMediaStatus.id = userId;
  // The values are copied because the array belongs to the caller and may be gone when the test
  // looks at them.
  std::memcpy(g_sentMediaStatus.values, values, sizeof(g_sentMediaStatus.values));
  return 1;
}

class PeerRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    SetConferenceController(&controller);
    TheMediaOptionSwitches() = MediaOptionSwitches{};
    TheSettings().id = "me";
  }
  void TearDown() override {
    // The controller is a member of this fixture, so the global pointer must not outlive it.
    SetConferenceController(nullptr);
    TheMediaOptionSwitches() = MediaOptionSwitches{};
  }
  FakeController controller;
};

TEST_F(PeerRoutes, SameNetworkAndRelayRules) {
  struct Case {
    const char* name;
    const char* myPublic;
    const char* myPrivate;
    const char* peerPublic;
    const char* peerPrivate;
    bool roleSwitch;
    const char* supporter;
    int result;
    int relay;
  };
  // The result is 1 when both public addresses are equal, whatever the relay flag says. The relay
  // flag is set when the public addresses match but the private ones differ, or when the role
  // switch is on and either side is a supporter. In the last row my own id is the supporter, so
  // the result is 0 and the relay flag 1.
  const Case cases[] = {
      {"same public, same private", "1.2.3.4", "10.0.0.5", "1.2.3.4", "10.0.0.5", false, "", 1, 0},
      {"same public, other private", "1.2.3.4", "10.0.0.5", "1.2.3.4", "10.0.0.6", false, "", 1, 1},
      {"other public", "1.2.3.4", "10.0.0.5", "5.6.7.8", "10.0.0.5", false, "", 0, 0},
      {"same network, peer supporter", "1.2.3.4", "10.0.0.5", "1.2.3.4", "10.0.0.5", true, "peer", 1, 1},
      {"role switch off", "1.2.3.4", "10.0.0.5", "1.2.3.4", "10.0.0.5", false, "peer", 1, 0},
      {"other public, I am supporter", "1.2.3.4", "a", "5.6.7.8", "a", true, "me", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheMediaOptionSwitches().relayMonitorsAndSupporters = c.roleSwitch;
    controller.supporter = c.supporter;
    // Starting at -1 shows that the function writes the flag even when the answer is 0.
    int relay = -1;
    EXPECT_EQ(GetPeerRoute("peer", c.myPublic, c.myPrivate, c.peerPublic, c.peerPrivate, &relay), c.result);
    EXPECT_EQ(relay, c.relay);
  }
}

TEST_F(PeerRoutes, RelayListIsReadOnlyWithItsSwitch) {
  controller.relayListed = "PEER";
  EXPECT_EQ(NeedsRelayByList("peer"), 0);
  TheMediaOptionSwitches().relayList = true;
  EXPECT_EQ(NeedsRelayByList("peer"), 1);
  EXPECT_EQ(NeedsRelayByList("other"), 0);
  controller.relayListed = "ME";
  EXPECT_EQ(NeedsRelayByList("other"), 1) << "my own id in the list counts too";
  TheMediaOptionSwitches().relayMonitorsAndSupporters = true;
  controller.monitor = "other";
  EXPECT_EQ(NeedsRelayByRole("other"), 1);
  // The role switch and the monitor id are still set here, so the 0 comes from having no
  // controller to ask.
  SetConferenceController(nullptr);
  EXPECT_EQ(NeedsRelayByRole("other"), 0);
}

class FakeVoice : public VoiceEngine {
 public:
  // The two volumes differ, as do the two mute states, so swapped fields in the report would show.
  int GetMicVolume() override { return 70; }
  int GetSpeakerVolume() override { return 55; }
  int IsMicMuted() override { return 1; }
  int IsSpeakerMuted() override { return 0; }
};

class FakeVideo : public VideoEngine {
 public:
  int IsExistEx(const char* name) override { return present && camera == name; }
  int IsSupportedSize(int, int width, int) override { return width <= 640; }
  bool present = false;
  std::string camera;
};

TEST_F(PeerRoutes, MediaStatusReportCarriesTheFieldsInOrder) {
  FakeVoice voice;
  SetVoiceEngine(&voice);
  GlobalSettings& settings = TheSettings();
  settings.VideoLibraryPresent = 1;
  settings.VideoLibraryState = 1;
  settings.camwidth = 320;
  settings.camheight = 240;
  settings.fps = 15;
  SetCommand410Sender(RecordCommand410);
  EXPECT_EQ(ReportMediaStatus(), 1);
  EXPECT_EQ(g_sentMediaStatus.id, "me");
  // Slots 1 and 2 carry the fake's volumes, 70 and 55. Slot 11 is 2, the resolution code of 320 by
  // 240, and the last slot is the frame rate of 15.
  const int expected[13] = {1, 70, 55, 1, 0, 0, 0, 1, 0, 0, 1, 2, 15};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(g_sentMediaStatus.values[i], expected[i]) << i;
  SetVoiceEngine(nullptr);
  SetCommand410Sender(nullptr);
  EXPECT_EQ(ReportMediaStatus(), 0);
}

class Installers : public TempHome {
 protected:
  void SetUp() override {
    // The base set-up comes first because it provides programFolder, and TearDown undoes the steps
    // in reverse.
    TempHome::SetUp();
    TheSettings().ProgramFolder = programFolder.string();
    TheMediaOptionSwitches() = MediaOptionSwitches{};
    SetVideoEngine(&video);
  }
  void TearDown() override {
    SetVideoEngine(nullptr);
    TheMediaOptionSwitches() = MediaOptionSwitches{};
    TheSettings().ProgramFolder.clear();
    TempHome::TearDown();
  }
  FakeVideo video;
};

TEST_F(Installers, VirtualCameraOnlyWhenLiveOptionsAskAndFailureIsReported) {
  // The fake answers to the very name the server options give, so `present` alone decides whether
  // the camera counts as installed.
  video.camera = TheServerOptions().GetVirtualCameraName();
  EXPECT_EQ(InstallVirtualCamera(), 0) << "neither live option set";
  TheMediaOptionSwitches().liveStreaming = true;
  video.present = true;
  EXPECT_EQ(InstallVirtualCamera(), 1) << "already installed";
  video.present = false;
  EXPECT_EQ(InstallVirtualCamera(), 0) << "the installer tool is missing";
  EXPECT_EQ(IsVideoSizeSupported(0, 640, 480), 1);
  EXPECT_EQ(IsVideoSizeSupported(0, 1280, 720), 0);
}

TEST_F(Installers, CodecChooserFailsQuietly) {
  CodecSettings settings;
  EXPECT_EQ(ChooseVideoCodec(nullptr, 0x63646976, 0x34363278, 8000, &settings), 0);
  // A failed choice still leaves the settings filled in, with the quality of 8000 that was passed
  // to the call.
  EXPECT_EQ(settings.size, 64);
  EXPECT_EQ(settings.quality, 8000);
  char info[568];
  EXPECT_EQ(GetCodecInfo(0, 0, info), 0);
}

TEST_F(Installers, NotifySoundOnlyForEdition59) {
  std::vector<std::string> played;
  SetNotifySoundPlayer([&](const std::string& path) { played.push_back(path); });
  const int saved = TheSettings().GetSiteCode();
  // 58 and 60 are the direct neighbours of 59, so a range check in place of an exact match would
  // be caught.
  for (int site : {45, 58, 60, 166}) {
    TheSettings().SetSiteCode(site);
    PlayNotifySound();
  }
  EXPECT_TRUE(played.empty());
  TheSettings().SetSiteCode(59);
  PlayNotifySound();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_NE(played[0].find("sound2.wav"), std::string::npos);
  TheSettings().SetSiteCode(saved);
  // The player holds a reference to the local `played`, so it must be removed before the test
  // returns.
  SetNotifySoundPlayer(nullptr);
}

TEST_F(Installers, DocumentViewSwitchIsReadFromConfigIni) {
  ReadDfvControlSetting();
  EXPECT_EQ(IsDfvControlUsed(), 0);
  std::filesystem::create_directories(programFolder / "Config");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the setting is read again.
  std::ofstream(programFolder / "Config" / "Config.ini") << "[info]\nusedfvctrl=1\n";
  EXPECT_EQ(IsDfvControlUsed(), 0) << "kept until read again";
  ReadDfvControlSetting();
  EXPECT_EQ(IsDfvControlUsed(), 1);
}

TEST(FillerText, ComesFromTheTableInTheBase64Alphabet) {
  // The choice of text is left open; only its being non-empty and its alphabet are fixed.
  const std::string text = PickFillerText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
}

TEST(WindowProcessIcon, NoWindowGivesNoIconAndClearsTheFlag) {
  // The 7 is a value the function would not produce for a missing window, so the 0 afterwards
  // proves that it was written.
  int found = 7;
  EXPECT_EQ(GetWindowProcessIcon(nullptr, &found), nullptr);
  EXPECT_EQ(found, 0);
}

}  // namespace
