// The codec manager: handles of the installed compressors ("vidc": X264,
// MP43, DIV3, MSVC),
// format negotiation and the compress/decompress calls (see plat/vfw.h).
#include <algorithm>
#include <cstring>
#include "h264.h"
#include "handle_set.h"
#include "lavc_codec.h"
#include "plat/vfw.h"

namespace {

using plat::media::DecodeResult;
using plat::media::FrameLayout;
using plat::media::LavcFamily;

// The installed compressors, in ICInfo's order. MP43 and DIV3 are one coder
// writing the four-character code it was opened as.
enum class Family { kH264, kMpeg4V3, kVideo1 };
// One row of the table of installed compressors. The handler must be stored in upper case, because
// FindCompressor raises only the code it is asked for and then compares for equality.
struct Compressor {
  FOURCC handler;
  const char* name;
  const char* description;
  Family family;
  int sizeStep;  // the coder's sides are multiples of this
};
// The order has effects: ICInfo counts positions in it and ICLocate tries the rows from the top.
// All rows accept the same RGB input, so a compress request with no known handler and no output
// format gets X264.
constexpr Compressor kCompressors[] = {
    {ICHANDLER_X264, "X264", "X264 H.264 video codec", Family::kH264, 2},
    {ICHANDLER_MP43, "MP43", "MPEG-4 Video Codec V3 (MP43)", Family::kMpeg4V3, 2},
    {ICHANDLER_DIV3, "DIV3", "MPEG-4 Video Codec V3 (DIV3)", Family::kMpeg4V3, 2},
    {ICHANDLER_MSVC, "MSVC", "Video 1 (MSVC)", Family::kVideo1, 4},
};

// Everything but MPEG-4 v3 maps to Video 1, kH264 included, so callers must deal with kH264 before
// they ask.
LavcFamily LavcOf(Family f) { return f == Family::kMpeg4V3 ? LavcFamily::kMpeg4V3 : LavcFamily::kVideo1; }

// The settings ICGetState/ICSetState carry: exactly this layout and version.
struct CodecState {
  // ICGetState and ICSetState copy this struct byte for byte, so the order of the fields is part
  // of the format callers store. The size assertion below does not notice two fields being
  // swapped.
  DWORD version = kCodecStateVersion;
  DWORD quality = ICQUALITY_DEFAULT;
  DWORD keyFrameEvery = 0;   // 0: the compressor's default
  DWORD bytesPerSecond = 0;  // 0: constant quality
};
static_assert(sizeof(CodecState) == kCodecStateBytes);

// What one HIC stands for. Compression and decompression keep separate layouts and coders here,
// and the mode given at ICOpen decides which of the two Begin calls is accepted.
struct Codec {
  UINT mode = 0;
  // Points into kCompressors and is never freed. ICOpen sets it before the handle is published, so
  // code that got a Codec from FromHandle can follow it without a null check.
  const Compressor* kind = nullptr;
  CodecState state;
  // Compression: the caller's frame format, the coder's (padded) layout, and
  // the prepared frame when the two differ.
  BITMAPINFOHEADER compressIn{};
  FrameLayout compressLayout;
  bool prepare = false;
  std::vector<std::uint8_t> prepared;
  // Only one of the two encoders is ever begun for a handle, the one that matches kind->family.
  plat::media::H264Encoder encoder;
  plat::media::LavcEncoder lavc;
  // The exact shape of the caller's output buffer, fixed by ICDecompressBegin and compared with
  // every later ICDecompress call.
  FrameLayout decompressLayout;
  plat::media::H264Decoder decoder;

