// AVI files through streams: a file created for writing holds one video
// stream of frames written at positions (frame numbers). A position skipped
// becomes an empty chunk, so the stream keeps time; a position already passed
// is refused. A compressed stream codes frames through the codec manager and
// writes them into its source stream. Files are AVI 1.0: a write that would
// pass the 1 GB limit fails with AVIERR_FILEWRITE and the file stays readable
// with what it holds. The file is complete (index and totals written) when the
// last reference to it is released.
//
// Files, streams and compressed streams are counted references: a stream
// holds its file, a compressed stream its source, so they may be released in
// any order. Handles are checked against the open set; a released or foreign
// one is AVIERR_BADHANDLE. Calls may come from several threads.
#pragma once

#include "plat/com.h"
#include "plat/types.h"
#include "plat/vfw.h"

PLAT_DECLARE_HANDLE(PAVIFILE);
PLAT_DECLARE_HANDLE(PAVISTREAM);

#define MAKE_AVIERR(error) MAKE_HRESULT(1, 4, 0x4000 + (error))
#define AVIERR_OK 0
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_ERROR MAKE_AVIERR(199)

#ifndef OF_WRITE
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_CREATE 0x1000
#endif

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')

struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // dwRate / dwScale = frames per second
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
using AVISTREAMINFO = AVISTREAMINFOA;

#define AVICOMPRESSF_INTERLEAVE 0x00000001
#define AVICOMPRESSF_DATARATE 0x00000002
#define AVICOMPRESSF_KEYFRAMES 0x00000004
#define AVICOMPRESSF_VALID 0x00000008

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;   // with AVICOMPRESSF_KEYFRAMES
  DWORD dwQuality;         // each frame's quality (ICQUALITY_DEFAULT: the state's)
  DWORD dwBytesPerSecond;  // with AVICOMPRESSF_DATARATE
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;  // the compressor's state (ICSetState), applied first
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};

// Version 1.10 in the high word.
DWORD VideoForWindowsVersion();
void AVIFileInit();
void AVIFileExit();
// mode: OF_CREATE | OF_WRITE (OF_SHARE_EXCLUSIVE allowed). The file is
// created (or emptied) at once; AVIERR_FILEOPEN when it cannot be.
HRESULT AVIFileOpen(PAVIFILE* ppfile, LPCSTR szFile, UINT mode, CLSID* pclsidHandler);
// One video stream per file; its rate and scale give the frame period.
HRESULT AVIFileCreateStream(PAVIFILE pfile, PAVISTREAM* ppavi, const AVISTREAMINFOA* psi);
// The compressor is opened here (AVIERR_NOCOMPRESSOR when none has that code).
HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource, const AVICOMPRESSOPTIONS* lpOptions,
                                CLSID* pclsidHandler);
// A stream's frame format, once, before the first write. A compressed
// stream takes the uncompressed format and gives its source the coded one.
HRESULT AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat);
// Writes one frame at position lStart (>= every position written before).
HRESULT AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, DWORD dwFlags,
                       LONG* plSampWritten, LONG* plBytesWritten);
// The references left.
ULONG AVIStreamRelease(PAVISTREAM pavi);
ULONG AVIFileRelease(PAVIFILE pfile);
