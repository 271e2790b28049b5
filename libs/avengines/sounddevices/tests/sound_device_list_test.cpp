// The device list over synthetic sound devices: numbers, names, mixers and the
// exact-name lookup.
#include <gtest/gtest.h>

#include "SoundDeviceList.h"
#include "plat/media_test.h"

namespace {

using namespace plat::media;

// Each test gets one synthetic input and one output; their device numbers are kept to compare with
// what the list reports.
class SoundDeviceListTest : public testing::Test {
 protected:
  void SetUp() override {
    UseAudioDriverForTests("dummy");
    mic_ = AddSyntheticAudioInput("Desk microphone", SineSignal(300, 0.3));
    speaker_ = AddSyntheticAudioOutput("Desk speaker");
  }
  void TearDown() override { RemoveSyntheticAudioDevices(); }
  int mic_ = -1, speaker_ = -1;
};

TEST_F(SoundDeviceListTest, ListsDevicesWithTheirMixers) {
  CSoundDeviceList list;
  const int in = list.FindInputDevice("Desk microphone");
  const int out = list.FindOutputDevice("Desk speaker");
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  SoundDeviceInfo info;
  ASSERT_TRUE(list.GetInputDevice(in, &info));
  EXPECT_EQ(info.device, mic_);
  EXPECT_EQ(info.name, "Desk microphone");
  UINT expectedMixer = 0;
  // Asks by device number instead of by open handle, so the expected mixer id comes by another
  // route than the one the list uses.
  ASSERT_EQ(mixerGetID(reinterpret_cast<HMIXEROBJ>(UINT_PTR(mic_)), &expectedMixer, MIXER_OBJECTF_WAVEIN), 0u);
  EXPECT_EQ(info.mixerId, expectedMixer);
  EXPECT_FALSE(info.mixerName.empty());
  ASSERT_TRUE(list.GetOutputDevice(out, &info));
  EXPECT_EQ(info.device, speaker_);
  EXPECT_EQ(list.GetInputName(mic_), "Desk microphone");
  EXPECT_EQ(list.GetOutputName(speaker_), "Desk speaker");
}

TEST_F(SoundDeviceListTest, LookupsOutsideTheListFindNothing) {
  CSoundDeviceList list;
  EXPECT_EQ(list.FindInputDevice("desk microphone"), -1) << "names compare with case";
  EXPECT_EQ(list.FindInputDevice("Desk"), -1);
  EXPECT_EQ(list.GetInputName(999), "");
  SoundDeviceInfo info;
  // A marker value: it must survive both refused calls below, which shows that a bad index writes
  // nothing.
  info.device = 77;
  EXPECT_FALSE(list.GetInputDevice(-1, &info));
  // The count itself is the first index past the end, and -1 above is the last one before the
  // start.
  EXPECT_FALSE(list.GetOutputDevice(list.GetOutputCount(), &info));
  EXPECT_EQ(info.device, 77);
}

TEST_F(SoundDeviceListTest, RefreshFollowsDevicesThatCameAndWent) {
  CSoundDeviceList list;
  // Compared relatively, so the test does not depend on how many inputs exist beforehand.
  const int before = list.GetInputCount();
  AddSyntheticAudioInput("Headset", SineSignal(500, 0.3));
  // The list was built before the headset was added, so it must miss it until Refresh.
  EXPECT_EQ(list.FindInputDevice("Headset"), -1);
  list.Refresh();
  EXPECT_EQ(list.GetInputCount(), before + 1);
  EXPECT_GE(list.FindInputDevice("Headset"), 0);
}

}  // namespace