  bool EncoderBegun() const { return kind->family == Family::kH264 ? encoder.Begun() : lavc.Begun(); }
};

// Owns each Codec from ICOpen until ICClose deletes it. The set's lock covers only the lookup, so
// a handle must not be closed while another thread is still inside a call with it.
plat::media::HandleSet<Codec> g_handles;

Codec* FromHandle(HIC hic) { return g_handles.Find(hic); }

// With both sides at most 4096, the largest 24-bit frame is 4096 * 4096 * 3 = 50,331,648 bytes, so
// image sizes fit easily into a DWORD. The limit is also a multiple of every sizeStep, so padding
// a valid side cannot push it over.
constexpr LONG kMaxSide = 4096;

// A negative biHeight marks a top-down frame, so the sign is orientation and only the magnitude is
// size.
LONG AbsHeight(const BITMAPINFOHEADER* h) { return h->biHeight < 0 ? -h->biHeight : h->biHeight; }

// Works byte by byte and leaves everything outside a..z alone, so digits survive: "mp43" becomes
// "MP43". The cast through BYTE matters where char is signed, since a byte of 0x80 or more would
// otherwise spread its sign over the higher bytes of the result.
DWORD UpperFourCC(DWORD code) {
  DWORD r = 0;
  for (int i = 0; i < 4; ++i) {
    char c = char((code >> (8 * i)) & 0xFF);
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    r |= DWORD(BYTE(c)) << (8 * i);
  }
  return r;
}

// Handlers compare without regard to letter case, as four-character codes of
// codecs are written both ways.
const Compressor* FindCompressor(DWORD handler) {
  for (const Compressor& c : kCompressors)
    if (c.handler == UpperFourCC(handler)) return &c;
  return nullptr;
}

// The gate that the other format checks pass through first. It refuses null, so they can hand over
// a caller's pointer unchecked. A biSize above 40 is accepted, which lets headers with extra data
// behind them through.
bool SidesInRange(const BITMAPINFOHEADER* h) {
  if (!h || h->biSize < sizeof(BITMAPINFOHEADER)) return false;
  const LONG height = AbsHeight(h);
  return h->biWidth > 0 && height > 0 && h->biWidth <= kMaxSide && height <= kMaxSide;
}

bool IsRgbFrame(const BITMAPINFOHEADER* h) {
  return SidesInRange(h) && h->biCompression == BI_RGB &&
         (h->biBitCount == 16 || h->biBitCount == 24 || h->biBitCount == 32);
}

// Rounds up to the next multiple: 321 with step 2 gives 322, 317 with step 4 gives 320, and 320
// stays 320.
LONG PadTo(LONG side, int step) { return (side + step - 1) / step * step; }

// A coded stream of the compressor's family, of a size its coder takes.
bool IsStreamOf(const Compressor* kind, const BITMAPINFOHEADER* h) {
  if (!SidesInRange(h)) return false;
  const Compressor* of = FindCompressor(h->biCompression);
  // Compares families and not codes, so a handle opened as MP43 also takes a DIV3 stream and the
  // other way round.
  return of && of->family == kind->family && h->biWidth % kind->sizeStep == 0 && AbsHeight(h) % kind->sizeStep == 0;
}

FrameLayout LayoutOf(const BITMAPINFOHEADER* h) {
  // FrameLayout computes its stride for 24 bits per pixel, so this may only be used for 24-bit
  // headers. Both callers have made sure of that before.
  return FrameLayout{.width = h->biWidth, .height = AbsHeight(h), .bottomUp = h->biHeight > 0};
}

// The coder's size for a frame: its sides padded to the coder's step.
FrameLayout PaddedLayout(const Compressor* kind, const BITMAPINFOHEADER* in) {
  // Always top-down, because that is the row order PrepareFrame writes. A frame that skips
  // preparation must use LayoutOf instead to keep its own orientation.
  return FrameLayout{.width = PadTo(in->biWidth, kind->sizeStep),
                     .height = PadTo(AbsHeight(in), kind->sizeStep),
                     .bottomUp = false};
}

// Ignores orientation; where that matters the caller compares the signs of biHeight itself.
bool SameSize(const BITMAPINFOHEADER* a, const BITMAPINFOHEADER* b) {
  return a->biWidth == b->biWidth && AbsHeight(a) == AbsHeight(b);
}

// The default marker has to be replaced before the clamp, or it would be treated as an ordinary
// number. Other values above ICQUALITY_HIGH are cut down to it, so the result always lies in the
// coders' range.
DWORD EffectiveQuality(DWORD quality) {
  if (quality == ICQUALITY_DEFAULT) return kX264DefaultQuality;
  return std::min<DWORD>(quality, ICQUALITY_HIGH);
}

// Computed from the padded size. For X264 a 321x241 frame becomes 322x242 with a stride of 968,
// giving 968 * 242 + 4096 = 238,352 bytes. ICCompress uses the same figure as its write limit, so
// the two must stay in step.
DWORD CompressBound(const Compressor* kind, const BITMAPINFOHEADER* in) {
  // The raw 24-bit frame plus room for headers: the coders' worst cases (raw
  // macroblocks of 4:2:0, Video 1's eight colours per 4x4 block) are below it.
  return DWORD(PaddedLayout(kind, in).Bytes() + 4096);
}

// The 40-byte header of a `width` x `height` frame, upright, in `compression`.
void FillFrameHeader(BITMAPINFOHEADER* out, LONG width, LONG height, DWORD compression, WORD bitCount) {
  *out = BITMAPINFOHEADER{};
  out->biSize = sizeof(BITMAPINFOHEADER);
  out->biWidth = width;
  out->biHeight = height;
  out->biPlanes = 1;
  out->biBitCount = bitCount;
  out->biCompression = compression;
}

// Cuts the text to capacity - 1 characters and always ends it with a zero, so capacity must be at
// least 1. The widening is per char, which suits only ASCII text.
void FillWide(WCHAR* field, std::size_t capacity, const char* text) {
  std::size_t i = 0;
  for (; text[i] && i + 1 < capacity; ++i) field[i] = WCHAR(text[i]);
  field[i] = 0;
}

void FillInfo(const Compressor& c, ICINFO* info) {
  std::memset(info, 0, sizeof(*info));
  info->dwSize = sizeof(ICINFO);
  info->fccType = ICTYPE_VIDEO;
  info->fccHandler = c.handler;
  info->dwFlags = VIDCF_QUALITY | VIDCF_TEMPORAL | VIDCF_FASTTEMPORALC;
  info->dwVersion = 1;
  info->dwVersionICM = 0x0104;
  FillWide(info->szName, 16, c.name);
  FillWide(info->szDescription, 128, c.description);
  FillWide(info->szDriver, 128, "plat_media");
}

// The default quality marker is tested separately because it is allowed although it is no value on
// the 0..ICQUALITY_HIGH scale.
bool ValidState(const CodecState& s) {
  return s.version == kCodecStateVersion && (s.quality <= ICQUALITY_HIGH || s.quality == ICQUALITY_DEFAULT) &&
         s.keyFrameEvery <= kMaxKeyFrameEvery && s.bytesPerSecond <= kMaxBytesPerSecond;
}

}  // namespace

