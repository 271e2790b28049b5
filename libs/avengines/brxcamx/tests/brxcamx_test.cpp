// brxcamx on synthetic cameras: both callers' orders of calls, frames at the
// asked period as bottom-up pattern pixels, failure boxes, lists and their
// bounds, configuration dialogs and crossbar inputs, and recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaptureGraph.h"
#include "Reports.h"
#include "brxcamx.h"
#include "plat/afx.h"
#include "plat/clock.h"
#include "plat/media_test.h"
#include "plat/testdriver.h"

namespace {

using namespace plat::media;

// One delivered picture, copied out of the callback's arguments so that tests can examine it after
// the callback has returned. timeMs is the test clock's reading at arrival, in the same
// milliseconds as the `start` values the tests take.
struct Frame {
  std::uint64_t timeMs;
  BITMAPINFOHEADER header;
  std::vector<std::uint8_t> pixels;
};

// Held around each access to g_frames, because frames may arrive while a test is polling or
// clearing the list. It is not recursive: FrameCount and ExpectFrames lock it themselves, so a
// test must not call them while holding it.
std::mutex g_lock;
std::vector<Frame> g_frames;

// Copies exactly biSizeImage bytes, so the header has to state the size the buffer really carries;
// an announced size larger than the picture would read past its end.
void OnFrame(BITMAPINFOHEADER* header, BYTE* pixels) {
  std::lock_guard lock(g_lock);
  g_frames.push_back({plat::GetClock().NowMs(), *header, std::vector<std::uint8_t>(pixels, pixels + header->biSizeImage)});
}
std::size_t FrameCount() {
  std::lock_guard lock(g_lock);
  return g_frames.size();
}

// Gives each test its own folder, manual clock and parent window, and starts with no synthetic
// cameras and no recorded frames. Time moves only when a test advances clock_, which is what lets
// arrival times be checked to within one 10 ms step.
class BrxcamxTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders;
    // TearDown deletes the folder with whatever recordings it holds.
    folder_ = std::filesystem::temp_directory_path() / ("brxcamx_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    RemoveSyntheticCameras();
    UseAudioDriverForTests("dummy");
    plat::SetClock(&clock_);
    CoInitialize(nullptr);
    parent_ = CreateWindowEx(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
    // g_frames is global and outlives the fixture, so frames left by the previous test would
    // otherwise count towards this one.
    std::lock_guard lock(g_lock);
    g_frames.clear();
  }
  void TearDown() override {
    // Streams stop before the device is dropped, and the library is finalized while the parent of
    // its manager window still exists. Many tests have already done some of these steps, so each
    // call here has to tolerate having nothing left to do.
    RPL_StopPreview();
    RPL_StopCapture();
    RPL_UnselectDevices();
    RPL_Finalize();
    brxcamx::test::ClearFaults();
    DestroyWindow(parent_);
    CoUninitialize();
    // clock_ is a member of the fixture and dies with it, so the global pointer to it is taken
    // back first.
    plat::SetClock(nullptr);
    RemoveSyntheticCameras();
    RemoveSyntheticAudioDevices();
    std::filesystem::remove_all(folder_);
  }

  // Advances the clock in 10 ms steps, letting every frame due arrive first.
  void Advance(int ms, std::uint64_t start, REFERENCE_TIME period) {
    // Waiting after each step keeps a late frame from being stamped with a later clock reading.
    // FrameCount covers all frames since the last clear, so the wait is exact only when the list
    // was empty at `start`. A failed ASSERT leaves just this helper; the calling test goes on.
    for (int t = 0; t < ms; t += 10) {
      clock_.Advance(10);
      // Milliseconds times 10,000 are 100-ns units, and the 1 added is the frame due at time zero.
      // With a period of 333333, 10 ms gives 100000 / 333333 = 0, so 1 frame; 40 ms gives 400000 /
      // 333333 = 1, so 2 frames.
      const std::size_t due = std::size_t((clock_.NowMs() - start) * 10000 / std::uint64_t(period)) + 1;
      ASSERT_TRUE(Eventually([&] { return FrameCount() >= due; })) << "at " << clock_.NowMs() - start << " ms";
    }
  }

  // Checks the frames as bottom-up pictures of their index, at their due times.
  void ExpectFrames(int width, int height, std::uint64_t start, REFERENCE_TIME period, double minimumPsnr) {
    // Position in the list stands for the frame's number, so the list must hold one run from its
    // first frame and `start` must be the clock reading just before that run began.
    std::lock_guard lock(g_lock);
    // Rows of a 24-bit picture are padded to a multiple of 4 bytes: 320 pixels take 960 bytes and
    // need no padding, 641 take 1,923 and become 1,924.
    const std::size_t stride = std::size_t(width * 3 + 3) & ~std::size_t(3);
    for (std::size_t n = 0; n < g_frames.size(); ++n) {
      const Frame& f = g_frames[n];
      ASSERT_EQ(f.header.biSize, 40u);
      ASSERT_EQ(f.header.biWidth, width);
      ASSERT_EQ(f.header.biHeight, height) << "positive: bottom-up rows";
      ASSERT_EQ(f.header.biBitCount, 24);
      ASSERT_EQ(f.header.biCompression, 0u);
      ASSERT_EQ(f.header.biSizeImage, stride * std::size_t(height));
      // The due time is rounded up to a whole millisecond. Frame 1 at period 333333 is due after
      // 33.3 ms, so (333333 + 9999) / 10000 = 34; the clock moves in tens, so the frame arrives at
      // 40, inside the 10 ms allowed below.
      const std::uint64_t due = start + (n * std::uint64_t(period) + 9999) / 10000;
      EXPECT_GE(f.timeMs, due) << "frame " << n;
      EXPECT_LE(f.timeMs, due + 10) << "frame " << n;
      // The number drawn in the picture must equal the list position, so a dropped, repeated or
      // reordered frame fails here. The last argument has the rows read bottom-up, matching the
      // positive height.
      EXPECT_EQ(ReadPictureIndex(width, height, f.pixels.data(), stride, true), n);
      const auto expected = SyntheticPicture(width, height, std::uint32_t(n));
      // Callers ask for 99 dB where an RGB24 camera delivers its own size, and for 30 dB where a
      // 640 x 480 YUY2 picture arrives as 320 x 240 RGB, since conversion and resizing lose
      // detail.
      EXPECT_GE(PicturePsnrDb(width, height, expected.data(), f.pixels.data(), stride), minimumPsnr) << n;
    }
  }

  plat::ManualClock clock_;
  std::filesystem::path folder_;
  HWND parent_ = nullptr;
};

// ------------------------------------------------------------------ callers' orders

TEST_F(BrxcamxTest, VideoEngineOrderDeliversFramesAtThirtyPerSecondAndNoneAfterStop) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{640, 480, "RGB24"}, {320, 240, "RGB24"}}});
  plat::test::MessageBoxScript boxes;  // none expected
  ASSERT_NE(RPL_Initialize(parent_, 555), 0);
  HWND manager = GetDlgItem(parent_, 555);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(plat::test::Text(manager), "vq3RecPlayer Manager");
  EXPECT_FALSE(IsWindowVisible(manager));

  char devices[1024];
  ASSERT_EQ(RPL_EnumVideoDev(devices), 1);
  EXPECT_STREQ(devices, "Webcam|");
  char formats[4096];
  ASSERT_EQ(RPL_EnumVideoResolution(0, formats), 2);
  // The literals are split after \x01 and \x02 because a hexadecimal escape takes in all hex
  // digits that follow: "\x01480" would be read as one escape. Each record is width, \x01, height,
  // \x01, subtype name, \x02.
  EXPECT_STREQ(formats, "640\x01" "480\x01MEDIASUBTYPE_RGB24\x02" "320\x01" "240\x01MEDIASUBTYPE_RGB24\x02");

  char dialogs[100];
  ASSERT_GT(RPL_SelectDevices(0, -1, dialogs), 0);
  RPL_SetPreviewParent(parent_);
  // Nothing is being recorded at this point; the stop belongs to this caller's order and must
  // leave the selected device usable for the calls below.
  RPL_StopCapture();
  EXPECT_EQ(RPL_SetVideoFormat(320, 240), 0);
  RPL_SetPreviewRect(0, 0, 0, 0);
  const std::uint64_t start = clock_.NowMs();
  RPL_StartPreview(0, 30.0, OnFrame);
  Advance(500, start, 333333);
  RPL_StopPreview();
  const std::size_t count = FrameCount();
  // Moves the clock directly, since Advance would wait for frames that must not come and fail. At
  // this rate 200 ms would have brought six more.
  for (int t = 0; t < 200; t += 10) clock_.Advance(10);
  EXPECT_EQ(FrameCount(), count) << "no frame after RPL_StopPreview returned";
  EXPECT_GE(count, 15u);
  ExpectFrames(320, 240, start, 333333, 99);

  // A second preview reuses the frame filters and the one sample grabber.
  IBaseFilter* grabber = brxcamx::SampleGrabberFilter();
  ASSERT_NE(grabber, nullptr);
  {
    // Emptying the list lets Advance count the second run from zero: 100 ms at 333333 makes
    // 1000000 / 333333 + 1 = 4 frames due.
    std::lock_guard lock(g_lock);
    g_frames.clear();
  }
  const std::uint64_t again = clock_.NowMs();
  RPL_StartPreview(0, 30.0, OnFrame);
  Advance(100, again, 333333);
  RPL_StopPreview();
  EXPECT_EQ(brxcamx::SampleGrabberFilter(), grabber);
  EXPECT_GE(FrameCount(), 3u);

  // Releasing is tried both before and after the device is unselected; the second
  // RPL_ReleaseDevices finds no selection and must do no harm.
  RPL_ReleaseDevices();
  RPL_UnselectDevices();
  RPL_ReleaseDevices();
  EXPECT_NE(RPL_Finalize(), 0);
  EXPECT_EQ(GetDlgItem(parent_, 555), nullptr);
  EXPECT_EQ(RPL_Finalize(), 1) << "no window left";
}

