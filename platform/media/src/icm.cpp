// The codec manager: handles of the one installed compressor ("vidc"/"X264"),
// format negotiation and the compress/decompress calls (see plat/vfw.h).
#include <algorithm>
#include <cstring>
#include "h264.h"
#include "handle_set.h"
#include "plat/vfw.h"

namespace {

using plat::media::DecodeResult;
using plat::media::FrameLayout;

struct Codec {
  UINT mode = 0;
  FrameLayout compressLayout;
  plat::media::H264Encoder encoder;
  FrameLayout decompressLayout;
  plat::media::H264Decoder decoder;
};

plat::media::HandleSet<Codec> g_handles;

Codec* FromHandle(HIC hic) { return g_handles.Find(hic); }

constexpr LONG kMaxSide = 4096;

LONG AbsHeight(const BITMAPINFOHEADER* h) { return h->biHeight < 0 ? -h->biHeight : h->biHeight; }

// A whole header of a size the coder takes: 4:2:0 coding needs even sides.
bool CodableHeader(const BITMAPINFOHEADER* h) {
  if (!h || h->biSize < sizeof(BITMAPINFOHEADER)) return false;
  const LONG height = AbsHeight(h);
  return h->biWidth > 0 && height > 0 && h->biWidth <= kMaxSide && height <= kMaxSide && h->biWidth % 2 == 0 &&
         height % 2 == 0;
}

bool IsRgbFrame(const BITMAPINFOHEADER* h) {
  return CodableHeader(h) && h->biCompression == BI_RGB && h->biBitCount == 24;
}

bool IsX264Stream(const BITMAPINFOHEADER* h) { return CodableHeader(h) && h->biCompression == ICHANDLER_X264; }

FrameLayout LayoutOf(const BITMAPINFOHEADER* h) {
  return FrameLayout{.width = h->biWidth, .height = AbsHeight(h), .bottomUp = h->biHeight > 0};
}

bool SameSize(const BITMAPINFOHEADER* a, const BITMAPINFOHEADER* b) {
  return a->biWidth == b->biWidth && AbsHeight(a) == AbsHeight(b);
}

DWORD EffectiveQuality(DWORD quality) {
  if (quality == ICQUALITY_DEFAULT) return kX264DefaultQuality;
  return std::min<DWORD>(quality, ICQUALITY_HIGH);
}

DWORD CompressBound(const BITMAPINFOHEADER* in) {
  // The raw 24-bit frame plus room for headers: x264's worst case (raw
  // macroblocks of 4:2:0) is half of that.
  return DWORD(LayoutOf(in).Bytes() + 4096);
}

// The 40-byte header of a frame of `in`'s size, upright height, in `compression`.
void FillFrameHeader(BITMAPINFOHEADER* out, const BITMAPINFOHEADER* in, DWORD compression) {
  *out = BITMAPINFOHEADER{};
  out->biSize = sizeof(BITMAPINFOHEADER);
  out->biWidth = in->biWidth;
  out->biHeight = AbsHeight(in);
  out->biPlanes = 1;
  out->biBitCount = 24;
  out->biCompression = compression;
}

void FillWide(WCHAR* field, std::size_t capacity, const char* text) {
  std::size_t i = 0;
  for (; text[i] && i + 1 < capacity; ++i) field[i] = WCHAR(text[i]);
  field[i] = 0;
}

}  // namespace

float X264QualityToCrf(DWORD quality) {
  // 0 -> 40 (small, blurred), 10,000 -> 10 (near transparent); 3,000 -> 31.
  const DWORD q = EffectiveQuality(quality);
  return 40.0f - 30.0f * float(q) / float(ICQUALITY_HIGH);
}

DWORD DibImageBytes(const BITMAPINFOHEADER& h) {
  if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0) return 0;
  const std::size_t stride = (std::size_t(h.biWidth) * h.biBitCount / 8 + 3) & ~std::size_t(3);
  return DWORD(stride * std::size_t(AbsHeight(&h)));
}

BOOL ICInfo(DWORD fccType, DWORD fccHandlerOrIndex, ICINFO* info) {
  if (!info || (fccType != ICTYPE_VIDEO && fccType != 0)) return FALSE;
  // Small values are positions in the list of installed compressors.
  if (fccHandlerOrIndex != 0 && fccHandlerOrIndex != ICHANDLER_X264) return FALSE;
  std::memset(info, 0, sizeof(*info));
  info->dwSize = sizeof(ICINFO);
  info->fccType = ICTYPE_VIDEO;
  info->fccHandler = ICHANDLER_X264;
  info->dwFlags = VIDCF_QUALITY | VIDCF_TEMPORAL | VIDCF_FASTTEMPORALC;
  info->dwVersion = 1;
  info->dwVersionICM = 0x0104;
  FillWide(info->szName, 16, "X264");
  FillWide(info->szDescription, 128, "X264 H.264 video codec");
  FillWide(info->szDriver, 128, "plat_media");
  return TRUE;
}

HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT mode) {
  if (fccType != ICTYPE_VIDEO) return nullptr;
  // Handlers compare without regard to letter case, as four-character codes of
  // codecs are written both ways.
  auto upper = [](DWORD code) {
    DWORD r = 0;
    for (int i = 0; i < 4; ++i) {
      char c = char((code >> (8 * i)) & 0xFF);
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      r |= DWORD(BYTE(c)) << (8 * i);
    }
    return r;
  };
  if (upper(fccHandler) != ICHANDLER_X264) return nullptr;
  if (mode < ICMODE_COMPRESS || mode > ICMODE_FASTCOMPRESS) return nullptr;
  auto* codec = new Codec;
  codec->mode = mode;
  return g_handles.Add<HIC>(codec);
}

HIC ICLocate(DWORD fccType, DWORD fccHandler, const BITMAPINFOHEADER* lpbiIn, const BITMAPINFOHEADER* lpbiOut,
             WORD mode) {
  (void)fccHandler;  // one compressor: it is the preferred one and the fallback
  if (fccType != ICTYPE_VIDEO) return nullptr;
  HIC hic = ICOpen(ICTYPE_VIDEO, ICHANDLER_X264, mode);
  if (!hic) return nullptr;
  LRESULT ok = ICERR_UNSUPPORTED;
  if (mode == ICMODE_COMPRESS || mode == ICMODE_FASTCOMPRESS) ok = ICCompressQuery(hic, lpbiIn, lpbiOut);
  if (mode == ICMODE_DECOMPRESS || mode == ICMODE_FASTDECOMPRESS) ok = ICDecompressQuery(hic, lpbiIn, lpbiOut);
  if (ok != ICERR_OK) {
    ICClose(hic);
    return nullptr;
  }
  return hic;
}

LRESULT ICGetInfo(HIC hic, ICINFO* info, DWORD size) {
  if (!FromHandle(hic) || !info || size < sizeof(ICINFO)) return 0;
  ICInfo(ICTYPE_VIDEO, ICHANDLER_X264, info);
  return sizeof(ICINFO);
}

LRESULT ICClose(HIC hic) { return g_handles.Close(hic) ? ICERR_OK : ICERR_BADHANDLE; }

// ------------------------------------------------------------------ compress

LRESULT ICCompressQuery(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  if (!FromHandle(hic)) return ICERR_BADHANDLE;
  if (!IsRgbFrame(in)) return ICERR_BADFORMAT;
  if (out && (!IsX264Stream(out) || !SameSize(in, out))) return ICERR_BADFORMAT;
  return ICERR_OK;
}

LRESULT ICCompressGetFormatSize(HIC hic, const BITMAPINFOHEADER* in) { return ICCompressGetFormat(hic, in, nullptr); }

LRESULT ICCompressGetFormat(HIC hic, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
  if (LRESULT r = ICCompressQuery(hic, in, nullptr); r != ICERR_OK) return r;
  if (!out) return sizeof(BITMAPINFOHEADER);
  FillFrameHeader(out, in, ICHANDLER_X264);
  out->biSizeImage = CompressBound(in);
  return ICERR_OK;
}

LRESULT ICCompressGetSize(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  (void)out;
  if (ICCompressQuery(hic, in, nullptr) != ICERR_OK) return 0;
  return CompressBound(in);
}

LRESULT ICCompressBegin(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  if (LRESULT r = ICCompressQuery(hic, in, out); r != ICERR_OK) return r;
  Codec* codec = FromHandle(hic);
  if (codec->mode != ICMODE_COMPRESS && codec->mode != ICMODE_FASTCOMPRESS) return ICERR_UNSUPPORTED;
  codec->compressLayout = LayoutOf(in);
  if (!codec->encoder.Begin(codec->compressLayout, X264QualityToCrf(ICQUALITY_DEFAULT), kX264KeyInterval))
    return ICERR_MEMORY;
  return ICERR_OK;
}