float X264QualityToCrf(DWORD quality) {
  // 0 -> 40 (small, blurred), 10,000 -> 10 (near transparent); 3,000 -> 31.
  const DWORD q = EffectiveQuality(quality);
  return 40.0f - 30.0f * float(q) / float(ICQUALITY_HIGH);
}

// Returns 0 for anything but uncompressed 24- or 32-bit frames. Rows are padded to 4 bytes: 5
// pixels of 24 bits take 15 bytes, stored as 16.
DWORD DibImageBytes(const BITMAPINFOHEADER& h) {
  if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0) return 0;
  const std::size_t stride = (std::size_t(h.biWidth) * h.biBitCount / 8 + 3) & ~std::size_t(3);
  return DWORD(stride * std::size_t(AbsHeight(&h)));
}

BOOL ICInfo(DWORD fccType, DWORD fccHandlerOrIndex, ICINFO* info) {
  if (!info || (fccType != ICTYPE_VIDEO && fccType != 0)) return FALSE;
  // Small values are positions in the list of installed compressors.
  constexpr DWORD kCount = sizeof(kCompressors) / sizeof(kCompressors[0]);
  // An index past the end falls through to the code lookup, finds nothing and yields FALSE. A
  // caller can therefore count up from 0 until the call fails to list all compressors.
  const Compressor* c = fccHandlerOrIndex < kCount ? &kCompressors[fccHandlerOrIndex] : FindCompressor(fccHandlerOrIndex);
  if (!c) return FALSE;
  FillInfo(*c, info);
  return TRUE;
}

HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT mode) {
  if (fccType != ICTYPE_VIDEO) return nullptr;
  const Compressor* kind = FindCompressor(fccHandler);
  if (!kind) return nullptr;
  // A range test, so it relies on the numeric order of the ICMODE constants and lets every value
  // between these two through.
  if (mode < ICMODE_COMPRESS || mode > ICMODE_FASTCOMPRESS) return nullptr;
  auto* codec = new Codec;
  codec->mode = mode;
  codec->kind = kind;
  return g_handles.Add<HIC>(codec);
}

namespace {
// Opens a trial handle and keeps it only if the query for the mode's direction accepts the
// formats. A mode that belongs to neither direction leaves ok at ICERR_UNSUPPORTED, so the trial
// handle is closed and nothing leaks.
HIC OpenIfItTakes(DWORD handler, const BITMAPINFOHEADER* lpbiIn, const BITMAPINFOHEADER* lpbiOut, WORD mode) {
  HIC hic = ICOpen(ICTYPE_VIDEO, handler, mode);
  if (!hic) return nullptr;
  LRESULT ok = ICERR_UNSUPPORTED;
  if (mode == ICMODE_COMPRESS || mode == ICMODE_FASTCOMPRESS) ok = ICCompressQuery(hic, lpbiIn, lpbiOut);
  if (mode == ICMODE_DECOMPRESS || mode == ICMODE_FASTDECOMPRESS) ok = ICDecompressQuery(hic, lpbiIn, lpbiOut);
  if (ok == ICERR_OK) return hic;
  ICClose(hic);
  return nullptr;
}
}  // namespace

HIC ICLocate(DWORD fccType, DWORD fccHandler, const BITMAPINFOHEADER* lpbiIn, const BITMAPINFOHEADER* lpbiOut,
             WORD mode) {
  if (fccType != ICTYPE_VIDEO) return nullptr;
  // The preferred compressor first, then every installed one in order. A
  // stream is decoded by the compressor of its own code.
  if (FindCompressor(fccHandler))
    if (HIC hic = OpenIfItTakes(fccHandler, lpbiIn, lpbiOut, mode)) return hic;
  // Needed when the preferred handler is unknown or refuses the stream. Without it a DIV3 stream
  // would be opened by the first compressor of its family in the table, MP43.
  if ((mode == ICMODE_DECOMPRESS || mode == ICMODE_FASTDECOMPRESS) && lpbiIn && FindCompressor(lpbiIn->biCompression))
    if (HIC hic = OpenIfItTakes(lpbiIn->biCompression, lpbiIn, lpbiOut, mode)) return hic;
  for (const Compressor& c : kCompressors)
    if (HIC hic = OpenIfItTakes(c.handler, lpbiIn, lpbiOut, mode)) return hic;
  return nullptr;
}

// Reports failure as 0 and success as the number of bytes filled in, unlike the calls that return
// ICERR codes.
LRESULT ICGetInfo(HIC hic, ICINFO* info, DWORD size) {
  Codec* codec = FromHandle(hic);
  if (!codec || !info || size < sizeof(ICINFO)) return 0;
  FillInfo(*codec->kind, info);
  return sizeof(ICINFO);
}

LRESULT ICClose(HIC hic) { return g_handles.Close(hic) ? ICERR_OK : ICERR_BADHANDLE; }

// --------------------------------------------------------------------- state

LRESULT ICGetStateSize(HIC hic) { return FromHandle(hic) ? LRESULT(sizeof(CodecState)) : 0; }

// A null buffer asks for the size. A larger buffer than needed is accepted here, whereas
// ICSetState insists on the exact size.
LRESULT ICGetState(HIC hic, void* pv, DWORD cb) {
  Codec* codec = FromHandle(hic);
  if (!codec) return ICERR_BADHANDLE;
  if (!pv) return sizeof(CodecState);
  if (cb < sizeof(CodecState)) return ICERR_BADSIZE;
  std::memcpy(pv, &codec->state, sizeof(CodecState));
  return ICERR_OK;
}

