// Capture cards: the interfaces a capture card's driver registers with the
// component core, and the synthetic card that stands in for one here.
//
// A program creates the card iterator (CLSID_CaptureCardIterator, interface
// IID_ICaptureCardIterator) and walks the cards with Next; a card gives its
// model name and, through QueryInterface, its input and output. The input
// delivers video frames to a callback object on a driver thread of its own
// between StartStreams and StopStreams; StopStreams returns only when no
// callback runs.
//
// The iterator class is registered only while synthetic cards are configured
// (SetSyntheticCaptureCards in plat/media_test.h, or PLMT_SYNTHETIC_CAPTURE_CARDS
// = the number of cards when the media library loads); without cards, creating
// it fails with REGDB_E_CLASSNOTREG as it does without a card driver.
#pragma once

#include "plat/comobj.h"

inline constexpr CLSID CLSID_CaptureCardIterator = {
    0xD9EDA3B3, 0x2887, 0x41FA, {0xB7, 0x24, 0x01, 0x7C, 0xF1, 0xEB, 0x1D, 0x37}};
inline constexpr IID IID_ICaptureCardIterator = {
    0x74E936FC, 0xCC28, 0x4A67, {0x81, 0xA0, 0x1E, 0x94, 0xE5, 0x2D, 0x4E, 0x69}};
inline constexpr IID IID_ICaptureCardInput = {
    0x2B54EDEF, 0x5B32, 0x429F, {0xBA, 0x11, 0xBB, 0x99, 0x05, 0x96, 0xEA, 0xCD}};
inline constexpr IID IID_ICaptureCardOutput = {
    0xAE5B3E9B, 0x4E1E, 0x4535, {0xB6, 0xE8, 0x48, 0x0F, 0xF5, 0x2F, 0x6C, 0xE5}};
inline constexpr IID IID_ICaptureCardInputCallback = {
    0x7F94F328, 0x5ED4, 0x4E9F, {0x97, 0x29, 0x76, 0xA8, 0x6B, 0xDC, 0x99, 0xCC}};
// Ids of this platform's own for the card and the frame.
inline constexpr IID IID_ICaptureCard = {0x5C1A0E21, 0x6B3D, 0x4F0A, {0x9E, 0x41, 0x2D, 0x7B, 0x13, 0x88, 0xC0, 0x51}};
inline constexpr IID IID_ICaptureCardVideoInputFrame = {
    0x5C1A0E22, 0x6B3D, 0x4F0A, {0x9E, 0x41, 0x2D, 0x7B, 0x13, 0x88, 0xC0, 0x51}};

// Display mode NTSC and the pixel format of 8-bit Y'CbCr 4:2:2 in the byte
// order U, Y0, V, Y1.
constexpr DWORD kCardDisplayModeNtsc = 0x6E747363;    // "ntsc"
constexpr DWORD kCardPixelFormat8BitYuv = 0x32767579;  // "2vuy"

// Each card's video input is also a video capture device (camera lists, the
// capture graph's video input category), listed after the cameras under this
// name, a second card's as "... (2)" and so on: a program finds the card
// among the cameras by this name.
inline constexpr char kCaptureCardVideoDeviceName[] = "Capture Card Video Input";

struct ICaptureCardVideoInputFrame : IUnknown {
  virtual LONG GetWidth() = 0;
  virtual LONG GetHeight() = 0;
  virtual LONG GetRowBytes() = 0;
  virtual DWORD GetPixelFormat() = 0;
  // The frame's bytes (GetRowBytes x GetHeight), valid during the callback.
  virtual HRESULT GetBytes(void** bytes) = 0;
};

struct ICaptureCardInputCallback : IUnknown {
  virtual HRESULT VideoInputFrameArrived(ICaptureCardVideoInputFrame* frame) = 0;
};

struct ICaptureCardInput : IUnknown {
  virtual HRESULT SetCallback(ICaptureCardInputCallback* callback) = 0;
  virtual HRESULT EnableVideoInput(DWORD displayMode, DWORD pixelFormat, DWORD flags) = 0;
  virtual HRESULT StartStreams() = 0;
  virtual HRESULT StopStreams() = 0;
  virtual HRESULT DisableVideoInput() = 0;
};

struct ICaptureCardOutput : IUnknown {
  virtual HRESULT StopScheduledPlayback(LONGLONG stopTime, LONGLONG* actualStopTime, LONGLONG timeScale) = 0;
  virtual HRESULT DisableVideoOutput() = 0;
};

struct ICaptureCard : IUnknown {
  // The model name as a new BSTR the caller frees.
  virtual HRESULT GetModelName(BSTR* name) = 0;
};

struct ICaptureCardIterator : IUnknown {
  // The next card (S_OK) or none left (S_FALSE, *card null).
  virtual HRESULT Next(ICaptureCard** card) = 0;
};

PLAT_INTERFACE_ID(ICaptureCardIterator, IID_ICaptureCardIterator);
PLAT_INTERFACE_ID(ICaptureCard, IID_ICaptureCard);
PLAT_INTERFACE_ID(ICaptureCardInput, IID_ICaptureCardInput);
PLAT_INTERFACE_ID(ICaptureCardOutput, IID_ICaptureCardOutput);
PLAT_INTERFACE_ID(ICaptureCardInputCallback, IID_ICaptureCardInputCallback);
PLAT_INTERFACE_ID(ICaptureCardVideoInputFrame, IID_ICaptureCardVideoInputFrame);
