// The recorder's start, stop, compressor chooser and codec name over the
// screen codec library (see ScreenCodecRecorder.h).
#include "ScreenCodecRecorder.h"

#include <cstring>

#include "ScreenCam.h"
#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/text.h"
#include "plat/vfw.h"
#include "plat/win.h"

namespace plmt::brx {

namespace {

constexpr int kKeyFrameRate = 80;
constexpr int kRectangleOpacity = 70;
constexpr DWORD kStopCheckMs = 1000;
// The screen codec library here always reaches state 8; the wait is bounded
// all the same, so a stuck library cannot hang the caller's window.
constexpr std::uint64_t kStopLimitMs = 60000;
constexpr std::size_t kNameBytes = 512;

// Codes count from 1, so code 10 is the tenth text, ": Video file open failed"; 0, negative codes
// and those above 23 give ": Unknown Error". Texts must keep their places.
const char* StartErrorText(int code) {
  static const char* const kTexts[] = {
      ": Invalid Capture State",
      ": Invalid Parameter",
      ": Temp Folder Uninitialized",
      ": Output File Uninitialized",
      ": Invalid Input",
      ": No video callback defined",
      ": No Wavein Device",
      ": Resource allocation failed",
      ": Rendering AVI failed",
      ": Video file open failed",
      ": Video file write failed",
      ": Audio file conversion failed",
      ": Audio format invalid",
      ": Audio format unavailable",
      ": Audio device open failed",
      ": Audio device start failed",
      ": Audio file open failed",
      ": Audio file write failed",
      ": Avi Unsupported registry problem",
      ": Unable to open video codec",
      ": Unable to get video codec format",
      ": Unable to get video codec info",
      ": Video compression failed",
  };
  constexpr int kCount = int(sizeof(kTexts) / sizeof(kTexts[0]));
  return code >= 1 && code <= kCount ? kTexts[code - 1] : ": Unknown Error";
}

// Handles what is queued for the calling thread, for any of its windows, and returns without
// waiting when the queue is empty.
void PumpWaitingMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

// The result is the last part of the frame rate: 5 frames per 1 unit of code 1 reach the library
// as 5, 1, 60. Codes other than 1 and 2 count as seconds.
int UnitSeconds(std::int32_t unitCode) {
  switch (unitCode) {
    case 1: return 60;
    case 2: return 3600;
    default: return 1;
  }
}

// On false the object may still own a capture, which its destructor frees.
bool ScreenCodecRecorder::Create(int codec, int quality) {
  capture_ = CamCreateCapture(DWORD(codec), quality);
  // The recorder names the capture object's codec until a start or the
  // chooser sets another.
  return capture_ != nullptr && ReadBack();
}

ScreenCodecRecorder::~ScreenCodecRecorder() {
  if (capture_) CamDestroyCapture(capture_);
}

// The fields are set before the capture is checked, so GetSelectedCodecName answers with the codec
// of the last attempt even when that attempt failed.
bool ScreenCodecRecorder::ApplyCodec(DWORD codec, int quality) {
  // Codec 0 means no choice by the caller and is replaced by the default.
  codec_ = codec ? codec : ICHANDLER_MP43;
  keyFrameRate_ = kKeyFrameRate;
  dataRate_ = 0;
  quality_ = quality;
  if (!capture_) return false;
  if (!CamSetAviVideoCodec(capture_, codec_) || !CamSetAviKeyframeRate(capture_, keyFrameRate_) ||
      !CamSetAviDataRate(capture_, dataRate_) || !CamSetAviQuality(capture_, quality_))
    return false;
  // The state is the one ReadBack last stored; an empty one goes over as null with length 0.
  if (!CamSetAviVideoCodecState(capture_, codecState_.empty() ? nullptr : codecState_.data(), int(codecState_.size())))
    return false;
  return CamSetCaptureRectangleOpacity(capture_, kRectangleOpacity) != 0;
}

// Stops at the first setting the library refuses. Those made before it remain in the capture
// object, which is harmless for a retry because each start sets them all again.
bool ScreenCodecRecorder::Configure(HWND window, const RecorderStartOptions& o) {
  HANDLE c = capture_;
  if (!CamSetInput(c, o.inputKind, window, o.left, o.top, o.right, o.bottom)) return false;
  if (!CamSetOptimalCaptureFrameRate(c, o.optimalCaptureFrameRate)) return false;
  if (!CamSetOptimalFrameRateProperties(c, 15, 1, 95, 1000)) return false;
  if (!CamSetCaptureFrameRate(c, o.captureFrames, o.perCount, UnitSeconds(o.frameRateUnitCode))) return false;
  if (!CamSetStartPaused(c, o.startPaused)) return false;
  CamSetCaptureLayeredWindows(c, o.captureLayeredWindows);  // its answer does not matter
  if (!CamSetCursorHighlight(c, o.cursorHighlight)) return false;
  for (int button = 0; button < 3; ++button)
    if (!CamSetClickHighlight(c, button, o.clickHighlight[button])) return false;
  if (!CamSetCaptureMode(c, o.captureMode)) return false;
  if (!CamSetVideoCallback(c, nullptr, nullptr)) return false;
  if (!CamSetAudioCallback(c, nullptr, this)) return false;
  if (!CamSetCompressedVideoCallback(c, nullptr, this)) return false;
  if (!CamSetRecordCursor(c, o.recordCursor) || !CamSetBoostPriority(c, o.boostPriority) ||
      !CamSetRoundFrameSize(c, 1) || !CamSetHideCaptureRectangle(c, o.hideCaptureRectangle) ||
      !CamSetCaptureRectanglePan(c, o.captureRectanglePan) || !CamSetOutput(c, o.output) ||
      !CamSetAudioSource(c, o.audioSource) || !CamSetAudioCaptureDevice(c, o.audioCaptureDevice))
    return false;
  if (!CamSetTempFolderA(c, o.tempFolder) || !CamSetFileSaveDialog(c, 0) ||
      !CamSetFileSaveDialogOwnerWindow(c, window) || !CamSetFileNameA(c, o.fileName) || !CamSetSaveAudioFile(c, 0))
    return false;
  return CamSetAviInterleave(c, 2, 1) && CamSetAviCustomPlaybackFrameRate(c, 0) &&
         CamSetAviPlaybackFrameRate(c, 5, 1, 1);
}

// The order is path check, temp folder, codec, settings, start. Only a failure of the start itself
// shows a message box; the earlier ones just return false.
bool ScreenCodecRecorder::StartRecord(HWND window, const char* aviPath, const RECT& rect, int framesPerSecond,
                                      DWORD codec, int quality, BOOL recordCursor) {
  RecorderStartOptions options;
  // The options hold the path in 260 bytes: a longer one is refused, not cut.
  if (!aviPath || std::strlen(aviPath) >= sizeof(options.fileName)) return false;
  options.left = rect.left;
  options.top = rect.top;
  options.right = rect.right;
  options.bottom = rect.bottom;
  options.captureFrames = framesPerSecond;
  options.recordCursor = recordCursor;
  std::strcpy(options.fileName, aviPath);
  // The library's own temp folder is read here because Configure writes the option back. Without a
  // capture this is skipped, and ApplyCodec then fails.
  if (capture_ && !CamGetTempFolderA(capture_, options.tempFolder, int(sizeof(options.tempFolder)))) return false;
  if (!ApplyCodec(codec, quality)) return false;
  if (!Configure(window, options)) return false;
  if (CamStartCapture(capture_)) return true;
  // For code 4 the user reads "CamStartCapture Error: Output File Uninitialized".
  const std::string text = std::string("CamStartCapture Error") + StartErrorText(CamGetLastError(capture_));
  MessageBoxA(window, text.c_str(), "BRXRecoder", MB_OK | MB_ICONERROR);
  return false;
}

// Blocks until the library reports the stopped state or the limit passes, so the caller cannot
// tell from the return which of the two happened.
void ScreenCodecRecorder::StopRecord() {
  if (!capture_) return;
  CamStopCapture(capture_);
  plat::Clock& clock = plat::GetClock();
  const std::uint64_t began = clock.NowMs();
  // The pauses between checks run on the platform clock (an event nobody
  // sets), so that tests move them with their clock.
  HANDLE pause = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // The state is checked first, so a capture that has already stopped costs no pause. Otherwise
  // there are about 60 rounds of 1000 ms before giving up.
  while (CamGetCaptureState(capture_) != CAM_STATE_STOPPED && clock.NowMs() - began < kStopLimitMs) {
    // The caller's thread is held in this loop, so its windows get their queued messages only from
    // here, once per round.
    PumpWaitingMessages();
    WaitForSingleObject(pause, kStopCheckMs);
  }
  CloseHandle(pause);
}

void ScreenCodecRecorder::PauseRecord() {
  if (capture_) CamPauseCapture(capture_);
}

void ScreenCodecRecorder::ResumeRecord() {
  if (capture_) CamResumeCapture(capture_);
}

// Reads everything into locals and assigns only after the last call succeeded; a failure leaves
// the fields as they were, never a mix of old and new.
bool ScreenCodecRecorder::ReadBack() {
  DWORD codec = 0;
  int key = 0, rate = 0, quality = 0, bytes = 0;
  // The codec state takes two calls: this one passes null to learn the size, the one below fetches
  // the bytes. A size of 0 is valid and gives an empty state.
  if (!CamGetAviVideoCodec(capture_, &codec) || !CamGetAviKeyframeRate(capture_, &key) ||
      !CamGetAviDataRate(capture_, &rate) || !CamGetAviQuality(capture_, &quality) ||
      !CamGetAviVideoCodecState(capture_, nullptr, &bytes))
    return false;
  std::vector<std::uint8_t> state(std::size_t(bytes > 0 ? bytes : 0));
  if (bytes > 0 && !CamGetAviVideoCodecState(capture_, state.data(), &bytes)) return false;
  codec_ = codec;
  keyFrameRate_ = key;
  dataRate_ = rate;
  quality_ = quality;
  codecState_ = std::move(state);
  return true;
}

// Shows the compressor chooser filled with the capture's present settings and writes the choice
// back to the capture. It returns 0 when the user cancels, and chosen is written only on success.
int ScreenCodecRecorder::VideoSetup(DWORD* chosen) {
  if (!capture_ || !chosen) return 0;
  COMPVARS vars{};
  DWORD codec = 0;
  int key = 0, rate = 0, quality = 0;
  if (!CamGetAviVideoCodec(capture_, &codec) || !CamGetAviDataRate(capture_, &rate) ||
      !CamGetAviQuality(capture_, &quality) || !CamGetAviKeyframeRate(capture_, &key))
    return 0;
  vars.cbSize = sizeof(COMPVARS);
  vars.dwFlags = ICMF_COMPVARS_VALID;
  vars.fccHandler = codec;
  vars.lKey = key;
  vars.lDataRate = rate;
  vars.lQ = quality;
  // Both functions are looked up at run time, so the library must stay loaded until release has
  // been called.
  HMODULE library = LoadLibrary("MSVFW32.DLL");
  if (!library) return 0;
  auto choose = reinterpret_cast<ICCompressorChooseProc>(GetProcAddress(library, "ICCompressorChoose"));
  auto release = reinterpret_cast<ICCompressorFreeProc>(GetProcAddress(library, "ICCompressorFree"));
  // The shared way out of the steps below. release may be null here, because a failed lookup ends
  // up here too, and it has to run before FreeLibrary.
  auto fail = [&] {
    if (release) release(&vars);
    FreeLibrary(library);
    return 0;
  };
  if (!choose || !release) return fail();
  // Key-frame choice, preview and all compressors.
  if (!choose(nullptr, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_PREVIEW | ICMF_CHOOSE_ALLCOMPRESSORS, nullptr, nullptr,
              &vars, nullptr))
    return fail();
  if (!CamSetAviVideoCodec(capture_, vars.fccHandler) || !CamSetAviQuality(capture_, vars.lQ) ||
      !CamSetAviKeyframeRate(capture_, vars.lKey) || !CamSetAviDataRate(capture_, vars.lDataRate))
    return fail();
  // The chooser leaves an open compressor here if there is one; its private settings are copied as
  // bytes. Failing to copy them does not fail the setup.
  if (vars.hic) {
    const LRESULT size = ICGetStateSize(vars.hic);
    std::vector<std::uint8_t> state(std::size_t(size > 0 ? size : 0));
    if (size > 0 && ICGetState(vars.hic, state.data(), DWORD(size)) == ICERR_OK)
      CamSetAviVideoCodecState(capture_, state.data(), int(state.size()));
  }
  // Taken now because release gives up what vars holds.
  const DWORD chosenCodec = vars.fccHandler;
  release(&vars);
  // Brings codec_ and the other fields in line with the capture, so that the codec name and the
  // next start's codec state follow the choice.
  const bool readBack = ReadBack();
  FreeLibrary(library);
  if (!readBack) return 0;
  *chosen = chosenCodec;
  return 1;
}

// Works from codec_ alone and needs no capture. buffer must have room for up to 512 bytes, zero
// included, since its size is not passed.
int ScreenCodecRecorder::GetSelectedCodecName(char* buffer) const {
  if (!buffer) return 0;
  // Query mode opens the codec for information only, not for compressing.
  HIC hic = ICOpen(ICTYPE_VIDEO, codec_, ICMODE_QUERY);
  if (!hic) return 0;
  ICINFO info{};
  // ICGetInfo answers with the number of bytes it copied, so 0 is failure. The codec is closed
  // before that is looked at, which covers both outcomes.
  const bool got = ICGetInfo(hic, &info, sizeof(info)) > 0;
  ICClose(hic);
  if (!got) return 0;
  char name[kNameBytes] = {};
  // The description is UTF-16 and may grow in UTF-8, so it is cut to the local array before the
  // copy.
  plat::Utf16ToUtf8Truncated(std::u16string_view(info.szDescription), name,
                             sizeof(name));
  std::strcpy(buffer, name);
  return 1;
}

}  // namespace plmt::brx