// Returns the number of bytes taken, or 0. A new key frame interval or data rate takes effect at
// the next ICCompressBegin, while the quality is read again for every frame that brings none of
// its own.
LRESULT ICSetState(HIC hic, const void* pv, DWORD cb) {
  Codec* codec = FromHandle(hic);
  if (!codec) return 0;
  // Null restores the defaults. This also returns 0, so the result alone does not tell a reset
  // from a refused state.
  if (!pv) {
    codec->state = CodecState{};
    return 0;
  }
  if (cb != sizeof(CodecState)) return 0;
  // Copied into a local first, so that refused settings leave the current ones untouched and the
  // caller's buffer needs no particular alignment.
  CodecState state;
  std::memcpy(&state, pv, sizeof(state));
  if (!ValidState(state)) return 0;
  codec->state = state;
  return sizeof(CodecState);
}

// ------------------------------------------------------------------ compress

LRESULT ICCompressQuery(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  Codec* codec = FromHandle(hic);
  if (!codec) return ICERR_BADHANDLE;
  if (!IsRgbFrame(in)) return ICERR_BADFORMAT;
  if (!out) return ICERR_OK;
  const FrameLayout padded = PaddedLayout(codec->kind, in);
  // The output must have the padded size, not the input's: a 321x240 frame for X264 is only
  // accepted with a 322x240 stream.
  if (!IsStreamOf(codec->kind, out) || out->biWidth != padded.width || AbsHeight(out) != padded.height)
    return ICERR_BADFORMAT;
  return ICERR_OK;
}

LRESULT ICCompressGetFormatSize(HIC hic, const BITMAPINFOHEADER* in) { return ICCompressGetFormat(hic, in, nullptr); }

// With a null `out` the result is the header size, which is how ICCompressGetFormatSize gets its
// answer. Otherwise the header is filled for the padded size.
LRESULT ICCompressGetFormat(HIC hic, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
  if (LRESULT r = ICCompressQuery(hic, in, nullptr); r != ICERR_OK) return r;
  if (!out) return sizeof(BITMAPINFOHEADER);
  const Compressor* kind = FromHandle(hic)->kind;
  const FrameLayout padded = PaddedLayout(kind, in);
  const WORD bits = kind->family == Family::kH264 ? 24 : WORD(plat::media::LavcStreamBitCount(LavcOf(kind->family)));
  FillFrameHeader(out, padded.width, padded.height, kind->handler, bits);
  // An upper bound for allocating the buffer. ICCompress later replaces it with each frame's real
  // length.
  out->biSizeImage = CompressBound(kind, in);
  return ICERR_OK;
}

LRESULT ICCompressGetSize(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  (void)out;
  if (ICCompressQuery(hic, in, nullptr) != ICERR_OK) return 0;
  return CompressBound(FromHandle(hic)->kind, in);
}

// May be called again on a running handle, since the encoder's own Begin ends the previous run. If
// it fails, no encoder is left and ICCompress answers ICERR_ERROR.
LRESULT ICCompressBegin(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  if (LRESULT r = ICCompressQuery(hic, in, out); r != ICERR_OK) return r;
  Codec* codec = FromHandle(hic);
  if (codec->mode != ICMODE_COMPRESS && codec->mode != ICMODE_FASTCOMPRESS) return ICERR_UNSUPPORTED;
  codec->compressIn = *in;
  const FrameLayout padded = PaddedLayout(codec->kind, in);
  // 24-bit frames of the coder's size go in as they are; others are prepared.
  codec->prepare = in->biBitCount != 24 || padded.width != in->biWidth || padded.height != AbsHeight(in);
  // An unprepared frame keeps its orientation and the coder turns it over while converting. So a
  // 24-bit 320x240 bottom-up frame costs no extra copy, while a 32-bit one goes through
  // PrepareFrame.
  codec->compressLayout = codec->prepare ? padded : LayoutOf(in);
  const int keyEvery = codec->state.keyFrameEvery ? int(codec->state.keyFrameEvery) : kX264KeyInterval;
  const bool begun =
      codec->kind->family == Family::kH264
          ? codec->encoder.Begin(codec->compressLayout, X264QualityToCrf(codec->state.quality), keyEvery)
          : codec->lavc.Begin(LavcOf(codec->kind->family), codec->compressLayout, keyEvery,
                              codec->state.bytesPerSecond);
  return begun ? ICERR_OK : ICERR_MEMORY;
}