TEST_F(BrxcamxTest, DeviceCheckOrderPreviewsIntoAControlAtFifteenPerSecondFromAYuy2Camera) {
  AddSyntheticCamera({.name = "Desk", .modes = {{640, 480, "YUY2"}}});
  plat::test::MessageBoxScript boxes;
  ASSERT_NE(RPL_Initialize(parent_, 4101), 0);
  HWND control = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, parent_, nullptr, nullptr,
                                nullptr);
  char devices[1024], dialogs[1024];
  ASSERT_EQ(RPL_EnumVideoDev(devices), 1);
  ASSERT_GT(RPL_SelectDevices(0, -1, dialogs), 0);
  RPL_SetPreviewParent(control);
  RPL_SetVideoFormat(320, 240);
  RPL_SetPreviewRect(0, 0, 200, 150);
  const std::uint64_t start = clock_.NowMs();
  RPL_StartPreview(0, 15.0, OnFrame);
  // 500 ms at a period of 666666 gives 5000000 / 666666 + 1 = 8 frames due; the check further down
  // asks for at least 7.
  Advance(500, start, 666666);
  // The renderer's window is a child of the control at the rectangle.
  HWND video = GetWindow(control, GW_CHILD);
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(IsWindowVisible(video));
  EXPECT_EQ(plat::test::ClientRect(video).right, 200);
  RPL_StopPreview();
  ExpectFrames(320, 240, start, 666666, 30);
  EXPECT_GE(FrameCount(), 7u);
  RPL_UnselectDevices();
  RPL_Finalize();
}

