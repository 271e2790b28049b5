// The voice and video engine adapters over the recording export table, with
// synthetic sound devices where the device list matters.
#include <gtest/gtest.h>

#include "MediaAdapters.h"
#include "MediaTestSupport.h"
#include "SessionTestSupport.h"
#include "SoundDeviceList.h"
#include "plat/files.h"
#include "plat/media_test.h"

namespace {

using media_test::Called;
using media_test::g_rec;

// The seats the voice-off rule counts.
class SeatContext : public ServerOptionsContext {
 public:
  bool HasController() const override { return true; }
  int GetFreeSeatCount() const override { return seats; }
  int seats = 0;
};

// The member order matters: scope_ is built first, so the recording table is installed before
// voice_ exists, and it is destroyed last, after voice_ and seats_ are gone.
class VoiceAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the test's synthetic devices exist.
    plat::media::UseAudioDriverForTests("none");
    // The options are handed the address of a fixture member, so TearDown sets the context to null
    // before seats_ is destroyed.
    TheServerOptions().SetContext(&seats_);
  }
  void TearDown() override {
    TheServerOptions().SetContext(nullptr);
    plat::media::RemoveSyntheticAudioDevices();
  }
  int AddMicrophone(const char* name) { return plat::media::AddSyntheticAudioInput(name, plat::media::SineSignal(440, 0.3)); }
  media_test::AdapterScope scope_;
  SeatContext seats_;
  VoiceEngineAdapter voice_;
};

// Start and AddUser answer 1 in both cases, so the recorded calls alone tell whether the engine
// was used. The rule holds when E[18] is set and the seats are not below D[33]: with D[33] = 3, 2
// seats leave voice on, 3 and 4 switch it off, and with D[33] = 0 even 0 seats are enough.
TEST_F(VoiceAdapterTest, VoiceOffRuleAnswersSuccessWithoutTheEngine) {
  AddMicrophone("Mic");
  plat::media::AddSyntheticAudioOutput("Speaker");
  struct Row {
    const char* name;
    int e18, d33, seats;
    bool off;
  } rows[] = {
      {"E18 clear", 0, 0, 9, false},
      {"E18 set, no seat limit", 1, 0, 0, true},
      {"E18 set, seats one short of D33", 1, 3, 2, false},
      {"E18 set, seats at D33", 1, 3, 3, true},
      {"E18 set, seats above D33", 1, 3, 4, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TheServerOptions().E[18] = row.e18;
    TheServerOptions().D[33] = row.d33;
    seats_.seats = row.seats;
    // Lines pile up over the rows; without this, the "audio start" of the first row would still be
    // found in the rows where voice is off.
    g_rec.calls.clear();
    EXPECT_EQ(voice_.Start(), 1);
    EXPECT_EQ(voice_.AddUser("ann"), 1);
    EXPECT_EQ(Called("audio start"), !row.off);
    EXPECT_EQ(Called("voice add ann"), !row.off);
  }
}

TEST_F(VoiceAdapterTest, StartNeedsBothDeviceKindsAndLogsTheChoice) {
  TheSettings().AudioDeviceIDIn = -1;
  TheSettings().AudioDeviceIDOut = -1;
  EXPECT_EQ(voice_.Start(), 0) << "no input device";
  plat::media::AddSyntheticAudioOutput("Speaker");
  EXPECT_EQ(voice_.Start(), 0) << "still no input device";
  EXPECT_FALSE(Called("audio start"));
  AddMicrophone("Mic");
  TheSettings().AudioAGCFunc = 1;
  EXPECT_EQ(voice_.Start(), 1);
  // Nothing has cleared the list since the test began, so the exact comparison also shows that the
  // two refused starts reached no recorded function, and that the agc call follows the start.
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"audio start -1 -1", "agc 1"}));
  // PLMTGAudio_Start answers with this field; at 0 the adapter has to give up before the agc call.
  g_rec.startResult = 0;
  g_rec.calls.clear();
  EXPECT_EQ(voice_.Start(), 0) << "the engine did not start";
  EXPECT_FALSE(Called("agc"));
}