DWORD ICCompress(HIC hic, DWORD dwFlags, BITMAPINFOHEADER* lpbiOutput, void* lpData, const BITMAPINFOHEADER* lpbiInput,
                 const void* lpBits, DWORD* lpckid, DWORD* lpdwFlags, LONG lFrameNum, DWORD dwFrameSize,
                 DWORD dwQuality, const BITMAPINFOHEADER* lpbiPrev, const void* lpPrev) {
  (void)lFrameNum, (void)dwFrameSize, (void)lpbiPrev, (void)lpPrev;
  Codec* codec = FromHandle(hic);
  if (!codec) return DWORD(ICERR_BADHANDLE);
  if (!codec->EncoderBegun()) return DWORD(ICERR_ERROR);
  if (!lpbiOutput || !lpData || !lpBits || !IsRgbFrame(lpbiInput)) return DWORD(ICERR_BADPARAM);
  const BITMAPINFOHEADER& begun = codec->compressIn;
  // The layout and the preparation step were fixed at begin, so a frame of another size, depth or
  // orientation would be read with the wrong stride or upside down.
  if (!SameSize(lpbiInput, &begun) || lpbiInput->biBitCount != begun.biBitCount ||
      (lpbiInput->biHeight > 0) != (begun.biHeight > 0))
    return DWORD(ICERR_BADFORMAT);
  const auto* bits = static_cast<const std::uint8_t*>(lpBits);
  if (codec->prepare) {
    plat::media::PrepareFrame(bits, begun.biWidth, AbsHeight(&begun), begun.biBitCount, begun.biHeight > 0,
                              codec->compressLayout, &codec->prepared);
    bits = codec->prepared.data();
  }
  // A frame's own quality, else the state's.
  const DWORD quality = EffectiveQuality(dwQuality != ICQUALITY_DEFAULT ? dwQuality : codec->state.quality);
  bool key = false;
  const bool forceKey = dwFlags & ICCOMPRESS_KEYFRAME;
  auto* out = static_cast<std::uint8_t*>(lpData);
  // The limit is not taken from the caller: lpData must have room for as many bytes as
  // ICCompressGetSize reports.
  const DWORD capacity = CompressBound(codec->kind, lpbiInput);
  const long size = codec->kind->family == Family::kH264
                        ? codec->encoder.Encode(bits, forceKey, X264QualityToCrf(quality), out, capacity, &key)
                        : codec->lavc.Encode(bits, forceKey, quality, out, capacity, &key);
  // Must come before the general test for negative sizes, which would otherwise swallow the "does
  // not fit" case.
  if (size == -2) return DWORD(ICERR_BADSIZE);
  if (size < 0) return DWORD(ICERR_ERROR);
  // The one field of the output header that changes. ICDecompress expects the data length in the
  // same field of its format header.
  lpbiOutput->biSizeImage = DWORD(size);
  if (lpdwFlags) *lpdwFlags = key ? AVIIF_KEYFRAME : 0;
  if (lpckid) *lpckid = 0;
  return DWORD(ICERR_OK);
}

// Ending both is simpler than choosing, and End does nothing on an encoder that was not begun.
LRESULT ICCompressEnd(HIC hic) {
  Codec* codec = FromHandle(hic);
  if (!codec) return ICERR_BADHANDLE;
  codec->encoder.End();
  codec->lavc.End();
  return ICERR_OK;
}

// ---------------------------------------------------------------- decompress