TEST_F(BrxcamxTest, ANullCallbackPreviewsWithoutFramesAndFramesCarryTheirTrueSize) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{640, 480, "RGB24"}}});
  RPL_Initialize(parent_, 555);
  char dialogs[100];
  ASSERT_GT(RPL_SelectDevices(0, -1, dialogs), 0);
  RPL_StartPreview(0, 30.0, nullptr);
  ASSERT_NE(brxcamx::test::Capture(), nullptr);
  // A null callback has to leave the grabber without a callback at all, and not merely drop the
  // frames; the list staying empty over the next 100 ms confirms it from outside.
  EXPECT_FALSE(brxcamx::test::Capture()->callbackAttached);
  for (int t = 0; t < 100; t += 10) clock_.Advance(10);
  EXPECT_EQ(FrameCount(), 0u);
  RPL_StopPreview();

  // 641 x 480 is announced as 644 x 480 x 3 = 927,360 bytes; the frames say what they carry.
  RPL_SetVideoFormat(641, 480);
  const std::uint64_t start = clock_.NowMs();
  RPL_StartPreview(0, 30.0, OnFrame);
  Advance(40, start, 333333);
  RPL_StopPreview();
  std::lock_guard lock(g_lock);
  ASSERT_FALSE(g_frames.empty());
  EXPECT_EQ(g_frames[0].header.biWidth, 641);
  // The frame carries 1,924 bytes a row, 923,520 in all, which is less than the 927,360 the media
  // type announces. OnFrame copies by this field, so the larger number would overrun the picture.
  EXPECT_EQ(g_frames[0].header.biSizeImage, std::uint32_t(((641 * 3 + 3) & ~3) * 480));
}

// ------------------------------------------------------------------ boxes

TEST_F(BrxcamxTest, FailurePathsShowTheirBoxesThroughTheHook) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  struct Row {
    const char* name;
    const char* fault;     // step made to fail, or ""
    int device;            // video index selected
    const char* text;      // part of the box text
    UINT icon;
  };
  // The builder row shows how a result code appears in the text: an armed step answers E_FAIL,
  // 0x80004005, and the low 16 bits print as 0x4005. An empty fault arms nothing; the first row
  // fails because index 5 lies beyond the single camera.
  const Row rows[] = {
      {"beyond the last device", "", 5, "Cannot create Video capture filter", MB_ICONHAND},
      {"no enumeration", "EnumerateCategory", 0,
       "Video capture filter creation failed.\n(Video Device enumeration failed)", MB_ICONHAND},
      {"builder", "CreateBuilder", 0, "CGB Creation failed\n\nErrCode : 0x4005\nErrText : ", MB_ICONHAND},
      {"graph", "CreateGraph", 0, "Cannot instantiate GB", MB_ICONHAND},
      {"graph to builder", "SetFiltergraph", 0, "Cannot give GB to CGB", MB_ICONHAND},
      {"add filter", "AddVideoCapture", 0, "Cannot add V-Cap filter to GB", MB_ICONHAND},
      {"render", "RenderCapture", 0,
       "Cannot render video capture stream. The capture device may be already in use.", MB_ICONEXCLAMATION},
      {"run", "Run", 0, "Cannot run preview graph", MB_ICONEXCLAMATION},
      {"media control", "MediaControl", 0, "Cannot find IMediaControl", MB_ICONHAND},
  };
  RPL_Initialize(parent_, 555);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    brxcamx::test::ClearFaults();
    if (*row.fault) brxcamx::test::FailStep(row.fault);
    plat::test::MessageBoxScript boxes;
    boxes.Expect(row.text, IDOK);
    // The whole order of calls runs whichever step fails. Exactly one box may appear, so after a
    // failed selection the start, stop and unselect calls must add none of their own.
    char dialogs[100];
    RPL_SelectDevices(row.device, -1, dialogs);
    RPL_StartPreview(0, 30.0, OnFrame);
    RPL_StopPreview();
    RPL_UnselectDevices();
    const auto seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].icon, row.icon);
  }
  brxcamx::test::ClearFaults();

  // No camera at all: -3's text with the warning icon, and the result 0.
  RemoveSyntheticCameras();
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Video capture filter creation failed.\n(No Video device is installed)", IDOK);
    char dialogs[100];
    EXPECT_EQ(RPL_SelectDevices(0, -1, dialogs), 0);
    // A failed selection still writes the caller's buffer, as an empty string, so a caller that
    // ignores the result does not read uninitialised text.
    EXPECT_STREQ(dialogs, "");
    EXPECT_EQ(boxes.Boxes().at(0).icon, UINT(MB_ICONEXCLAMATION));
    RPL_UnselectDevices();
  }
}

TEST_F(BrxcamxTest, ErrorsAreSilentBeforeInitializeButCodingErrorBoxesAlwaysShow) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  // An earlier test in the same process may have left a hook installed, so the state before
  // RPL_Initialize is set by hand. The expected box comes from the second selection below, which
  // does not go through the hook.
  brxcamx::ErrorBoxHook = nullptr;  // as loaded: no RPL_Initialize yet
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Coding Error:\nSelectDevices Fail!(Call UnselectDevices at first)", IDOK);
  char dialogs[100];
  // Two refusals have different results: 0 when the device cannot be created, -1 when a selection
  // already exists. The failed attempt still leaves a capture object, with videoDevice at -1, so
  // RPL_UnselectDevices is called before the next try.
  EXPECT_EQ(RPL_SelectDevices(7, -1, dialogs), 0) << "no box: the hook is not installed";
  EXPECT_EQ(brxcamx::test::Capture()->videoDevice, -1);
  RPL_UnselectDevices();
  ASSERT_GT(RPL_SelectDevices(0, -1, dialogs), 0);
  EXPECT_EQ(RPL_SelectDevices(0, -1, dialogs), -1);
  EXPECT_EQ(brxcamx::test::Capture()->videoDevice, 0) << "the first selection is kept";
  brxcamx::test::FailStep("Run");
  RPL_StartPreview(0, 30.0, OnFrame);  // fails without a box
  brxcamx::test::ClearFaults();
  RPL_StopPreview();
  RPL_UnselectDevices();
  EXPECT_EQ(RPL_Finalize(), 1);
  RPL_StartPreview(0, 30.0, OnFrame);  // without a device: nothing
  // One box in total proves that the failed selection, the failed run and the start without a
  // device all stayed silent. The next expectation is added only after this count.
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  boxes.Expect("_DEBUG 모드에서만 동작합니다.", IDOK);
  EXPECT_EQ(RPL_DumpGraph(), IDOK);
}