TEST_F(VoiceAdapterTest, AVanishedSavedDeviceBecomesTheDefaultAndIsStored) {
  const int mic = AddMicrophone("Mic");
  const int speaker = plat::media::AddSyntheticAudioOutput("Speaker");
  const std::filesystem::path ini = plat::ResolvePath(TheSettings().GetIniPath());
  std::filesystem::create_directories(ini.parent_path());
  // An id meant to match no device, while the output id below stays valid: the first is replaced
  // by -1 and the second is kept.
  TheSettings().AudioDeviceIDIn = mic + 40;
  TheSettings().AudioDeviceIDOut = speaker;
  ASSERT_EQ(voice_.Start(), 1);
  EXPECT_EQ(TheSettings().AudioDeviceIDIn, -1);
  EXPECT_EQ(TheSettings().AudioDeviceIDOut, speaker);
  EXPECT_EQ(g_rec.calls.front(), "audio start -1 " + std::to_string(speaker));
  // Stored: the settings file read back holds the correction.
  TheSettings().AudioDeviceIDIn = 5;
  // Loading must replace the 5 set just above. Had the field been left at -1, the check would pass
  // even if nothing was stored.
  TheSettings().LoadIni();
  EXPECT_EQ(TheSettings().AudioDeviceIDIn, -1);
}

TEST_F(VoiceAdapterTest, Site114MixesOnlyFlaggedParticipants) {
  session_test::SettingsScope settings("me", 114);
  session_test::FakeController controller;
  controller.lecturers = {"ann"};  // this edition lists lecturers only
  const std::string record =
      session_test::Record({"ann", "N", "ann", "N", "Y", "N", "N", "N", "", "", "Student", "", "0", "", "", "0", "t"});
  ASSERT_TRUE(controller.Participants().AddRecord(record.data(), int(record.size())));
  EXPECT_EQ(voice_.AddUser("ann"), 1);
  // bob is neither in lecturers nor in the participant list, so the adapter answers 0 itself: the
  // comparison below finds no second "voice add" line.
  EXPECT_EQ(voice_.AddUser("bob"), 0);
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"voice add ann"}));
  TheSettings().SetSiteCode(52);
  EXPECT_EQ(voice_.AddUser("bob"), 1) << "other editions mix everyone";
}

TEST_F(VoiceAdapterTest, DeviceTextNamesTheSavedDevices) {
  const int mic = AddMicrophone("Desk mic");
  AddMicrophone("Headset mic");
  const int speaker = plat::media::AddSyntheticAudioOutput("Desk speaker");
  CSoundDeviceList list;
  SoundDeviceInfo firstIn, firstOut;
  // The expected names for -1 are read from the list, so the test does not depend on the order in
  // which the devices are listed.
  ASSERT_TRUE(list.GetInputDevice(0, &firstIn));
  ASSERT_TRUE(list.GetOutputDevice(0, &firstOut));
  TheSettings().AudioDeviceIDIn = -1;
  TheSettings().AudioDeviceIDOut = -1;
  EXPECT_EQ(voice_.GetDeviceText(), "-1|" + firstIn.name + "|-1|" + firstOut.name + "|");
  TheSettings().AudioDeviceIDIn = mic;
  TheSettings().AudioDeviceIDOut = speaker;
  EXPECT_EQ(voice_.GetDeviceText(),
            std::to_string(mic) + "|Desk mic|" + std::to_string(speaker) + "|Desk speaker|");
  // For an unlisted input the id goes too, not just the name, so the text starts with the output's
  // id.
  TheSettings().AudioDeviceIDIn = mic + 50;
  EXPECT_EQ(voice_.GetDeviceText(), std::to_string(speaker) + "|Desk speaker|") << "an unlisted device: empty part";
}

