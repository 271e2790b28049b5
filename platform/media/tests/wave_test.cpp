// Wave input and output and the mixers, on synthetic devices paced by a
// manual clock (SDL runs its "dummy" driver, so no real device is touched).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "eventually.h"
#include "plat/clock.h"
#include "plat/media_test.h"
#include "plat/mmsystem.h"
#include "plat/win.h"

namespace {

using namespace plat::media;

// Runs the wave and mixer calls end to end on made-up devices. A typical test adds a device, opens
// it with a function callback, queues buffers, moves the manual clock, then compares the notices
// and samples with what went in. Device work is paced by that clock but may finish a little after
// it moves, so tests wait with Eventually for buffer notices. Samples mostly count upward, which
// makes a gap, a repeat or a swapped buffer show as a wrong number. The fixture installs the clock
// and removes the devices afterwards, so tests do not see each other's.
constexpr int kRate = 8000;

// Sample n of the ramp input is n (mod 30,000): what arrives shows its order.
double Ramp(double t) { return double(std::lround(t * kRate) % 30000) / 32767.0; }

// Two bytes a sample frame, so the default rate gives 16,000 bytes a second: 160 bytes are 80
// samples or 10 ms. The buffer sizes and clock steps in the tests are worked out from this.
WAVEFORMATEX Pcm16Mono(int rate = kRate) {
  return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, DWORD(rate), DWORD(rate * 2), 2, 16, 0};
}

// Notices received by a function callback, in order.
struct Notices {
  // Guards the list, since notices may be added on another thread while a test polls Of.
  std::mutex mutex;
  std::vector<std::pair<UINT, WAVEHDR*>> list;
  // Static, so that its address can be passed as the callback; the Notices object travels as the
  // instance value and must outlive the open device. The first parameter is stored as a header
  // pointer whatever the message is, so it may be followed for buffer notices but merely counted
  // for open and close.
  static void CALLBACK_(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    auto* self = reinterpret_cast<Notices*>(instance);
    std::lock_guard lock(self->mutex);
    self->list.push_back({msg, reinterpret_cast<WAVEHDR*>(param1)});
  }
  // Returns a copy made under the lock, so the caller can walk it while more notices arrive. The
  // headers pointed to are still the live ones.
  std::vector<WAVEHDR*> Of(UINT msg) {
    std::lock_guard lock(mutex);
    std::vector<WAVEHDR*> r;
    for (auto& [m, h] : list)
      if (m == msg) r.push_back(h);
    return r;
  }
};

class WaveTest : public testing::Test {
 protected:
  void SetUp() override {
    // Chosen before a test can open a device, so no open reaches real hardware.
    UseAudioDriverForTests("dummy");
    plat::SetClock(&clock_);
  }
  void TearDown() override {
    // The installed clock is a member of this fixture, so it must be uninstalled before the
    // fixture goes away, or a dangling pointer would stay behind.
    plat::SetClock(nullptr);
    RemoveSyntheticAudioDevices();
  }
  // Moves the clock in 10 ms steps, each once the pumps have seen the last.
  void Advance(int ms) {
    // Small steps let the device side work period by period instead of meeting one big jump. The
    // time is rounded up to whole steps: 25 would move the clock by 30 ms.
    for (int t = 0; t < ms; t += 10) clock_.Advance(10);
  }
  // Shared by the devices of one test; each test gets a new fixture and so a new clock.
  plat::ManualClock clock_;
};

// Keeps sample memory and headers together. The headers hold raw pointers into data, so neither
// vector may be resized while a device has the buffers, and a copy's headers would still point
// into the original. The object must live until the device has handed the buffers back.
struct Buffers {
  std::vector<std::vector<char>> data;
  std::vector<WAVEHDR> headers;
  Buffers(int count, DWORD bytes) : data(count, std::vector<char>(bytes)), headers(count) {
    // Flags start at 0, meaning neither prepared nor queued, and the user field carries the
    // buffer's index.
    for (int i = 0; i < count; ++i) headers[i] = WAVEHDR{data[i].data(), bytes, 0, DWORD_PTR(i), 0, 0, nullptr, 0};
  }
  // Goes by the recorded byte count and not the capacity: a partly filled buffer gives just its
  // filled part, an untouched one an empty vector. Copying the bytes avoids reading a char array
  // through a sample pointer.
  std::vector<std::int16_t> Samples(int i) const {
    std::vector<std::int16_t> s(headers[i].dwBytesRecorded / 2);
    std::memcpy(s.data(), data[i].data(), s.size() * 2);
    return s;
  }
};