TEST_F(BrxcamxTest, ProbeFailuresAndTheTextConverterBoxes) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  RPL_Initialize(parent_, 555);
  {
    // The codec probe without a device enumerator: its box, then the list of one line.
    brxcamx::test::FailStep("CreateDevEnum");
    plat::test::MessageBoxScript boxes;
    // The missing enumerator is reported first, and the list is then shown all the same with just
    // its -1 entry, so a failed probe does not keep the second box from appearing.
    boxes.Expect("Cannot create ICreateDevEnum", IDOK);
    boxes.Expect("-1: 1: No Compression\n", IDOK, "Video Codecs");
    RPL_ShowVideoCodecList();
    boxes.Expect("Cannot create ICreateDevEnum", IDOK);
    // Starts as "x" so that the empty string below proves the call wrote the terminator even
    // though enumeration failed.
    char names[1024] = "x";
    EXPECT_EQ(RPL_EnumVideoDev(names), 0);
    EXPECT_STREQ(names, "");
    brxcamx::test::ClearFaults();
  }
  {
    // The format probe: the capabilities cannot be counted.
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Cannot get the list of Video formats\n(Interface method returns error)", IDOK);
    brxcamx::test::FailStep("GetNumberOfCapabilities");
    char formats[4096];
    // The same armed step gives a different outcome in RPL_SetVideoFormat, which shows another box
    // and returns -12; here the failure is just a count of 0.
    EXPECT_EQ(RPL_EnumVideoResolution(0, formats), 0);
    brxcamx::test::ClearFaults();
  }
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("CCharCode: you should call clear() before subsequent same conversion", IDOK);
    boxes.Expect("CCharCode: Invalid parameter", IDOK);
    brxcamx::CCharCode code;
    const WCHAR* wide = code.ToWide("캡쳐.avi");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"캡쳐.avi");
    // The first ToWide result is still held, so this is refused with the first box and `wide`
    // stays valid. ToAnsi on the next line succeeds because the other direction has its own
    // buffer.
    EXPECT_EQ(code.ToWide("again"), nullptr);
    EXPECT_STREQ(code.ToAnsi(wide), "캡쳐.avi");
    // Ends the life of both results, so `wide` may not be used past here. With both buffers free,
    // the second box can come only from the null argument.
    code.clear();
    EXPECT_EQ(code.ToAnsi(nullptr), nullptr);
  }
}

// ------------------------------------------------------------------ lists and bounds

TEST_F(BrxcamxTest, ListsKeepEnumerationIndexesAndWriteWholeEntriesWithinTheirBounds) {
  AddSyntheticCamera({.name = "Desk", .modes = {{320, 240, "RGB24"}}});
  AddSyntheticCamera({.name = "Lost", .nameReadable = false, .modes = {{320, 240, "RGB24"}}});
  AddSyntheticCamera({.name = "Room", .modes = {{640, 480, "YUY2"}, {640, 480, "MJPG"}}});
  plat::test::MessageBoxScript boxes;
  RPL_Initialize(parent_, 555);
  char devices[1024];
  EXPECT_EQ(RPL_EnumVideoDev(devices), 2);
  EXPECT_STREQ(devices, "Desk|Room|") << "an unreadable name is left out";
  char formats[4096];
  // A device's place in the text is not its index: Room is second in the list but is addressed as
  // 2, because the unreadable Lost still occupies index 1.
  ASSERT_EQ(RPL_EnumVideoResolution(2, formats), 2) << "the device keeps its enumeration index";
  EXPECT_STREQ(formats, "640\x01" "480\x01MEDIASUBTYPE_YUY2\x02" "640\x01" "480\x01MEDIASUBTYPE_MJPG\x02");
  EXPECT_EQ(brxcamx::test::Capture(), nullptr) << "the listing unselects its device";

  // 30 names of 40 bytes (3-byte characters): 25 whole names fit in 1,024 bytes.
  RemoveSyntheticCameras();
  // Each entry is 38 bytes of name and a bar, 39 in all. 26 entries take 1,014 bytes and 1,015
  // with the terminator, while a 27th would need 1,054, so the list ends with the name numbered 10
  // + 25 = 35.
  for (int i = 0; i < 30; ++i) {
    std::string name = "카메라카메라카메라카메라" + std::to_string(10 + i);  // 36 + 2 bytes
    AddSyntheticCamera({.name = name, .modes = {{160, 120, "RGB24"}}});
  }
  // Filling the buffer with 'x' makes a missing terminator or a partly written entry show up in
  // the length and in the last entry.
  std::memset(devices, 'x', sizeof devices);
  EXPECT_EQ(RPL_EnumVideoDev(devices), 26);
  EXPECT_EQ(std::strlen(devices), 26u * 39u);
  EXPECT_EQ(std::string(devices).substr(25 * 39), "카메라카메라카메라카메라35|");

  // 200 formats do not fit 4,096 bytes: whole records, and their number.
  RemoveSyntheticCameras();
  SyntheticCamera many;
  many.name = "Many";
  // Widths run from 160 to 558, so each record has the same 27 bytes: three digits, a separator,
  // three digits, a separator, the 18-letter subtype name and the end mark. All 200 would need
  // 5,400 bytes.
  for (int i = 0; i < 200; ++i) many.modes.push_back({160 + 2 * i, 120, "RGB24"});
  AddSyntheticCamera(many);
  std::memset(formats, 'x', sizeof formats);
  const int listed = RPL_EnumVideoResolution(0, formats);
  EXPECT_GT(listed, 100);
  EXPECT_LT(listed, 200);
  const std::string text = formats;
  EXPECT_LT(text.size(), 4096u);
  EXPECT_EQ(text.back(), '\x02');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\x02'), listed);
  // Entries that do not fit are left out without a box; the returned count is how the caller
  // learns how many were written.
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(BrxcamxTest, MediaTypesAreNamedOrWrittenAsHexadecimal) {
  EXPECT_EQ(brxcamx::MediaTypeName(MEDIASUBTYPE_RGB24), "MEDIASUBTYPE_RGB24");
  EXPECT_EQ(brxcamx::MediaTypeName({0xE436EB78, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}}),
            "MEDIASUBTYPE_RGB1 ");
  EXPECT_EQ(brxcamx::MediaTypeName(MEDIATYPE_Interleaved), "MEDIATYPE_Interleaved(DV)");
  // The leading zeros in each field check the padding. The first two of the eight trailing bytes
  // form a group of their own and the other six run together as the last one.
  EXPECT_EQ(brxcamx::MediaTypeName({0x0102A0B0, 0x0C0D, 0x0E0F, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xAB}}),
            "0102A0B0-0C0D-0E0F-1011-1213141516AB");
}