TEST_F(VoiceAdapterTest, FixedAnswersAndTheLastSentTick) {
  EXPECT_EQ(VoiceEngine::kLowestVolume, 0);
  EXPECT_EQ(VoiceEngine::kHighestVolume, 255);
  EXPECT_EQ(VoiceEngine::kDefaultVolume, 255);
  EXPECT_EQ(VoiceEngine::Configure(1, 2, 3, 4, 5), 1);
  EXPECT_EQ(VoiceEngine::QueryStatus(), 0);
  // 777 is the tick that the recording table's PLMTGAudio_GetGLocInfo writes; that function adds
  // no line to calls.
  EXPECT_EQ(voice_.GetLastSendTime(), 777u);
  EXPECT_EQ(voice_.Stop(), 1);
  voice_.Release();
  // One stop comes from Stop and one from Release, which stops the engine before it releases it.
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"audio stop", "audio stop", "audio release"}));
}

class VideoAdapterTest : public ::testing::Test {
 protected:
  media_test::AdapterScope scope_;
  VideoEngineAdapter video_;
};

// The setting and the library's mode are numbered differently: 0 becomes 1, 1 becomes 2 and 2
// becomes 0. The values 3 and -1 must be refused with 0 before the library is called.
TEST_F(VideoAdapterTest, CaptureSettingPicksTheLibraryMode) {
  struct Row {
    int setting, result;
    const char* call;
  } rows[] = {{0, 1, "video init 1"}, {1, 1, "video init 2"}, {2, 1, "video init 0"}, {3, 0, nullptr}, {-1, 0, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    g_rec.calls.clear();
    TheSettings().videocapture = row.setting;
    EXPECT_EQ(video_.Init(nullptr), row.result);
    if (row.call)
      EXPECT_EQ(g_rec.calls, std::vector<std::string>{row.call});
    else
      EXPECT_TRUE(g_rec.calls.empty());
  }
}

TEST_F(VideoAdapterTest, CameraOffOptionStartsNoCapture) {
  session_test::FakeController controller;
  controller.roomKey = 31;
  EXPECT_EQ(video_.StartCapture(1, 320, 240, 10, 80), 1);
  // Rate and quality are set before the capture starts; 31 is the controller's roomKey and 1 the
  // device.
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"fps 10", "quality 80", "capture 31 1 320x240"}));
  g_rec.calls.clear();
  TheServerOptions().A[21] = 1;
  EXPECT_EQ(video_.StartCapture(1, 320, 240, 10, 80), 1);
  EXPECT_TRUE(g_rec.calls.empty());
}

TEST_F(VideoAdapterTest, StartPassesTheOptionsAndTheLogFolder) {
  // The options get the different values 1 to 5, so a swapped index would show up in the recorded
  // lines.
  TheServerOptions().D[18] = 1;
  TheServerOptions().D[0] = 2;
  TheServerOptions().D[1] = 3;
  TheServerOptions().D[7] = 4;
  TheServerOptions().D[15] = 5;
  TheSettings().id = "me";
  TheSettings().alias = "Me";
  EXPECT_EQ(video_.Start(), 1);
  ASSERT_EQ(g_rec.calls.size(), 5u);
  EXPECT_EQ(g_rec.calls[0], "remote thread 1");
  EXPECT_EQ(g_rec.calls[1], "play option 2 3");
  const std::string log = plat::GetKnownFolder(CSIDL_PERSONAL) + "\\" + TheSettings().GetAppFolderName() + "\\Log";
  EXPECT_EQ(g_rec.calls[2], "self me Me " + log + " 4");
  EXPECT_EQ(g_rec.calls[3], "sleep 5");
  EXPECT_EQ(g_rec.calls[4], "video start");
}

