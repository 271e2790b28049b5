// The exports of PLMTAudio on synthetic sound devices: a start the engine
// refuses and one that succeeds, gain control and volumes, recording, the
// slot queries and the log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PLMTAudio.h"
#include "plat/kernel.h"
#include "plat/media_test.h"

namespace {

using namespace plat::media;

// Each test runs a whole Init to Release cycle of the library in a folder named after the process
// id, so test processes running side by side do not share files. The folder goes away after every
// test, so the log test finds just the lines its own calls wrote.
class AudioExportsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("audio_exports_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    UseAudioDriverForTests("dummy");
    mic_ = AddSyntheticAudioInput("Test microphone", SineSignal(300, 0.3));
    speaker_ = AddSyntheticAudioOutput("Test speaker");
    // The own id and the folder given here shape later paths: the log test opens kim-Audio_ plus
    // the date under Log in this folder.
    PLMTGAudio_Init(nullptr);
    PLMTGAudio_SetSelfInfo("kim", folder_.c_str());
  }
  void TearDown() override {
    // Recording ends before the engine, and the engine before the release. The devices and the
    // folder go last, since the library may use them until then. Tests that never started or
    // recorded pass through the same calls.
    PLMTGAudio_StopRecording();
    PLMTGAudio_Stop();
    PLMTGAudio_Release();
    RemoveSyntheticAudioDevices();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  int mic_ = -1, speaker_ = -1;
};

TEST_F(AudioExportsTest, ARefusedStartFailsAndASecondStartSucceeds) {
  EXPECT_EQ(PLMTGAudio_Start(97, 98), 0) << "devices the engine cannot open";
  ASSERT_EQ(PLMTGAudio_Start(mic_, speaker_), 1);
  EXPECT_EQ(PLMTGAudio_UserAdd("lee"), 1);
  // Ids are matched without regard to case, so LEE finds the slot of lee. With 0 as the third
  // argument the result is 0 for a known user and -1 for an unknown one; with 5 an unknown user
  // gives 5.
  EXPECT_EQ(PLMTGAudio_SetProgress("LEE", nullptr, 0), 0);
  EXPECT_EQ(PLMTGAudio_SetProgress("nobody", nullptr, 0), -1);
  EXPECT_EQ(PLMTGAudio_SetProgress("nobody", nullptr, 5), 5);
  EXPECT_EQ(PLMTGAudio_GetLastRcvTime("lee"), 0u);
  // Both start at 7 so that a 0 written into the received count would show.
  std::uint32_t received = 7;
  int lost = 7;
  EXPECT_EQ(PLMTGAudio_GetPktLosePercent("lee", &received, &lost), 0);
  EXPECT_EQ(received, 7u) << "untouched before the first packet";
  EXPECT_EQ(PLMTGAudio_GetPktLosePercent("nobody", &received, &lost), -1);
  int tick = 0;
  EXPECT_EQ(PLMTGAudio_GetGRmtInfo("lee", nullptr), 0);
  EXPECT_EQ(PLMTGAudio_GetGRmtInfo("lee", &tick), 1);
  EXPECT_EQ(PLMTGAudio_GetGLocInfo(nullptr), 0);
  PLMTGAudio_Stop();
  EXPECT_EQ(PLMTGAudio_SetProgress("lee", nullptr, 0), -1) << "Stop frees every slot";
}

TEST_F(AudioExportsTest, GainControlAndVolumes) {
  ASSERT_EQ(PLMTGAudio_Start(mic_, speaker_), 1);
  PLMTGAudio_SetMicVolumn(40);
  EXPECT_EQ(PLMTGAudio_SetAGCStatus(2), 1);
  EXPECT_EQ(PLMTGAudio_GetMicVolumn(), 40) << "2 leaves the volume alone";
  EXPECT_EQ(PLMTGAudio_SetAGCStatus(1), 1);
  // Status 1 raises the microphone volume from 40 to 255. Status 0 does not bring the 40 back,
  // which is why the info read below still has 255.
  EXPECT_EQ(PLMTGAudio_GetMicVolumn(), 255);
  EXPECT_EQ(PLMTGAudio_SetAGCStatus(0), 1);
  PLMTGAudio_SetSpkVolumn(100);
  VoiceLocalInfo info{};
  ASSERT_EQ(PLMTGAudio_GetGLocInfo(&info), 1);
  EXPECT_EQ(info.micVolume, 255u);
  EXPECT_EQ(info.spkVolume, 100u);
}

TEST_F(AudioExportsTest, RecordingWritesAWavFileAndARefusedStartRecordsNothing) {
  ASSERT_EQ(PLMTGAudio_Start(mic_, speaker_), 1);
  const std::string file = (folder_ / "meeting.wav").string();
  ASSERT_EQ(PLMTGAudio_StartRecording(file.c_str()), 1);
  EXPECT_EQ(PLMTGAudio_StartRecording((folder_ / "other.wav").c_str()), 0) << "already recording";
  // The sound goes to the .tmp name while recording runs; the requested name exists only after the
  // stop.
  EXPECT_TRUE(std::filesystem::exists(file + ".tmp"));
  PLMTGAudio_StopRecording();
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "other.wav"));
  EXPECT_EQ(PLMTGAudio_StartRecording((folder_ / "missing" / "x.wav").c_str()), 0) << "the engine refuses";
  PLMTGAudio_StopRecording();  // nothing to stop
}

TEST_F(AudioExportsTest, FlagSettersWriteTheirLogLines) {
  PLMTGAudio_MicMute(1);
  PLMTGAudio_SpkMute(0);
  PLMTGAudio_SetDataSend(1);
  PLMTGAudio_AlwaySend(0);
  PLMTGAudio_IgnoreMicSpkMute(1);
  EXPECT_EQ(PLMTGAudio_IsMicMute(), 1);
  EXPECT_EQ(PLMTGAudio_IsDataSend(), 1);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char name[64];
  std::snprintf(name, sizeof name, "kim-Audio_%04d%02d%02d.log", now.wYear, now.wMonth, now.wDay);
  std::ifstream in(folder_ / "Log" / name);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) {
    // The text begins after a prefix of 23 characters. The assertion ends the test on a shorter
    // line, where substr could throw.
    ASSERT_GT(line.size(), 23u);
    EXPECT_EQ(line[0], '[');
    EXPECT_EQ(line.substr(11, 2), ", ");
    texts.push_back(line.substr(23));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"[PLMTAudio] MIC Mute 상태 : 1", "[PLMTAudio] SPK Mute 상태 : 0",
                                             "[PLMTAudio] SDS 상태 : 1", "[PLMTAudio] ASD 상태 : 0",
                                             "[PLMTAudio] IgnoreMicSpkMute 상태 : 1"}));
  // Both flags are put back to 0 here because TearDown does not reset them itself.
  PLMTGAudio_MicMute(0);
  PLMTGAudio_IgnoreMicSpkMute(0);
}

}  // namespace