TEST_F(BrxcamxTest, SelectionRulesPreviewRectangleAndFormatSize) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{640, 480, "RGB24"}}});
  RPL_Initialize(parent_, 555);
  int x = 0, y = 0, w = 0, h = 0;
  char dialogs[100];
  ASSERT_EQ(RPL_SelectDevices(0, -1, dialogs), 3);
  EXPECT_STREQ(dialogs, "비디오 캡쳐 필터|비디오 캡쳐 핀|비디오 프리뷰 핀|");
  RPL_GetPreviewRect(&x, &y, &w, &h);
  // -1 in all four values means that no rectangle has been set since the selection.
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({-1, -1, -1, -1}));
  // Each output pointer may be null on its own, as the mixed call below shows; only the values
  // asked for are written.
  RPL_GetPreviewRect(nullptr, nullptr, nullptr, nullptr);
  RPL_SetPreviewRect(5, 6, 70, 80);
  RPL_GetPreviewRect(&x, nullptr, &w, nullptr);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(w, 70);

  // A rectangle set before a selection keeps its position and loses its size.
  brxcamx::CCaptureSender* capture = brxcamx::test::Capture();
  // Goes to the capture object directly, because RPL_SelectDevices refuses a second selection.
  // kKeepDevice for both devices repeats the selection without changing the camera.
  ASSERT_TRUE(capture->SelectDevices(brxcamx::CCaptureGraph::kKeepDevice, brxcamx::CCaptureGraph::kKeepDevice,
                                     nullptr, nullptr, nullptr));
  EXPECT_EQ(capture->videoDevice, 0);
  EXPECT_TRUE(capture->positionSet);
  EXPECT_FALSE(capture->sizeSet);

  // 641 x 480: the media type announces 644 x 480 x 3.
  EXPECT_EQ(RPL_SetVideoFormat(641, 480), 0);
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(capture->videoStreamConfig->GetFormat(&type), S_OK);
  const auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
  EXPECT_EQ(info->bmiHeader.biWidth, 641);
  // The announced size rounds the width up to a multiple of 4 pixels and not the row to 4 bytes:
  // 644 * 3 * 480 = 927,360. biWidth keeps the 641 that was asked for.
  EXPECT_EQ(info->bmiHeader.biSizeImage, 927360u);
  EXPECT_EQ(type->lSampleSize, 927360u);
  EXPECT_EQ(info->AvgTimePerFrame, 333333);
  // GetFormat hands over an allocated media type that the caller must free. `info` points into its
  // format block, so it is not used after this.
  DeleteMediaType(type);

  // The format count unreadable: the framework box and -12.
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("GetNumberOfCapabilities error", IDOK);
    brxcamx::test::FailStep("GetNumberOfCapabilities");
    EXPECT_EQ(RPL_SetVideoFormat(320, 240), -12);
    brxcamx::test::ClearFaults();
  }

  // Listing formats while a device is selected: the coding-error box, the
  // selected device's formats, and the selection dropped.
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Coding Error:\nSelectDevices Fail!(Call UnselectDevices at first)", IDOK);
    char formats[4096];
    // Listing makes its own selection, which is refused here, and then reads whatever device is
    // selected. It still ends by unselecting, so a caller has to select its device again after
    // listing formats.
    EXPECT_EQ(RPL_EnumVideoResolution(0, formats), 1);
    EXPECT_EQ(brxcamx::test::Capture(), nullptr);
  }
}

TEST_F(BrxcamxTest, FrameDurationTruncatesAndKeepsThePeriodForRatesThatDoNotFit) {
  // 10,000,000 / 30 is 333,333.3 and 10,000,000 / 15 is 666,666.7; both lose their fraction, so
  // the second gives 666666 and not 666667.
  EXPECT_EQ(brxcamx::FrameDuration(30.0, 1), 333333);
  EXPECT_EQ(brxcamx::FrameDuration(15.0, 1), 666666);
  EXPECT_EQ(brxcamx::FrameDuration(0.5, 1), 20000000);
  // 0.46 would need about 21,739,130 units, past the limit. 777 matches no period computed from
  // these rates, so getting it back shows that the previous value was kept.
  for (double rate : {0.46, 0.0, -5.0, std::nan("")}) EXPECT_EQ(brxcamx::FrameDuration(rate, 777), 777) << rate;
}

