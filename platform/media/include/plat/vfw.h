// Video services: the codec manager and DrawDib.
//
// Codec manager. Compressors of type "vidc", in ICInfo's order:
//  - "X264": H.264 (libx264 codes, libavcodec decodes);
//  - "MP43" and "DIV3": MPEG-4 v3 (libavcodec's msmpeg4v3, 4:2:0), one coder
//    writing the four-character code it was opened as;
//  - "MSVC": Video 1 (libavcodec's msvideo1, 16-bit stream format).
// They take BI_RGB frames of 16 (5-5-5), 24 or 32 bits (bottom-up when
// biHeight > 0, top-down when < 0; rows padded to 4 bytes). A size the coder
// cannot take (odd for X264 and MPEG-4 v3, not a multiple of 4 for MSVC) is
// coded padded, the last column and row repeated; the output format names the
// padded size, and decoders give 24-bit frames of it. They code one frame per
// call:
//  - one frame in, one frame out: no B-frames and no look-ahead, so
//    ICCompress returns the coded form of the very frame it was given;
//  - every key frame carries the sequence and picture parameter sets, so a
//    decoder may start at any key frame (X264); a key frame comes at least
//    every kX264KeyInterval frames (or the state's interval) and whenever
//    ICCOMPRESS_KEYFRAME is passed;
//  - *lpdwFlags is exactly AVIIF_KEYFRAME on key frames and 0 on others;
//  - quality 0..10,000 maps linearly onto x264's constant-quality scale
//    (X264QualityToCrf) and onto MPEG-4 v3's quantiser 31..2; Video 1 has
//    one quality of its own; ICQUALITY_DEFAULT means the state's quality,
//    else kX264DefaultQuality;
//  - ICCompress never writes more than ICCompressGetSize bytes: a frame that
//    would not fit is refused with ICERR_BADSIZE.
// The decompressor turns one access unit into a 24-bit frame of the size the
// stream was begun with. It never writes past the output format it was given
// (rows x padded row length); damaged data, a stream of another size, or
// pictures before the first key frame are errors (ICERR_ERROR /
// ICERR_BADFORMAT), never a crash.
//
// A handle is used by one thread at a time (as its callers do: one encoder per
// sender, one decoder per remote slot); different handles run in parallel.
//
// DrawDib draws 24- or 32-bit frames scaled into a DC (over gdi's DrawFrame).
#pragma once

#include "plat/gdi.h"
#include "plat/types.h"

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
  return DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24);
}
#define mmioFOURCC(a, b, c, d) MakeFourCC(a, b, c, d)

using FOURCC = DWORD;
PLAT_DECLARE_HANDLE(HIC);

#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')
#define ICHANDLER_X264 mmioFOURCC('X', '2', '6', '4')
#define ICHANDLER_MP43 mmioFOURCC('M', 'P', '4', '3')
#define ICHANDLER_DIV3 mmioFOURCC('D', 'I', 'V', '3')
#define ICHANDLER_MSVC mmioFOURCC('M', 'S', 'V', 'C')

// Open modes.
#define ICMODE_COMPRESS 1
#define ICMODE_DECOMPRESS 2
#define ICMODE_FASTDECOMPRESS 3
#define ICMODE_QUERY 4
#define ICMODE_FASTCOMPRESS 5

// Results of the compressor calls (ICERR_OK is success; the rest are < 0).
#define ICERR_OK 0L
#define ICERR_UNSUPPORTED -1L
#define ICERR_BADFORMAT -2L
#define ICERR_MEMORY -3L
#define ICERR_INTERNAL -4L
#define ICERR_BADFLAGS -5L
#define ICERR_BADPARAM -6L
#define ICERR_BADSIZE -7L
#define ICERR_BADHANDLE -8L
#define ICERR_ERROR -100L

#define ICCOMPRESS_KEYFRAME 0x00000001L
#define AVIIF_KEYFRAME 0x00000010L
#define ICQUALITY_LOW 0
#define ICQUALITY_HIGH 10000
#define ICQUALITY_DEFAULT (DWORD(-1))

// ICINFO flags of the X264 compressor.
#define VIDCF_QUALITY 0x0001
#define VIDCF_TEMPORAL 0x0004
#define VIDCF_FASTTEMPORALC 0x0020

struct ICINFO {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
};
static_assert(sizeof(ICINFO) == 568);

// Stand-in settings of the X264 compressor.
constexpr int kX264KeyInterval = 30;
constexpr DWORD kX264DefaultQuality = 5000;
// x264's constant-quality value (lower is better) for a quality of 0..10,000.
float X264QualityToCrf(DWORD quality);

// Enumerates the installed compressors of a type: index 0.. ; FALSE past the last.
BOOL ICInfo(DWORD fccType, DWORD fccHandlerOrIndex, ICINFO* info);
HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT mode);
// The first compressor of the type (preferring fccHandler) that takes the
// formats in that mode (lpbiOut may be null).
HIC ICLocate(DWORD fccType, DWORD fccHandler, const BITMAPINFOHEADER* lpbiIn, const BITMAPINFOHEADER* lpbiOut,
             WORD mode);
LRESULT ICGetInfo(HIC hic, ICINFO* info, DWORD size);
LRESULT ICClose(HIC hic);