namespace {
// A 24-bit frame of the stream's size, as the decoders give.
bool IsDecodedFrame(const BITMAPINFOHEADER* h) { return IsRgbFrame(h) && h->biBitCount == 24; }
}  // namespace

LRESULT ICDecompressQuery(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  Codec* codec = FromHandle(hic);
  if (!codec) return ICERR_BADHANDLE;
  if (!IsStreamOf(codec->kind, in)) return ICERR_BADFORMAT;
  // Decoding neither scales nor changes depth, so the output must be 24-bit and of the stream's
  // size. Either orientation will do.
  if (out && (!IsDecodedFrame(out) || !SameSize(in, out))) return ICERR_BADFORMAT;
  return ICERR_OK;
}

LRESULT ICDecompressGetFormatSize(HIC hic, const BITMAPINFOHEADER* in) {
  return ICDecompressGetFormat(hic, in, nullptr);
}

LRESULT ICDecompressGetFormat(HIC hic, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
  if (LRESULT r = ICDecompressQuery(hic, in, nullptr); r != ICERR_OK) return r;
  if (!out) return sizeof(BITMAPINFOHEADER);
  FillFrameHeader(out, in->biWidth, AbsHeight(in), BI_RGB, 24);
  out->biSizeImage = DibImageBytes(*out);
  return ICERR_OK;
}

LRESULT ICDecompressBegin(HIC hic, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  // Unlike in compression the output format is required, because the decoder's row layout comes
  // from it alone.
  if (!out) return ICERR_BADPARAM;
  if (LRESULT r = ICDecompressQuery(hic, in, out); r != ICERR_OK) return r;
  Codec* codec = FromHandle(hic);
  if (codec->mode != ICMODE_DECOMPRESS && codec->mode != ICMODE_FASTDECOMPRESS) return ICERR_UNSUPPORTED;
  codec->decompressLayout = LayoutOf(out);
  const Family family = codec->kind->family;
  // 0 selects H.264 in H264Decoder::Begin. The other families pass their libavcodec id and bit
  // count through the same decoder class.
  const int id = family == Family::kH264 ? 0 : plat::media::LavcDecoderId(LavcOf(family));
  const int bits = family == Family::kH264 ? 0 : plat::media::LavcStreamBitCount(LavcOf(family));
  if (!codec->decoder.Begin(codec->decompressLayout, id, bits)) return ICERR_MEMORY;
  return ICERR_OK;
}

DWORD ICDecompress(HIC hic, DWORD dwFlags, const BITMAPINFOHEADER* lpbiFormat, const void* lpData,
                   const BITMAPINFOHEADER* lpbi, void* lpBits) {
  (void)dwFlags;
  Codec* codec = FromHandle(hic);
  if (!codec) return DWORD(ICERR_BADHANDLE);
  if (!codec->decoder.Begun()) return DWORD(ICERR_ERROR);
  // biSizeImage is the length of the coded data, so a header without it gives the decoder nothing
  // to read.
  if (!lpbiFormat || !lpData || !lpbi || !lpBits || lpbiFormat->biSizeImage == 0) return DWORD(ICERR_BADPARAM);
  // The output must be the format decompression began with: that is the size
  // of the caller's buffer, and nothing is written past it.
  const FrameLayout& l = codec->decompressLayout;
  if (!IsDecodedFrame(lpbi) || lpbi->biWidth != l.width || AbsHeight(lpbi) != l.height ||
      (lpbi->biHeight > 0) != l.bottomUp)
    return DWORD(ICERR_BADFORMAT);
  // The decoder writes to lpBits only when it returns kOk, so after an error the caller's previous
  // picture is still intact.
  switch (codec->decoder.Decode(static_cast<const std::uint8_t*>(lpData), lpbiFormat->biSizeImage,
                                static_cast<std::uint8_t*>(lpBits))) {
    case DecodeResult::kOk:
      return DWORD(ICERR_OK);
    case DecodeResult::kWrongSize:
      return DWORD(ICERR_BADFORMAT);
    // No picture yet is reported as an error too, so a stream joined between key frames keeps
    // returning ICERR_ERROR until its first key frame arrives.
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