TEST_F(BrxcamxTest, ASecondInitializeTakesANewWindowAndItsFinalizeReleasesTheFirstCallersDevice) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  ASSERT_NE(RPL_Initialize(parent_, 555), 0);
  char dialogs[100];
  ASSERT_GT(RPL_SelectDevices(0, -1, dialogs), 0);
  RPL_StartPreview(0, 30.0, OnFrame);
  HWND other = CreateWindowEx(0, "STATIC", "check", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(RPL_Initialize(other, 4101), 0);
  EXPECT_NE(GetDlgItem(parent_, 555), nullptr) << "the earlier window stays with its parent";
  ASSERT_NE(brxcamx::test::Capture(), nullptr);
  // Finalize acts on the newest window and also drops the selected device, although that was
  // chosen and started before the second RPL_Initialize. The first window remains until its own
  // parent is destroyed.
  EXPECT_NE(RPL_Finalize(), 0);
  EXPECT_EQ(GetDlgItem(other, 4101), nullptr);
  EXPECT_EQ(brxcamx::test::Capture(), nullptr) << "whoever selected it";
  const std::size_t count = FrameCount();
  for (int t = 0; t < 100; t += 10) clock_.Advance(10);
  EXPECT_EQ(FrameCount(), count);
  DestroyWindow(other);
}

TEST_F(BrxcamxTest, CodecListsAndExistence) {
  RPL_Initialize(parent_, 555);
  plat::test::MessageBoxScript boxes;
  // The uncompressed choice is listed under -1 and real codecs count from 0, so the one synthetic
  // video codec has index 0, which is also what CodecLookup returns for it below.
  boxes.Expect("-1: 1: No Compression\n0: 1: X264\n", IDOK, "Video Codecs");
  boxes.Expect("-1: 1: No Compression\n", IDOK, "Audio Codecs");
  RPL_ShowVideoCodecList();
  RPL_ShowAudioCodecList();
  EXPECT_EQ(RPL_VCodecExistence(), 0);
  EXPECT_EQ(RPL_ACodecExistence(), 0);
  EXPECT_EQ(brxcamx::CodecLookup(0, "x264"), 0) << "names compare without regard to case";
  EXPECT_EQ(boxes.Boxes().size(), 2u);
}

// ------------------------------------------------------------------ dialogs