// A compressor's settings as a block of our own: version, quality (0..10,000
// or ICQUALITY_DEFAULT), key frame every N frames (0 = the default), data rate
// in bytes per second (0 = constant quality), four DWORDs. ICGetState with a
// null buffer gives the size; ICSetState answers the bytes taken, 0 when it
// refuses a block of another size or version or with values out of range
// (a null block restores the defaults and answers 0).
constexpr DWORD kCodecStateVersion = 1;
constexpr DWORD kCodecStateBytes = 16;
constexpr DWORD kMaxKeyFrameEvery = 10000;
constexpr DWORD kMaxBytesPerSecond = 100000000;
LRESULT ICGetStateSize(HIC hic);
LRESULT ICGetState(HIC hic, void* pv, DWORD cb);
LRESULT ICSetState(HIC hic, const void* pv, DWORD cb);

// Compression. GetFormat with a null output returns the size of the output
// format; with one it fills it and returns ICERR_OK.
LRESULT ICCompressQuery(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
LRESULT ICCompressGetFormat(HIC hic, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out);
LRESULT ICCompressGetFormatSize(HIC hic, const BITMAPINFOHEADER* in);
// The most bytes ICCompress writes for one frame.
LRESULT ICCompressGetSize(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
LRESULT ICCompressBegin(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
// Codes one frame into lpData; lpbiOutput->biSizeImage receives its length.
DWORD ICCompress(HIC hic, DWORD dwFlags, BITMAPINFOHEADER* lpbiOutput, void* lpData, const BITMAPINFOHEADER* lpbiInput,
                 const void* lpBits, DWORD* lpckid, DWORD* lpdwFlags, LONG lFrameNum, DWORD dwFrameSize,
                 DWORD dwQuality, const BITMAPINFOHEADER* lpbiPrev, const void* lpPrev);
LRESULT ICCompressEnd(HIC hic);

// Decompression.
LRESULT ICDecompressQuery(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
LRESULT ICDecompressGetFormat(HIC hic, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out);
LRESULT ICDecompressGetFormatSize(HIC hic, const BITMAPINFOHEADER* in);
LRESULT ICDecompressBegin(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
// lpbiFormat->biSizeImage is the length of lpData.
DWORD ICDecompress(HIC hic, DWORD dwFlags, const BITMAPINFOHEADER* lpbiFormat, const void* lpData,
                   const BITMAPINFOHEADER* lpbi, void* lpBits);
LRESULT ICDecompressEnd(HIC hic);

// Bytes of a 24- or 32-bit uncompressed frame (rows padded to 4 bytes); 0 for
// other formats.
DWORD DibImageBytes(const BITMAPINFOHEADER& header);

// ---------------------------------------------------------------- Compressor chooser

// The record the compressor chooser fills (ICCompressorChoose, in the
// chooser library that LoadLibrary("MSVFW32.DLL") gives). cbSize must be
// sizeof(COMPVARS) (64 bytes only on 32-bit systems).
#define ICMF_COMPVARS_VALID 0x00000001
#define ICMF_CHOOSE_KEYFRAME 0x0001
#define ICMF_CHOOSE_DATARATE 0x0002
#define ICMF_CHOOSE_PREVIEW 0x0004
#define ICMF_CHOOSE_ALLCOMPRESSORS 0x0008

struct COMPVARS {
  LONG cbSize;
  DWORD dwFlags;
  HIC hic;  // the chosen compressor opened to compress, its state set
  DWORD fccType;
  DWORD fccHandler;
  BITMAPINFO* lpbiIn;
  BITMAPINFO* lpbiOut;
  LPVOID lpBitsOut;
  LPVOID lpBitsPrev;
  LONG lFrame;
  LONG lKey;       // a key frame every N frames, 0 none chosen
  LONG lDataRate;  // kilobytes per second, 0 none chosen
  LONG lQ;         // 0..10,000
  LONG lKeyCount;
  LPVOID lpState;  // the compressor's state block (ICGetState)
  LONG cbState;
};
using PCOMPVARS = COMPVARS*;
// The two entries of the chooser library, found by name.
using ICCompressorChooseProc = BOOL (*)(HWND owner, UINT flags, LPVOID inputFormat, LPVOID data, PCOMPVARS vars,
                                        LPSTR title);
using ICCompressorFreeProc = void (*)(PCOMPVARS vars);

// ---------------------------------------------------------------- DrawDib

PLAT_DECLARE_HANDLE(HDRAWDIB);

#define DDF_SAME_HDC 0x0004
#define DDF_SAME_DRAW 0x0008
#define DDF_BACKGROUNDPAL 0x0200

HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB hdd);
// Prepares drawing frames of that format; dxDst/dyDst of -1 mean the source size.
BOOL DrawDibBegin(HDRAWDIB hdd, HDC hdc, int dxDst, int dyDst, const BITMAPINFOHEADER* lpbi, int dxSrc, int dySrc,
                  UINT flags);
BOOL DrawDibEnd(HDRAWDIB hdd);
// Draws (a part of) a frame scaled into the destination rectangle. With
// DDF_SAME_DRAW the format and sizes of the last Begin are kept when lpbi matches
// them; otherwise the draw begins again itself. lpBits null: bits follow lpbi.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* lpbi,
                 const void* lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags);

// AVI files through streams.
#include "plat/avifile.h"
