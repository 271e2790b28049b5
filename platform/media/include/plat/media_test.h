// Test services of the media layer: the synthetic picture that synthetic
// cameras show, and what a test needs to check pictures that went through a
// camera, a codec or a drawing call.
//
// The picture of frame `index` (24-bit, rows padded to 4 bytes):
//  - the top three quarters: eight colour bars (white, yellow, cyan, green,
//    magenta, red, blue, black at 75 % intensity) with a grey bar one
//    sixteenth of the width wide moving right by 8 pixels per frame;
//  - the bottom quarter: 16 blocks, black or white, the bits of the low 16
//    bits of the index, most significant first, so a test reads back which
//    frame it got (ReadPictureIndex) even after lossy coding.
//
// Synthetic sound devices join the wave device lists after SDL's: an input
// plays a signal (a function of the time since recording started), an output
// keeps every block played into it with the clock time it was played at.
// Both are paced by the platform clock, so a test with a manual clock moves
// sound by advancing it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plat/capturecard.h"
#include "plat/gdi.h"

namespace plat::media {

// Waits in real time for another thread (a device pump, a streaming thread) to
// reach a state the test has already caused; up to 10 s, a safety net for
// loaded machines. The platform clock does not move meanwhile.
template <class Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 5000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

// AVI files written from now on stop growing at `bytes` instead of the AVI
// 1.0 limit of 1 GB (0 restores it), so a test reaches the limit quickly.
void SetAviSizeLimitForTests(std::uint64_t bytes);

// The header of a bottom-up 24-bit uncompressed frame, biSizeImage filled in.
BITMAPINFOHEADER RgbFrameHeader(int width, int height);
// Fills `bits` (stride bytes per row; bottomUp: first row in memory is the
// bottom row) with the picture of frame `index`.
void DrawSyntheticPicture(int width, int height, std::uint32_t index, std::uint8_t* bits, std::size_t stride,
                          bool bottomUp);
// The picture as a bottom-up 24-bit frame with rows padded to 4 bytes.
std::vector<std::uint8_t> SyntheticPicture(int width, int height, std::uint32_t index);
// The index a picture of that layout shows (the 16 blocks, read at their centres).
std::uint32_t ReadPictureIndex(int width, int height, const std::uint8_t* bits, std::size_t stride, bool bottomUp);
// Peak signal-to-noise ratio in dB of two 24-bit frames of one layout (over the
// pixel bytes only, not the row padding); 99 for identical frames.
double PicturePsnrDb(int width, int height, const std::uint8_t* a, const std::uint8_t* b, std::size_t stride);

// How many frames DrawDibDraw has drawn in this process so far (a benchmark
// counts the frames a program painted with it).
std::uint64_t DrawDibFramesDrawn();

// Sound. A signal gives the sample value (-1..1) at a time in seconds.
using AudioSignal = std::function<double(double seconds)>;
AudioSignal SineSignal(double frequencyHz, double amplitude);

// One block played into a synthetic output: samples as 16-bit values
// (8-bit devices scaled up), interleaved when there are two channels.
struct PlayedAudio {
  std::uint64_t timeMs = 0;
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
};

// Chooses SDL's audio driver ("dummy", "disk") before the first device list is
// made, so that tests never reach a real sound device.
void UseAudioDriverForTests(const char* sdlDriver);
// Adds a device and returns its wave-in / wave-out device number.
int AddSyntheticAudioInput(const std::string& name, AudioSignal signal);
int AddSyntheticAudioOutput(const std::string& name);
// Takes what was played into that wave-out device so far.
std::vector<PlayedAudio> TakeSyntheticAudioOutput(int waveOutDevice);
// Makes WAVE_MAPPER open that wave-out device (-1: device 0 again), so that
// a component that plays to the mapper can be heard on a synthetic output.
void SetWaveMapperOutputForTests(int waveOutDevice);
// Removes every synthetic sound device (their numbers become free again) and
// points the mapper at device 0 again.
void RemoveSyntheticAudioDevices();

// Cameras. A synthetic camera shows the synthetic picture in each of its
// modes ("RGB24", "YUY2" or "MJPG"), one frame per asked period of the
// platform clock. The same description is read from PLMT_SYNTHETIC_CAMERAS:
// cameras separated by ';', each "name=WxH/SUBTYPE+WxH/SUBTYPE" followed by
// options separated by ',' (nopreview, olddialogs, interleaved, crossbar,
// head, nozoom, unreadable), e.g. "Desk cam=320x240/RGB24+640x480/YUY2,head".
struct SyntheticCameraMode {
  int width = 0;
  int height = 0;
  std::string subtype;  // "RGB24", "YUY2", "MJPG"
};
struct SyntheticCamera {
  std::string name;
  bool nameReadable = true;  // false: the device's name cannot be read
  std::vector<SyntheticCameraMode> modes;
  bool previewPin = true;           // a separate preview pin (else the capture pin is split)
  bool olderDriverDialogs = false;  // format/source/display dialogs of an older driver
  bool interleaved = false;         // delivers an interleaved (video and sound) stream
  bool crossbar = false;            // a capture card: crossbar with tuner, composite, S-video, audio inputs
  bool head = false;                // a motorised pan/tilt/zoom head
  bool refuseStandardZoom = false;  // zoom only through the maker's property
};
// Parses the PLMT_SYNTHETIC_CAMERAS form; false (and nothing) on a malformed text.
bool ParseSyntheticCameras(const std::string& text, std::vector<SyntheticCamera>* cameras);
// Adds a camera after the others and returns its index in the video input list.
int AddSyntheticCamera(const SyntheticCamera& camera);
void RemoveSyntheticCameras();

// The pan/tilt/zoom head of a synthetic camera.
struct HeadPosition {
  int pan = 0, tilt = 0, zoom = 0;
  bool moving = false;
};
HeadPosition SyntheticHeadPosition(int cameraIndex);

// Capture cards (plat/capturecard.h). Each synthetic card delivers "2vuy"
// frames at 30000/1001 per second of the platform clock (frame n at
// n x 1001 / 30 ms after StartStreams) on a driver thread of its own. Its
// picture: a blue backdrop (Y 41, U 240, V 110) with a presenter moving right
// by 4 pixels a frame (skin Y 170 U 110 V 150 above, clothing Y 80 U 120
// V 134 below, U <= 130 everywhere), carrying 16 blocks (Y 30 or Y 220,
// U = V = 128) that give the low 16 bits of the frame index.
struct SyntheticCaptureCard {
  std::string modelName = "Synthetic Capture Card";
  bool nameReadable = true;
  int width = 720, height = 486;
  int rowPadding = 0;  // bytes after each row's 2 x width
  DWORD pixelFormat = kCardPixelFormat8BitYuv;
  // A method ("EnableVideoInput", "StartStreams", "SetCallback", ...) that
  // answers E_FAIL; empty: none.
  std::string failingStep;
};
// Configures the cards (the iterator class is registered while any exist);
// an empty list removes them. Cards streaming are stopped first.
void SetSyntheticCaptureCards(const std::vector<SyntheticCaptureCard>& cards);
// Every card call as "card N: Method(args)", in order.
std::vector<std::string> SyntheticCardCallLog();
void ClearSyntheticCardCallLog();
// The input callback card N holds now (a reference the caller releases), or null.
ICaptureCardInputCallback* SyntheticCardCallback(int card);
// A frame of any description and bytes (none: GetBytes gives null), with one
// reference the caller releases.
ICaptureCardVideoInputFrame* NewCardFrame(LONG width, LONG height, LONG rowBytes, DWORD pixelFormat,
                                          std::vector<std::uint8_t> bytes);
// Frames card N has delivered since its last StartStreams.
int SyntheticCardFramesDelivered(int card);
// The picture of frame `index`: Y, U, V of pixel (x, y) (U and V shared by
// the pixel pair x & ~1), the frame's bytes with rows of `rowBytes`, and the
// pictures a card bridge makes of it: 24-bit (B, G, R) and Y U V, top row
// first, with rows 0-3 and the last two painted (255, 0, 0 and 0, 0, 0).
void CardPixelYuv(int width, std::uint32_t index, int x, int y, std::uint8_t* Y, std::uint8_t* U, std::uint8_t* V);
std::vector<std::uint8_t> CardFrameBytes(int width, int height, std::uint32_t index, int rowBytes);
std::vector<std::uint8_t> ExpectedCardRgb(int width, int height, std::uint32_t index);
std::vector<std::uint8_t> ExpectedCardYuv(int width, int height, std::uint32_t index);
// B, G, R of Y, V, U in full range (JFIF), clamped, truncated.
void CardYuvToBgr(int Y, int U, int V, std::uint8_t* bgr);
// The keyed picture of frame `index` as the studio crops it: width x height
// from column 40 and row 3 of the card's 24-bit picture, bottom-up, the
// backdrop replaced by the background colour (COLORREF) at that tolerance.
std::vector<std::uint8_t> ExpectedCardKeyed(int cardWidth, int cardHeight, std::uint32_t index, int width, int height,
                                            int tolerance, std::uint32_t background);

}  // namespace plat::media