TEST_F(BrxcamxTest, DialogListsPerDeviceAndCrossbarInputs) {
  const int webcam = AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  const int split = AddSyntheticCamera({.name = "Split", .modes = {{320, 240, "RGB24"}}, .previewPin = false});
  const int old = AddSyntheticCamera({.name = "Old", .modes = {{320, 240, "RGB24"}}, .olderDriverDialogs = true});
  const int card = AddSyntheticCamera({.name = "Card", .modes = {{320, 240, "YUY2"}}, .crossbar = true});
  const int mic = AddSyntheticAudioInput("Mic", [](double) { return 0.0; });
  RPL_Initialize(parent_, 555);
  using namespace brxcamx;
  // One pairing of devices with the dialogs it must offer. Pairs stand in DialogKind order, the
  // order in which the loop below collects them, while the second number is the dialog's place in
  // the caller's list.
  struct Row {
    int video, audio;
    std::vector<std::pair<DialogKind, int>> slots;  // offered kinds and their indexes
  };
  const Row rows[] = {
      {webcam, -1, {{kVideoCaptureFilter, 0}, {kVideoCapturePin, 1}, {kVideoPreviewPin, 2}}},
      {split, -1, {{kVideoCaptureFilter, 0}, {kVideoCapturePin, 1}}},
      {old, -1, {{kDriverFormat, 0}, {kDriverSource, 1}, {kDriverDisplay, 2}}},
      {old, mic, {{kDriverFormat, 0}, {kDriverSource, 1}, {kDriverDisplay, 2}, {kAudioCaptureFilter, 3}}},
      {card, mic,
       {{kVideoCaptureFilter, 1}, {kVideoCapturePin, 2}, {kVideoPreviewPin, 3}, {kCrossbar, 4}, {kTvTuner, 5},
        {kAudioCaptureFilter, 0}, {kAudioCapturePin, 6}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "video " << row.video << " audio " << row.audio);
    char names[100];
    const int written = RPL_SelectDevices(row.video, row.audio, names);
    CCaptureSender* capture = test::Capture();
    ASSERT_NE(capture, nullptr);
    std::vector<std::pair<DialogKind, int>> slots;
    // A slot of -1 means that the dialog is not offered. The slots are compared in full, whether
    // or not all the names fitted into the caller's 100 bytes.
    for (int k = 0; k < kDialogKinds; ++k)
      if (capture->dialogSlots[k] != -1) slots.push_back({DialogKind(k), capture->dialogSlots[k]});
    EXPECT_EQ(slots, row.slots);
    // The names that fit in 100 bytes, whole.
    std::string expected;
    int fitting = 0;
    auto inListOrder = row.slots;
    // The list text follows dialog indexes, not kinds: for the card with a microphone the audio
    // filter has index 0 and precedes the video dialogs.
    std::sort(inListOrder.begin(), inListOrder.end(), [](auto& a, auto& b) { return a.second < b.second; });
    for (const auto& [kind, index] : inListOrder) {
      const std::string entry = std::string(DialogLabel(kind)) + "|";
      // The 1 is the terminator. Filling stops at the first name that does not fit, even if a
      // shorter one follows, so the written names are the first ones of the list. The Korean
      // labels take 3 bytes a letter; the three video labels alone use 69 bytes.
      if (expected.size() + entry.size() + 1 > 100) break;
      expected += entry;
      ++fitting;
    }
    EXPECT_EQ(written, fitting);
    EXPECT_EQ(names, expected);
    RPL_UnselectDevices();
  }

  // The card: three picture inputs, the tuner route chosen; an index past the
  // dialogs routes another (composite) input.
  char names[100];
  RPL_SelectDevices(card, -1, names);
  CCaptureSender* capture = test::Capture();
  ASSERT_NE(capture->crossbar, nullptr);
  EXPECT_EQ(capture->inputCount, 3);
  // Without audio the card offers five dialogs, 0 to 4, so the indexes for its picture inputs
  // begin at 5.
  EXPECT_EQ(capture->firstInputIndex, 5);
  EXPECT_EQ(capture->crossbar->Chosen(), 0);
  EXPECT_EQ(capture->crossbar->InputType(0), PhysConn_Video_Tuner);
  plat::ComPtr<IBaseFilter> bar;
  // The crossbar is fetched from the graph itself, so the routing is read from the filter and not
  // from what the capture object remembers about its choice.
  ASSERT_EQ(capture->graph->FindFilterByName(u"Crossbar", bar.Out()), S_OK);
  plat::ComPtr<IAMCrossbar> crossbar;
  ASSERT_EQ(bar->QueryInterface(IID_IAMCrossbar, crossbar.OutVoid()), S_OK);
  LONG routed = -1;
  crossbar->get_IsRoutedTo(0, &routed);
  EXPECT_EQ(routed, 0);
  // The index passed is 5 + 1 + 1 = 7, and it must end with input 1 routed to output 0. Output 1
  // carries the sound and has to switch along with it.
  RPL_ShowVideoConfigDialog(capture->firstInputIndex + 1 + 1, parent_);
  crossbar->get_IsRoutedTo(0, &routed);
  EXPECT_EQ(routed, 1);
  crossbar->get_IsRoutedTo(1, &routed);
  EXPECT_EQ(routed, 4) << "the related audio input follows";
  EXPECT_EQ(capture->crossbar->Chosen(), 1);
}

TEST_F(BrxcamxTest, DriverFormatDialogWhilePreviewingRestartsWithTheSameRateAndCallback) {
  AddSyntheticCamera({.name = "Old", .modes = {{160, 120, "RGB24"}, {320, 240, "RGB24"}}, .olderDriverDialogs = true});
  RPL_Initialize(parent_, 555);
  char names[100];
  ASSERT_EQ(RPL_SelectDevices(0, -1, names), 3);
  RPL_SetPreviewParent(parent_);
  RPL_SetVideoFormat(160, 120);
  RPL_StartPreview(0, 15.0, OnFrame);
  for (int t = 0; t < 100; t += 10) clock_.Advance(10);
  {
    plat::test::ModalScript script;
    // The answers are prepared before the call because the dialog is modal and would otherwise
    // wait for a user. Choosing the other mode makes the change visible as a new frame width.
    script.Expect("Video Format", [](HWND frame) {
      plat::test::Click(plat::test::FindControlByText(frame, "320 x 240 RGB24"));
      plat::test::Click(plat::test::FindControlByText(frame, "OK"));
    });
    RPL_ShowVideoConfigDialog(0, parent_);
  }
  {
    // Drops the 160 x 120 frames, so that what follows was delivered by the restarted preview. The
    // test itself does not call RPL_StartPreview again.
    std::lock_guard lock(g_lock);
    g_frames.clear();
  }
  const std::uint64_t start = clock_.NowMs();
  Advance(300, start, 666666);
  RPL_StopPreview();
  std::lock_guard lock(g_lock);
  ASSERT_GE(g_frames.size(), 4u);
  EXPECT_EQ(g_frames[0].header.biWidth, 320);
  // 300 ms at 15 frames per second makes 3000000 / 666666 + 1 = 5 frames due. A restart at 30 per
  // second would bring about 10 and break the upper bound.
  EXPECT_LE(g_frames.size(), 6u) << "still 15 frames per second";
}

TEST_F(BrxcamxTest, PreviewPinPagesLeaveNoFramesUntilTheNextStartAndRecordingRefusesDialogs) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  RPL_Initialize(parent_, 555);
  char names[100];
  ASSERT_EQ(RPL_SelectDevices(0, -1, names), 3);
  RPL_SetPreviewParent(parent_);
  RPL_StartPreview(0, 30.0, OnFrame);
  for (int t = 0; t < 100; t += 10) clock_.Advance(10);
  {
    plat::test::ModalScript script;
    script.Expect("Properties", [](HWND frame) { plat::test::Click(plat::test::FindControlByText(frame, "OK")); });
    RPL_ShowVideoConfigDialog(2, parent_);  // the preview pin
  }
  // Unlike the driver's format dialog, the pin's pages do not restart the preview, so the count
  // must stand still until the explicit stop and start below.
  const std::size_t count = FrameCount();
  for (int t = 0; t < 200; t += 10) clock_.Advance(10);
  EXPECT_EQ(FrameCount(), count);
  RPL_StopPreview();
  const std::uint64_t start = clock_.NowMs();
  RPL_StartPreview(0, 30.0, OnFrame);
  Advance(100, start, 333333);
  EXPECT_GT(FrameCount(), count);
  RPL_StopPreview();

  // While recording, a dialog that stops the preview is refused.
  RPL_SetCapFile((folder_ / "refuse.avi").c_str());
  RPL_StartCapture(30.0, OnFrame);
  // Makes sure that a recording is really set up; without it the refusal below would be tested
  // against an idle device.
  ASSERT_TRUE(brxcamx::test::Capture()->captureGraphBuilt);
  plat::test::MessageBoxScript boxes;
  boxes.Expect("캡쳐 진행중에는 이 기능을 호출할 수 없습니다.\n캡쳐를 먼저 중지하십시오.", IDOK);
  RPL_ShowVideoConfigDialog(1, parent_);  // the capture pin
  RPL_StopCapture();
}

// ------------------------------------------------------------------ recording