// Follows four buffers through recording: two filled, one cut short by the stop and one never
// reached.
TEST_F(WaveTest, RecordedInputArrivesInOrderWithByteCounts) {
  const int device = AddSyntheticAudioInput("Ramp microphone", Ramp);
  Notices notices;
  HWAVEIN in = nullptr;
  const WAVEFORMATEX format = Pcm16Mono();
  ASSERT_EQ(waveInOpen(&in, device, &format, DWORD_PTR(&Notices::CALLBACK_), DWORD_PTR(&notices), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  // Checked without waiting, so the open notice has to arrive before waveInOpen returns.
  EXPECT_EQ(notices.Of(WIM_OPEN).size(), 1u);
  Buffers buffers(4, 640);  // 40 ms each
  for (auto& h : buffers.headers) {
    ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof(h)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &h, sizeof(h)), MMSYSERR_NOERROR);
  }
  // The first recorded sample is later expected to be 0, so time that passes before the start must
  // not use up any of the ramp.
  Advance(50);  // not started: nothing is recorded
  EXPECT_TRUE(notices.Of(WIM_DATA).empty());

  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  // 80 ms are 1,280 bytes, exactly two buffers of 640.
  Advance(80);
  ASSERT_TRUE(Eventually([&] { return notices.Of(WIM_DATA).size() == 2; }));
  // 10 ms more put about 160 bytes into the third buffer, enough to be neither empty nor full when
  // the stop comes.
  Advance(10);
  ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);  // hands back the partly filled third buffer
  ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);  // and the empty fourth
  // Read without waiting: stop and reset must have delivered their notices by the time they
  // return. A missing one shows in the count check, which also protects the indexing below.
  const auto done = notices.Of(WIM_DATA);
  ASSERT_EQ(done.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(done[i], &buffers.headers[i]) << "buffers return in the order they were added";
    EXPECT_TRUE(done[i]->dwFlags & WHDR_DONE);
    EXPECT_FALSE(done[i]->dwFlags & WHDR_INQUEUE);
  }
  EXPECT_EQ(buffers.headers[0].dwBytesRecorded, 640u);
  EXPECT_EQ(buffers.headers[1].dwBytesRecorded, 640u);
  EXPECT_GT(buffers.headers[2].dwBytesRecorded, 0u);
  EXPECT_LT(buffers.headers[2].dwBytesRecorded, 640u);
  EXPECT_EQ(buffers.headers[3].dwBytesRecorded, 0u);
  // The samples are the input's, without gaps or repeats, across buffers.
  std::int16_t expected = 0;
  // One counter runs on over the buffer borders. Two full buffers hold samples 0 to 639, so the
  // third has to begin at 640; the total stays far below 30,000, where the ramp would wrap.
  for (int i = 0; i < 3; ++i)
    for (std::int16_t s : buffers.Samples(i)) EXPECT_EQ(s, expected++);

  // Headers are unprepared while the handle is still open, because the call needs it.
  for (auto& h : buffers.headers) EXPECT_EQ(waveInUnprepareHeader(in, &h, sizeof(h)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(notices.Of(WIM_CLOSE).size(), 1u);
}

TEST_F(WaveTest, WrittenBuffersPlayInOrderAndReturnOneByOne) {
  const int device = AddSyntheticAudioOutput("Test speaker");
  Notices notices;
  HWAVEOUT out = nullptr;
  const WAVEFORMATEX format = Pcm16Mono();
  ASSERT_EQ(waveOutOpen(&out, device, &format, DWORD_PTR(&Notices::CALLBACK_), DWORD_PTR(&notices), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  Buffers buffers(3, 320);  // 20 ms each
  // The counter is not reset between buffers: the first holds 0 to 159, the second 160 to 319, the
  // third 320 to 479.
  std::int16_t next = 0;
  for (int i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 160; ++k) reinterpret_cast<std::int16_t*>(buffers.data[i].data())[k] = next++;
  // Pausing before the first write lets the whole queue build up, so playing starts from a known
  // state.
  ASSERT_EQ(waveOutPause(out), MMSYSERR_NOERROR);
  for (auto& h : buffers.headers) {
    ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof(h)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &h, sizeof(h)), MMSYSERR_NOERROR);
  }
  Advance(30);  // paused: nothing plays
  EXPECT_TRUE(TakeSyntheticAudioOutput(device).empty());
  ASSERT_EQ(waveOutRestart(out), MMSYSERR_NOERROR);
  // Three buffers of 20 ms need exactly these 60 ms.
  Advance(60);
  ASSERT_TRUE(Eventually([&] { return notices.Of(WOM_DONE).size() == 3; }));
  const auto done = notices.Of(WOM_DONE);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(done[i], &buffers.headers[i]);

  const auto played = TakeSyntheticAudioOutput(device);
  std::int16_t expected = 0;
  // The comparison is strict, so the first block too must carry a time above 0.
  std::uint64_t lastTime = 0;
  for (const PlayedAudio& block : played) {
    EXPECT_EQ(block.rate, kRate);
    EXPECT_GT(block.timeMs, lastTime) << "time stamps rise";
    lastTime = block.timeMs;
    for (std::int16_t s : block.samples) EXPECT_EQ(s, expected++);
  }
  // The loop above would also pass with no blocks or a lost tail; 3 buffers of 160 samples prove
  // that everything was played.
  EXPECT_EQ(expected, 480);
  for (auto& h : buffers.headers) waveOutUnprepareHeader(out, &h, sizeof(h));
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// The clock is never moved here, so the two 200 ms buffers stay queued until the reset and the
// refusals do not depend on timing.
TEST_F(WaveTest, ResetHandsBackEveryBufferAndCloseRefusesWhileBuffersAreQueued) {
  const int device = AddSyntheticAudioOutput("Test speaker");
  HWAVEOUT out = nullptr;
  const WAVEFORMATEX format = Pcm16Mono();
  ASSERT_EQ(waveOutOpen(&out, device, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  Buffers buffers(2, 3200);
  // This buffer has not been prepared yet, so the write must fail and leave it unqueued.
  EXPECT_EQ(waveOutWrite(out, &buffers.headers[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  for (auto& h : buffers.headers) {
    waveOutPrepareHeader(out, &h, sizeof(h));
    waveOutWrite(out, &h, sizeof(h));
  }
  // While a header is queued the device still uses it: writing it twice, unpreparing it or closing
  // the device under it must each be refused.
  EXPECT_EQ(waveOutWrite(out, &buffers.headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(out, &buffers.headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  // Masking both flags and comparing with one checks two things at once: done is set and in-queue
  // is cleared. There is no wait, so the reset must finish this before it returns.
  for (auto& h : buffers.headers) EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), DWORD(WHDR_DONE));
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  // A closed handle must be recognised as invalid, not closed twice.
  EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveTest, OpenRefusesBadDevicesAndFormatsWithTexts) {
  const int device = AddSyntheticAudioInput("Mic", Ramp);
  HWAVEIN in = nullptr;
  struct Row {
    const char* name;
    UINT device;
    WAVEFORMATEX format;
    MMRESULT expected;
  };
  // Each row spoils one point of an otherwise plausible request. In the block size row, two
  // channels of 16 bits need 4 bytes a frame, but the format says 2. The first row uses the id
  // after the newest device, which must not exist.
  const Row rows[] = {
      {"no such device", UINT(device + 1), Pcm16Mono(), MMSYSERR_BADDEVICEID},
      {"not PCM", UINT(device), {3, 1, 8000, 32000, 4, 32, 0}, WAVERR_BADFORMAT},
      {"24 bits", UINT(device), {WAVE_FORMAT_PCM, 1, 8000, 24000, 3, 24, 0}, WAVERR_BADFORMAT},
      {"block size wrong", UINT(device), {WAVE_FORMAT_PCM, 2, 8000, 16000, 2, 16, 0}, WAVERR_BADFORMAT},
      {"rate 0", UINT(device), {WAVE_FORMAT_PCM, 1, 0, 0, 2, 16, 0}, WAVERR_BADFORMAT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(waveInOpen(&in, row.device, &row.format, 0, 0, CALLBACK_NULL), row.expected);
    // The text is fetched by the expected code, so a wrong open result does not hide a missing
    // text. The length check rejects empty or token messages without fixing their wording.
    char text[MAXERRORLENGTH] = {};
    EXPECT_EQ(waveInGetErrorText(row.expected, text, sizeof(text)), MMSYSERR_NOERROR);
    EXPECT_GT(std::strlen(text), 10u);
  }
  const WAVEFORMATEX ok = Pcm16Mono();
  // A query just asks whether the format would be accepted. Nothing is opened, so the handle
  // pointer may be null and there is nothing to close.
  EXPECT_EQ(waveInOpen(nullptr, device, &ok, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  // Too small for the message on purpose: 7 characters and the terminator must fit, and the cut
  // still counts as success.
  char tiny[8];
  EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, tiny, sizeof(tiny)), MMSYSERR_NOERROR);
  EXPECT_EQ(std::strlen(tiny), 7u);
  // An unknown code is an error of its own, not an empty text.
  EXPECT_EQ(waveOutGetErrorText(999, tiny, sizeof(tiny)), MMSYSERR_BADERRNUM);
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string r;
  for (int i = 0; i < times; ++i) r += text;
  return r;
}

TEST_F(WaveTest, DeviceNamesAreCutToTheirFieldOnACharacterBoundary) {
  struct Row {
    std::string name;
    std::string expected;
  };
  // The name field takes 31 bytes and a terminator. With 30 bytes used, a 3-byte character would
  // need 33, so it must be dropped whole; cutting it after one byte would leave broken text. In
  // the last row three words fill 30 bytes, and the next character again does not fit.
  const Row rows[] = {
      {"Short", "Short"},
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(40, 'b'), std::string(31, 'b')},
      // 30 ASCII bytes then a 3-byte character: it does not fit whole.
      {std::string(30, 'c') + "\xEB\xA7\x88\xEC\x9D\xB4", std::string(30, 'c')},
      // Four 10-byte words of 3-byte characters: three fit.
      {Repeat("\xEB\xA7\x88\xEC\x9D\xB4\xED\x81\xAC ", 4), Repeat("\xEB\xA7\x88\xEC\x9D\xB4\xED\x81\xAC ", 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The same name goes to an input and an output, since each has its own capability structure to
    // fill.
    const int in = AddSyntheticAudioInput(row.name, Ramp);
    const int out = AddSyntheticAudioOutput(row.name);
    WAVEINCAPS inCaps{};
    WAVEOUTCAPS outCaps{};
    MIXERCAPS mixerCaps{};
    ASSERT_EQ(waveInGetDevCaps(in, &inCaps, sizeof(inCaps)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutGetDevCaps(out, &outCaps, sizeof(outCaps)), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(inCaps.szPname), row.expected);
    EXPECT_EQ(std::string(outCaps.szPname), row.expected);
    EXPECT_NE(inCaps.dwFormats, 0u);
    UINT mixer = 0;
    // The object argument carries a plain device id here, not a pointer or handle; the flag tells
    // the mixer call how to read it.
    ASSERT_EQ(mixerGetID(reinterpret_cast<HMIXEROBJ>(UINT_PTR(in)), &mixer, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    ASSERT_EQ(mixerGetDevCaps(mixer, &mixerCaps, sizeof(mixerCaps)), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(mixerCaps.szPname), row.expected);
    // Removed inside the loop, so each name starts without the previous row's devices.
    RemoveSyntheticAudioDevices();
  }
}

// ------------------------------------------------------------------ mixers

HWND MessageWindow() {
  // The initialiser of a static local runs once, so the class is registered on the first call and
  // reused by later windows.
  static const char* kClass = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MixerTestWindow";
    RegisterClass(&wc);
    return "MixerTestWindow";
  }();
  // Created without the visible style: it exists to receive mixer notices, not to be seen.
  return CreateWindowEx(0, kClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// Takes the waiting change notices off the queue, so a second call reports just what came since.
// It must run on the thread that created the window, because PeekMessage looks at the calling
// thread's queue.
std::vector<std::pair<WPARAM, LPARAM>> ControlChanges(HWND window) {
  std::vector<std::pair<WPARAM, LPARAM>> changes;
  MSG m;
  // The filter has the same message at both ends, which leaves other messages queued.
  while (PeekMessage(&m, window, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE))
    changes.push_back({m.wParam, m.lParam});
  return changes;
}

// Works in two steps: the component type gives the line, then the line's id and the control type
// give the control. Failures are recorded with EXPECT because ASSERT cannot be used in a function
// that returns a value; the caller may then get a zeroed control.
MIXERCONTROL FindControl(HMIXER mixer, DWORD componentType, DWORD controlType) {
  MIXERLINE line{};
  line.cbStruct = sizeof(line);
  line.dwComponentType = componentType;
  EXPECT_EQ(mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(mixer), &line,
                             MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_NOERROR);
  MIXERCONTROL control{};
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = controlType;
  // Asks for one control, matching the single structure that receives it.
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(control);
  controls.pamxctrl = &control;
  EXPECT_EQ(mixerGetLineControls(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                                 MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  return control;
}

// Passing one channel sets a control uniformly, however many channels its line has. The result is
// returned unchecked, so tests can also look for a refusal.
MMRESULT SetValue(HMIXER mixer, DWORD controlId, DWORD value) {
  MIXERCONTROLDETAILS_UNSIGNED v{value};
  MIXERCONTROLDETAILS d{};
  d.cbStruct = sizeof(d);
  d.dwControlID = controlId;
  d.cChannels = 1;
  d.cbDetails = sizeof(v);
  d.paDetails = &v;
  return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &d, MIXER_OBJECTF_HMIXER);
}

DWORD GetValue(HMIXER mixer, DWORD controlId) {
  // Reads two channels and compares them, which shows that a value set through one channel reached
  // both.
  MIXERCONTROLDETAILS_UNSIGNED v[2]{};
  MIXERCONTROLDETAILS d{};
  d.cbStruct = sizeof(d);
  d.dwControlID = controlId;
  d.cChannels = 2;
  d.cbDetails = sizeof(v[0]);
  d.paDetails = v;
  EXPECT_EQ(mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(v[0].dwValue, v[1].dwValue) << "uniform control";
  return v[0].dwValue;
}

TEST_F(WaveTest, SpeakerVolumeChangeNotifiesEveryHandleAndScalesPlayedSamples) {
  const int device = AddSyntheticAudioOutput("Test speaker");
  HWAVEOUT out = nullptr;
  const WAVEFORMATEX format = Pcm16Mono();
  Notices notices;
  ASSERT_EQ(waveOutOpen(&out, device, &format, DWORD_PTR(&Notices::CALLBACK_), DWORD_PTR(&notices), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  UINT id = 0;
  ASSERT_EQ(mixerGetID(reinterpret_cast<HMIXEROBJ>(out), &id, MIXER_OBJECTF_HWAVEOUT), MMSYSERR_NOERROR);
  HWND first = MessageWindow(), second = MessageWindow();
  HMIXER a = nullptr, b = nullptr;
  // The two handles reach the same mixer by different routes, one by mixer id and one through the
  // open wave device, and each names its own window for notices.
  ASSERT_EQ(mixerOpen(&a, id, DWORD_PTR(first), 0, MIXER_OBJECTF_MIXER | CALLBACK_WINDOW), MMSYSERR_NOERROR);
  ASSERT_EQ(mixerOpen(&b, UINT_PTR(out), DWORD_PTR(second), 0, MIXER_OBJECTF_HWAVEOUT | CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  const MIXERCONTROL volume = FindControl(a, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(volume.Bounds.dwMaximum, 65535u);

  ASSERT_EQ(SetValue(a, volume.dwControlID, 32768), MMSYSERR_NOERROR);
  // Written through one handle and read through the other, so the value must belong to the device
  // and not to the handle.
  EXPECT_EQ(GetValue(b, volume.dwControlID), 32768u);
  const auto toFirst = ControlChanges(first), toSecond = ControlChanges(second);
  ASSERT_EQ(toFirst.size(), 1u);
  ASSERT_EQ(toSecond.size(), 1u);
  // Each window is told its own handle, not the one that made the change; that is how a receiver
  // knows which of its mixers to look at.
  EXPECT_EQ(toFirst[0], (std::pair<WPARAM, LPARAM>{WPARAM(a), LPARAM(volume.dwControlID)}));
  EXPECT_EQ(toSecond[0], (std::pair<WPARAM, LPARAM>{WPARAM(b), LPARAM(volume.dwControlID)}));
  // Setting the same value again changes nothing and tells nobody.
  ASSERT_EQ(SetValue(b, volume.dwControlID, 32768), MMSYSERR_NOERROR);
  EXPECT_TRUE(ControlChanges(first).empty());
  // Above the maximum of 65,535, so it is refused rather than clamped.
  EXPECT_EQ(SetValue(a, volume.dwControlID, 70000), MIXERR_INVALVALUE);

  Buffers buffers(1, 160);
  for (int k = 0; k < 80; ++k) reinterpret_cast<std::int16_t*>(buffers.data[0].data())[k] = 20000;
  waveOutPrepareHeader(out, &buffers.headers[0], sizeof(WAVEHDR));
  waveOutWrite(out, &buffers.headers[0], sizeof(WAVEHDR));
  Advance(20);
  ASSERT_TRUE(Eventually([&] { return notices.Of(WOM_DONE).size() == 1; }));
  const auto played = TakeSyntheticAudioOutput(device);
  ASSERT_FALSE(played.empty());
  // 20,000 × 32,768 / 65,535 is about 10,000.15; the tolerance of 1 allows for either way of
  // rounding.
  for (std::int16_t s : played[0].samples) EXPECT_NEAR(s, 10000, 1);

  const MIXERCONTROL mute = FindControl(a, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_MUTE);
  // Set through the second handle and observed at the first window, the reverse direction of the
  // volume change.
  ASSERT_EQ(SetValue(b, mute.dwControlID, 1), MMSYSERR_NOERROR);
  EXPECT_EQ(ControlChanges(first).size(), 1u);
  // The header is written again without a new prepare: being played does not end its preparation.
  // Notices add up, so the wait below looks for two.
  waveOutWrite(out, &buffers.headers[0], sizeof(WAVEHDR));
  Advance(20);
  ASSERT_TRUE(Eventually([&] { return notices.Of(WOM_DONE).size() == 2; }));
  const auto muted = TakeSyntheticAudioOutput(device);
  ASSERT_FALSE(muted.empty());
  // Mute must give exact silence, yet the buffer still has to play through and come back.
  for (std::int16_t s : muted[0].samples) EXPECT_EQ(s, 0);

  EXPECT_EQ(mixerClose(a), MMSYSERR_NOERROR);
  EXPECT_EQ(mixerClose(b), MMSYSERR_NOERROR);
  EXPECT_EQ(mixerClose(b), MMSYSERR_INVALHANDLE);
  waveOutClose(out);
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(WaveTest, MicrophoneLineIsFoundByTypeAndBySourceAndItsControlsActOnRecording) {
  // A constant input makes the recorded level depend on the mixer settings alone, not on when
  // recording starts.
  const int device = AddSyntheticAudioInput("Loud microphone", [](double) { return 0.5; });
  UINT id = 0;
  ASSERT_EQ(mixerGetID(reinterpret_cast<HMIXEROBJ>(UINT_PTR(device)), &id, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
  HMIXER mixer = nullptr;
  ASSERT_EQ(mixerOpen(&mixer, id, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  const auto object = reinterpret_cast<HMIXEROBJ>(mixer);

  struct Row {
    DWORD componentType;
    MMRESULT expected;
  };
  // An input's mixer has a wave-in destination and a microphone source; asking for speakers or an
  // undefined source must fail instead of giving a near match.
  for (const Row row : {Row{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MMSYSERR_NOERROR},
                        Row{MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MMSYSERR_NOERROR},
                        Row{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERR_INVALLINE},
                        Row{MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, MIXERR_INVALLINE}}) {
    MIXERLINE line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = row.componentType;
    EXPECT_EQ(mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE), row.expected)
        << row.componentType;
  }
  // The wave-in destination's first source is the microphone.
  MIXERLINE destination{};
  destination.cbStruct = sizeof(destination);
  ASSERT_EQ(mixerGetLineInfo(object, &destination, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION),
            MMSYSERR_NOERROR);
  EXPECT_EQ(destination.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_DST_WAVEIN));
  ASSERT_EQ(destination.cConnections, 1u);
  MIXERLINE source{};
  source.cbStruct = sizeof(source);
  source.dwDestination = destination.dwDestination;
  source.dwSource = 0;
  ASSERT_EQ(mixerGetLineInfo(object, &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(source.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE));
  // The destination reports one connection, so index 0 is the last valid source and 1 must be
  // refused.
  source.dwSource = 1;
  EXPECT_EQ(mixerGetLineInfo(object, &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MIXERR_INVALLINE);

  const MIXERCONTROL volume = FindControl(mixer, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERCONTROL_CONTROLTYPE_VOLUME);
  const MIXERCONTROL mux = FindControl(mixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERCONTROL_CONTROLTYPE_MUX);
  ASSERT_EQ(SetValue(mixer, volume.dwControlID, 16384), MMSYSERR_NOERROR);

  // Records one 10 ms buffer and returns its first sample.
  HWAVEIN in = nullptr;
  const WAVEFORMATEX format = Pcm16Mono();
  Notices notices;
  ASSERT_EQ(waveInOpen(&in, device, &format, DWORD_PTR(&Notices::CALLBACK_), DWORD_PTR(&notices), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  // Queues the buffer before starting, so the first period has somewhere to go. The buffer is
  // local to the call, so the wait for its return matters: its memory is freed when the lambda
  // ends.
  auto recordOne = [&] {
    Buffers buffers(1, 160);
    waveInPrepareHeader(in, &buffers.headers[0], sizeof(WAVEHDR));
    waveInAddBuffer(in, &buffers.headers[0], sizeof(WAVEHDR));
    // Notices pile up over the calls, so the wait compares with the count before this recording
    // rather than with a fixed number.
    const std::size_t before = notices.Of(WIM_DATA).size();
    waveInStart(in);
    Advance(10);
    EXPECT_TRUE(Eventually([&] { return notices.Of(WIM_DATA).size() > before; }));
    waveInStop(in);
    return buffers.Samples(0).at(0);
  };
  // A quarter of full volume on a half-scale input: 16,384 / 65,535 × 0.5 × 32,767 is about 4,096.
  EXPECT_NEAR(recordOne(), 16384 / 65535.0 * 0.5 * 32767, 2);
  ASSERT_EQ(SetValue(mixer, mux.dwControlID, 0), MMSYSERR_NOERROR);  // microphone not selected
  // With the source deselected, recording still runs and fills buffers, but with zeros.
  EXPECT_EQ(recordOne(), 0);
  waveInReset(in);
  waveInClose(in);
  mixerClose(mixer);
}

}  // namespace