DWORD ICCompress(HIC hic, DWORD dwFlags, BITMAPINFOHEADER* lpbiOutput, void* lpData, const BITMAPINFOHEADER* lpbiInput,
                 const void* lpBits, DWORD* lpckid, DWORD* lpdwFlags, LONG lFrameNum, DWORD dwFrameSize,
                 DWORD dwQuality, const BITMAPINFOHEADER* lpbiPrev, const void* lpPrev) {
  (void)lFrameNum, (void)dwFrameSize, (void)lpbiPrev, (void)lpPrev;
  Codec* codec = FromHandle(hic);
  if (!codec) return DWORD(ICERR_BADHANDLE);
  if (!codec->encoder.Begun()) return DWORD(ICERR_ERROR);
  if (!lpbiOutput || !lpData || !lpBits || !IsRgbFrame(lpbiInput)) return DWORD(ICERR_BADPARAM);
  const FrameLayout& l = codec->compressLayout;
  if (LayoutOf(lpbiInput).width != l.width || AbsHeight(lpbiInput) != l.height ||
      (lpbiInput->biHeight > 0) != l.bottomUp)
    return DWORD(ICERR_BADFORMAT);
  bool key = false;
  const long size = codec->encoder.Encode(static_cast<const std::uint8_t*>(lpBits), dwFlags & ICCOMPRESS_KEYFRAME,
                                          X264QualityToCrf(dwQuality), static_cast<std::uint8_t*>(lpData),
                                          CompressBound(lpbiInput), &key);
  if (size == -2) return DWORD(ICERR_BADSIZE);
  if (size < 0) return DWORD(ICERR_ERROR);
  lpbiOutput->biSizeImage = DWORD(size);
  if (lpdwFlags) *lpdwFlags = key ? AVIIF_KEYFRAME : 0;
  if (lpckid) *lpckid = 0;
  return DWORD(ICERR_OK);
}

LRESULT ICCompressEnd(HIC hic) {
  Codec* codec = FromHandle(hic);
  if (!codec) return ICERR_BADHANDLE;
  codec->encoder.End();
  return ICERR_OK;
}

// ---------------------------------------------------------------- decompress

LRESULT ICDecompressQuery(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  if (!FromHandle(hic)) return ICERR_BADHANDLE;
  if (!IsX264Stream(in)) return ICERR_BADFORMAT;
  if (out && (!IsRgbFrame(out) || !SameSize(in, out))) return ICERR_BADFORMAT;
  return ICERR_OK;
}

LRESULT ICDecompressGetFormatSize(HIC hic, const BITMAPINFOHEADER* in) {
  return ICDecompressGetFormat(hic, in, nullptr);
}

LRESULT ICDecompressGetFormat(HIC hic, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
  if (LRESULT r = ICDecompressQuery(hic, in, nullptr); r != ICERR_OK) return r;
  if (!out) return sizeof(BITMAPINFOHEADER);
  FillFrameHeader(out, in, BI_RGB);
  out->biSizeImage = DibImageBytes(*out);
  return ICERR_OK;
}

LRESULT ICDecompressBegin(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  if (!out) return ICERR_BADPARAM;
  if (LRESULT r = ICDecompressQuery(hic, in, out); r != ICERR_OK) return r;
  Codec* codec = FromHandle(hic);
  if (codec->mode != ICMODE_DECOMPRESS && codec->mode != ICMODE_FASTDECOMPRESS) return ICERR_UNSUPPORTED;
  codec->decompressLayout = LayoutOf(out);
  if (!codec->decoder.Begin(codec->decompressLayout)) return ICERR_MEMORY;
  return ICERR_OK;
}

DWORD ICDecompress(HIC hic, DWORD dwFlags, const BITMAPINFOHEADER* lpbiFormat, const void* lpData,
                   const BITMAPINFOHEADER* lpbi, void* lpBits) {
  (void)dwFlags;
  Codec* codec = FromHandle(hic);
  if (!codec) return DWORD(ICERR_BADHANDLE);
  if (!codec->decoder.Begun()) return DWORD(ICERR_ERROR);
  if (!lpbiFormat || !lpData || !lpbi || !lpBits || lpbiFormat->biSizeImage == 0) return DWORD(ICERR_BADPARAM);
  // The output must be the format decompression began with: that is the size
  // of the caller's buffer, and nothing is written past it.
  const FrameLayout& l = codec->decompressLayout;
  if (!IsRgbFrame(lpbi) || lpbi->biWidth != l.width || AbsHeight(lpbi) != l.height ||
      (lpbi->biHeight > 0) != l.bottomUp)
    return DWORD(ICERR_BADFORMAT);
  switch (codec->decoder.Decode(static_cast<const std::uint8_t*>(lpData), lpbiFormat->biSizeImage,
                                static_cast<std::uint8_t*>(lpBits))) {
    case DecodeResult::kOk:
      return DWORD(ICERR_OK);
    case DecodeResult::kWrongSize:
      return DWORD(ICERR_BADFORMAT);
    case DecodeResult::kNoPicture:
    case DecodeResult::kDamaged:
      break;
  }
  return DWORD(ICERR_ERROR);
}

LRESULT ICDecompressEnd(HIC hic) {
  Codec* codec = FromHandle(hic);
  if (!codec) return ICERR_BADHANDLE;
  codec->decoder.End();
  return ICERR_OK;
}