// The number of idx1 entries of an AVI file (-1 when it is not one).
int AviIndexEntries(const std::filesystem::path& path, std::string* chunkId) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "AVI ") != 0) return -1;
  // Searched from the end, since the index follows the frame data and picture bytes earlier in the
  // file could happen to spell the same four letters.
  const std::size_t at = bytes.rfind("idx1");
  if (at == std::string::npos || at + 8 > bytes.size()) return -1;
  std::uint32_t size = 0;
  // The chunk's size follows its id as a 32-bit little-endian number, copied as it stands on a
  // little-endian machine. Each index entry is 16 bytes, so 240 bytes would mean 15 frames.
  std::memcpy(&size, bytes.data() + at + 4, 4);
  if (at + 8 + 16 <= bytes.size()) *chunkId = bytes.substr(at + 8, 4);
  return int(size / 16);
}

TEST_F(BrxcamxTest, RecordingWritesAnAviFileWhileFramesStillReachTheCallback) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  RPL_Initialize(parent_, 555);
  char names[100];
  ASSERT_GT(RPL_SelectDevices(0, -1, names), 0);
  RPL_SetPreviewParent(parent_);
  const std::string file = (folder_ / "record.avi").string();
  RPL_SetCapFile(file.c_str());
  // With its terminator this path would need 261 characters. It has to be refused whole and the
  // earlier path kept, not cut to fit.
  RPL_SetCapFile(std::string(260, 'a').c_str());
  EXPECT_EQ(std::string(brxcamx::test::Capture()->captureFile), file) << "260 characters are refused";

  plat::test::MessageBoxScript boxes;  // none
  const std::uint64_t start = clock_.NowMs();
  RPL_StartCaptureEx("No Compression", 0, 15.0, OnFrame);
  Advance(1000, start, 666666);
  RPL_StopCapture();
  const std::size_t frames = FrameCount();
  EXPECT_GE(frames, 15u);
  ExpectFrames(320, 240, start, 666666, 99);
  std::string chunk;
  const int entries = AviIndexEntries(file, &chunk);
  // The callback and the file are fed by separate streams, which need not stop on the same frame,
  // so the counts may differ by one either way.
  EXPECT_GE(entries, int(frames) - 1);
  EXPECT_LE(entries, int(frames) + 1);
  EXPECT_EQ(chunk, "00db") << "uncompressed frames";
  EXPECT_EQ(brxcamx::test::Capture()->videoCompressor.Get(), nullptr);

  // A compressor chosen by name stays for a later unknown name.
  RPL_StartCaptureEx("X264", 0, 15.0, OnFrame);
  RPL_StopCapture();
  EXPECT_EQ(brxcamx::test::Capture()->videoCodecIndex, 0);
  // An unknown name is not an error and does not mean no compression: the codec index and the
  // compressor of the previous recording stay in use.
  RPL_StartCaptureEx("Unknown codec", 0, 15.0, OnFrame);
  RPL_StopCapture();
  EXPECT_EQ(brxcamx::test::Capture()->videoCodecIndex, 0);
  EXPECT_NE(brxcamx::test::Capture()->videoCompressor.Get(), nullptr);
}

TEST_F(BrxcamxTest, RecordingFailuresShowTheirBoxes) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  AddSyntheticAudioInput("Mic", [](double) { return 0.0; });
  RPL_Initialize(parent_, 555);
  struct Row {
    const char* name;
    const char* fault;
    bool file;
    int audio;
    const char* text;
  };
  // The first row fails because no path was set. The last needs no armed step, as selecting the
  // microphone is enough to make the sound stream fail. The other two arm the step named in the
  // row.
  const Row rows[] = {
      {"no file", "", false, -1, "Building capturing graph failed!\n(Output file setting failed)"},
      {"preview stream", "RenderRecordingPreview", true, -1, "Building capturing graph failed!\n(Preview stream rendering failed)"},
      {"capture stream", "RenderRecordingCapture", true, -1,
       "Building capturing graph failed!\n(Cannot render video capture stream. The capture device may be already in use.)"},
      {"sound stream", "", true, 0, "Building capturing graph failed!\n(Audio capture stream rendering failed)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    brxcamx::test::ClearFaults();
    char names[100];
    // Selecting again for each row starts from a fresh capture object, and doing it before the
    // step is armed confines the failure to the recording.
    RPL_SelectDevices(0, row.audio, names);
    if (row.file) RPL_SetCapFile((folder_ / "fail.avi").c_str());
    if (*row.fault) brxcamx::test::FailStep(row.fault);
    plat::test::MessageBoxScript boxes;
    // This failure is reported twice, first by the code that renders the stream and then by the
    // code that builds the graph, so the expectations are queued in that order.
    if (std::strcmp(row.fault, "RenderRecordingPreview") == 0)
      boxes.Expect("Sender - Preview stream rendering failed", IDOK);
    boxes.Expect(row.text, IDOK);
    RPL_StartCapture(15.0, OnFrame);
    // A failed build must leave neither mark set, or a later start would be refused as already
    // under way. RPL_StopCapture then has to cope with a recording that did not begin.
    EXPECT_FALSE(brxcamx::test::Capture()->captureGraphBuilt);
    EXPECT_FALSE(brxcamx::test::Capture()->running);
    RPL_StopCapture();
    RPL_UnselectDevices();
  }
  brxcamx::test::ClearFaults();

  // A recording over a built preview graph is refused; without a device the coding error.
  char names[100];
  RPL_SelectDevices(0, -1, names);
  RPL_StartPreview(0, 30.0, OnFrame);
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Capture or preview is on the fly.\nPlease, stop current operation first.", IDOK);
    RPL_StartCapture(30.0, OnFrame);
  }
  RPL_StopPreview();
  RPL_UnselectDevices();
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Cannot create Video capture filter", IDOK);
  boxes.Expect("Coding Error:\nDevice not choosed", IDOK);
  // The failed selection leaves a capture object without a device, and recording on it shows the
  // coding-error box, whereas RPL_StartPreview with nothing selected returns without one.
  RPL_SelectDevices(9, -1, names);
  RPL_StartCapture(30.0, OnFrame);
  RPL_StopCapture();
}

}  // namespace