TEST_F(VideoAdapterTest, ExemptUserSeesFourSizesUpTo640x480) {
  // The library offers a size outside the four fixed ones. Its format functions add no line to
  // calls, so an answer of 1280 x 720 is what would give their use away.
  g_rec.formats = {{1280, 720}};
  video_.SetCameraCheckExempt(1);
  EXPECT_EQ(video_.GetSupportedFormatCount(0), 4);
  const std::pair<int, int> expected[] = {{160, 120}, {176, 144}, {320, 240}, {640, 480}};
  for (int i = 0; i < 4; ++i) {
    int w = 0, h = 0;
    EXPECT_EQ(video_.GetSupportedFormat(0, i, &w, &h), 1);
    EXPECT_EQ(std::make_pair(w, h), expected[i]);
  }
  int w = -1, h = -1;
  EXPECT_EQ(video_.GetSupportedFormat(0, 4, &w, &h), 0);
  EXPECT_EQ(video_.IsSupportedSize(0, 1920, 1080), 1);
  EXPECT_EQ(video_.GetLargestSize(0, &w, &h), 1);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 480));
  video_.GetSupportedSize();
  EXPECT_TRUE(g_rec.calls.empty()) << "the library is never asked";

  video_.SetCameraCheckExempt(0);
  EXPECT_EQ(video_.GetLargestSize(0, &w, &h), 1);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1280, 720));
  EXPECT_EQ(video_.IsSupportedSize(2, 1920, 1080), 0);
  EXPECT_EQ(g_rec.calls.back(), "is supported 2 1920x1080");
  g_rec.formats.clear();
  EXPECT_EQ(video_.GetLargestSize(0, &w, &h), 0);
}

TEST_F(VideoAdapterTest, LargestSizeTakesTheFirstOfEqualAreas) {
  // The areas are 25,344, 76,800, 76,800 and 19,200: a later size replaces the best one only if it
  // is strictly larger.
  g_rec.formats = {{176, 144}, {480, 160}, {320, 240}, {160, 120}};
  int w = 0, h = 0;
  ASSERT_EQ(video_.GetLargestSize(0, &w, &h), 1);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(480, 160)) << "480 x 160 and 320 x 240 cover the same area";
}

TEST_F(VideoAdapterTest, ResolutionTextKeepsPlainSizesUnlessA22) {
  TheSettings().camwidth = 320;
  TheSettings().camheight = 240;
  g_rec.formats = {{1280, 720}, {640, 480}, {160, 120}};
  // The count comes first, then camwidth and camheight, then each size as two four-digit numbers,
  // from small to large although the library lists them the other way round. 1280 x 720 is left
  // out until A[22] is set.
  EXPECT_EQ(video_.GetResolutionText(), "2|320|240|01600120|06400480|");
  TheServerOptions().A[22] = 1;
  EXPECT_EQ(video_.GetResolutionText(), "3|320|240|01600120|06400480|12800720|");
}

TEST_F(VideoAdapterTest, DeviceTextAndDriverLookup) {
  g_rec.driverCount = 2;
  g_rec.driverNames = {"Desk cam", "USB Camera"};
  TheSettings().camindex = 1;
  EXPECT_EQ(video_.GetDeviceText(), "1|2|Desk cam|USB Camera|");
  EXPECT_EQ(video_.FindDriver("usb camera"), 1);
  EXPECT_EQ(video_.FindDriver("none"), -1);
  EXPECT_EQ(video_.GetDriverName(5), "");
}

TEST_F(VideoAdapterTest, RemoteViewNeedsTheRemoteFirst) {
  TileViewRecord view;
  view.userId = "ann";
  view.rect = {1, 2, 3, 4};
  view.connectionKind = 1;
  view.connectionValue = 12;
  EXPECT_EQ(video_.AddView(view), 0);
  // The remote is registered with its connection before its view is added. The empty alias leaves
  // two spaces after ann.
  EXPECT_EQ(g_rec.calls, (std::vector<std::string>{"add remote ann  kind 1 value 12", "add remote view ann 1,2,3,4 0"}));
  g_rec.calls.clear();
  video_.RemoveRemote(1, "ann");
  video_.RemoveRemote(0, "ann");
  EXPECT_EQ(g_rec.calls, std::vector<std::string>{"remove remote ann"});
}

}  // namespace
