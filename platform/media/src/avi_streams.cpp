// The AVI file API over the AVI 1.0 writer (see plat/avifile.h): files,
// their one video stream, and compressed streams coding through the codec
// manager.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "avi_file.h"
#include "handle_set.h"
#include "plat/avifile.h"

namespace {

using plat::media::AviWriter;

// Implements the AVI file calls with reference-counted files and streams that callers hold by
// handle. A file is opened first, then its video stream is created, a compressed stream may be put
// on top, and the format must be set before frames are written, since setting it is what opens the
// AviWriter. Frames written to a compressed stream go through the codec into its buffer and on to
// the source stream, which passes them to the file's writer. A stream holds a reference to what it
// writes into, so handles can be released in any order.
struct AviFile {
  int refs = 1;
  std::string path;
  AviWriter writer;
  bool hasStream = false;
};

// Either `file` or `source` is set, not both. `next` advances only in file streams; a compressed
// stream goes by its source's count, so both share one sequence of positions.
struct AviStream {
  int refs = 1;
  AviFile* file = nullptr;        // a file stream writes here ...
  AviStream* source = nullptr;    // ... a compressed stream into its source
  AVISTREAMINFOA info{};
  bool formatSet = false;
  LONG next = 0;  // the first position not yet written
  // Compressed streams.
  HIC hic = nullptr;
  AVICOMPRESSOPTIONS options{};
  BITMAPINFOHEADER input{};
  BITMAPINFOHEADER coded{};
  std::vector<std::uint8_t> buffer;
};

// One lock for every file and stream: they are few, and a file's frames come
// from one writer at a time.
std::mutex g_lock;
plat::media::HandleSet<AviFile> g_files;
plat::media::HandleSet<AviStream> g_streams;

// Call with g_lock held: the mutex is not recursive, so the helpers here do not take it
// themselves. The last reference completes the file, as the writer adds the index and totals on
// closing.
void ReleaseFile(AviFile* file) {
  if (--file->refs > 0) return;
  if (file->writer.IsOpen()) {
    file->writer.Close();
  } else {
    // Created but never given a format: no frames, and not a readable file.
    std::remove(file->path.c_str());
  }
  g_files.Close(reinterpret_cast<PAVIFILE>(file));
}

// Call with g_lock held. Letting go of a compressed stream passes down the chain: if the caller
// has already released the source and the file, this one call ends the codec, drops the source,
// and closes the file.
void ReleaseStream(AviStream* stream) {
  if (--stream->refs > 0) return;
  if (stream->hic) {
    ICCompressEnd(stream->hic);
    ICClose(stream->hic);
  }
  if (stream->source) ReleaseStream(stream->source);
  if (stream->file) ReleaseFile(stream->file);
  g_streams.Close(reinterpret_cast<PAVISTREAM>(stream));
}

// The length is tested first, so biSize is read only from a block large enough to hold it.
bool IsBitmapFormat(const void* format, LONG bytes) {
  return format && bytes >= LONG(sizeof(BITMAPINFOHEADER)) &&
         static_cast<const BITMAPINFOHEADER*>(format)->biSize >= sizeof(BITMAPINFOHEADER);
}

HRESULT SetFileStreamFormat(AviStream* s, const BITMAPINFOHEADER& format) {
  if (s->info.dwRate == 0 || s->info.dwScale == 0) return AVIERR_BADFORMAT;
  // 64 bits are needed: scale 1001 and rate 30000 multiply out to 10010000000 before the division
  // gives 333666. A rate above 10000000 times the scale gives 0 and is refused below.
  const std::int64_t period100ns = std::int64_t(10000000) * s->info.dwScale / s->info.dwRate;
  if (period100ns <= 0) return AVIERR_BADFORMAT;
  if (!s->file->writer.Open(s->file->path, format, period100ns)) return AVIERR_FILEWRITE;
  return AVIERR_OK;
}

HRESULT SetCompressedFormat(AviStream* s, const BITMAPINFOHEADER& input) {
  BITMAPINFOHEADER coded{};
  if (ICCompressGetFormat(s->hic, &input, &coded) != ICERR_OK) return AVIERR_BADFORMAT;
  if (ICCompressBegin(s->hic, &input, &coded) != ICERR_OK) return AVIERR_COMPRESSOR;
  AviStream* source = s->source;
  // Two compressed streams may have been made over one source before either had a format. The
  // first to get here decides the file's format and the other is refused.
  if (source->formatSet) return AVIERR_UNSUPPORTED;
  if (HRESULT r = SetFileStreamFormat(source, coded); r != AVIERR_OK) return r;
  source->formatSet = true;
  s->input = input;
  s->coded = coded;
  // Sized once for the largest frame the codec announces, then used again for each frame.
  s->buffer.resize(std::size_t(ICCompressGetSize(s->hic, &input, &coded)));
  return AVIERR_OK;
}

// Writes one chunk at `position` into a file stream, empty chunks first for
// the positions skipped.
HRESULT WriteAt(AviStream* s, LONG position, const void* data, std::size_t bytes, bool key) {
  // Positions only move forward. With next at 3, a frame for 5 first writes empty chunks at 3 and
  // 4, then itself, and next becomes 6. This keeps a chunk's place in the index equal to its
  // position.
  if (position < s->next) return AVIERR_BADPARAM;
  AviWriter& writer = s->file->writer;
  for (; s->next < position; ++s->next)
    if (!writer.WriteFrame(nullptr, 0, false)) return AVIERR_FILEWRITE;
  if (!writer.WriteFrame(data, bytes, key)) return AVIERR_FILEWRITE;
  ++s->next;
  return AVIERR_OK;
}

HRESULT WriteCompressed(AviStream* s, LONG position, const void* bits, LONG bytes) {
  // WriteAt tests this too, but here it comes before the codec runs, so a refused frame does not
  // disturb the codec's state.
  if (position < s->source->next) return AVIERR_BADPARAM;
  const BITMAPINFOHEADER& in = s->input;
  // Bitmap rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
  const std::size_t stride = (std::size_t(in.biWidth) * in.biBitCount / 8 + 3) & ~std::size_t(3);
  if (std::size_t(bytes) < stride * std::size_t(in.biHeight < 0 ? -in.biHeight : in.biHeight)) return AVIERR_BADSIZE;
  // A copy for each frame, because the codec reports the compressed size in biSizeImage and
  // s->coded must keep the agreed format.
  BITMAPINFOHEADER out = s->coded;
  DWORD flags = 0;
  // The first frame of a stream is a key frame, so a player can start there.
  const DWORD forceKey = s->source->next == 0 ? ICCOMPRESS_KEYFRAME : 0;
  if (ICCompress(s->hic, forceKey, &out, s->buffer.data(), &s->input, bits, nullptr, &flags, position, 0,
                 s->options.dwQuality, nullptr, nullptr) != DWORD(ICERR_OK))
    return AVIERR_COMPRESSOR;
  return WriteAt(s->source, position, s->buffer.data(), out.biSizeImage, flags & AVIIF_KEYFRAME);
}

// Applies the options to a compressor's state: the state block first, then
// the rates the flags name.
bool ApplyOptions(HIC hic, const AVICOMPRESSOPTIONS& o) {
  if (o.lpParms && o.cbParms && ICSetState(hic, o.lpParms, o.cbParms) == 0) return false;
  DWORD state[4] = {};  // version, quality, key frame every, bytes per second
  static_assert(sizeof(state) == kCodecStateBytes);
  // Read back after the caller's block is applied, so only the values named by the flags change
  // and the others are written back as they were. ICSetState returns the bytes it used, so 0 means
  // failure.
  if (ICGetState(hic, state, sizeof(state)) != ICERR_OK) return false;
  if (o.dwFlags & AVICOMPRESSF_KEYFRAMES) state[2] = o.dwKeyFrameEvery;
  if (o.dwFlags & AVICOMPRESSF_DATARATE) state[3] = o.dwBytesPerSecond;
  return ICSetState(hic, state, sizeof(state)) != 0;
}

}  // namespace

DWORD VideoForWindowsVersion() { return 0x010A0000; }
// Nothing needs setting up or tearing down: the lock and the handle sets are static objects.
void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpen(PAVIFILE* ppfile, LPCSTR szFile, UINT mode, CLSID* pclsidHandler) {
  (void)pclsidHandler;
  if (!ppfile) return AVIERR_BADPARAM;
  *ppfile = nullptr;
  if (!szFile || !*szFile) return AVIERR_BADPARAM;
  // Files are written here, never read.
  if (!(mode & OF_CREATE) || !(mode & (OF_WRITE | OF_READWRITE))) return AVIERR_UNSUPPORTED;
  // Creating the file here reports a bad path at once instead of when the format is set. It also
  // empties an existing file of that name.
  std::FILE* probe = std::fopen(szFile, "wb");
  if (!probe) return AVIERR_FILEOPEN;
  std::fclose(probe);
  auto* file = new AviFile;
  file->path = szFile;
  std::lock_guard lock(g_lock);
  *ppfile = g_files.Add<PAVIFILE>(file);
  return AVIERR_OK;
}

HRESULT AVIFileCreateStream(PAVIFILE pfile, PAVISTREAM* ppavi, const AVISTREAMINFOA* psi) {
  if (!ppavi || !psi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  std::lock_guard lock(g_lock);
  AviFile* file = g_files.Find(pfile);
  if (!file) return AVIERR_BADHANDLE;
  // hasStream is not cleared when the stream is released, so a file takes one stream in its whole
  // life.
  if (psi->fccType != streamtypeVIDEO || file->hasStream) return AVIERR_UNSUPPORTED;
  if (psi->dwRate == 0 || psi->dwScale == 0) return AVIERR_BADPARAM;
  auto* stream = new AviStream;
  stream->file = file;
  stream->info = *psi;
  ++file->refs;
  file->hasStream = true;
  *ppavi = g_streams.Add<PAVISTREAM>(stream);
  return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource, const AVICOMPRESSOPTIONS* lpOptions,
                                CLSID* pclsidHandler) {
  (void)pclsidHandler;
  if (!ppsCompressed || !lpOptions) return AVIERR_BADPARAM;
  *ppsCompressed = nullptr;
  std::lock_guard lock(g_lock);
  AviStream* source = g_streams.Find(psSource);
  if (!source) return AVIERR_BADHANDLE;
  // The source must be a file stream, so compressed streams cannot be stacked.
  if (!source->file || source->formatSet) return AVIERR_UNSUPPORTED;
  HIC hic = ICOpen(ICTYPE_VIDEO, lpOptions->fccHandler, ICMODE_COMPRESS);
  if (!hic) return AVIERR_NOCOMPRESSOR;
  // Until a stream holds the compressor it must be closed here on failure; after that
  // ReleaseStream closes it.
  if (!ApplyOptions(hic, *lpOptions)) {
    ICClose(hic);
    return AVIERR_BADPARAM;
  }
  auto* stream = new AviStream;
  stream->source = source;
  stream->info = source->info;
  stream->hic = hic;
  // A shallow copy: lpParms still points into the caller's memory, but it was used up in
  // ApplyOptions and only dwQuality is read later.
  stream->options = *lpOptions;
  ++source->refs;
  *ppsCompressed = g_streams.Add<PAVISTREAM>(stream);
  return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat) {
  std::lock_guard lock(g_lock);
  AviStream* s = g_streams.Find(pavi);
  if (!s) return AVIERR_BADHANDLE;
  if (!IsBitmapFormat(lpFormat, cbFormat) || lPos != 0) return AVIERR_BADFORMAT;
  // The format of a stream never changes once set.
  if (s->formatSet) return AVIERR_UNSUPPORTED;
  const auto& format = *static_cast<const BITMAPINFOHEADER*>(lpFormat);
  const HRESULT r = s->hic ? SetCompressedFormat(s, format) : SetFileStreamFormat(s, format);
  // Set only on success, so the caller may try again with another format after a failure.
  if (r == AVIERR_OK) s->formatSet = true;
  return r;
}

HRESULT AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, DWORD dwFlags,
                       LONG* plSampWritten, LONG* plBytesWritten) {
  // Cleared before any check, so each error return reports nothing written.
  if (plSampWritten) *plSampWritten = 0;
  if (plBytesWritten) *plBytesWritten = 0;
  std::lock_guard lock(g_lock);
  AviStream* s = g_streams.Find(pavi);
  if (!s) return AVIERR_BADHANDLE;
  if (!s->formatSet) return AVIERR_BADFORMAT;
  if (lSamples != 1 || lStart < 0 || cbBuffer < 0 || (!lpBuffer && cbBuffer)) return AVIERR_BADPARAM;
  // A compressed stream ignores dwFlags: the codec decides which frames are key frames.
  const HRESULT r = s->hic ? WriteCompressed(s, lStart, lpBuffer, cbBuffer)
                           : WriteAt(s, lStart, lpBuffer, std::size_t(cbBuffer), dwFlags & AVIIF_KEYFRAME);
  if (r != AVIERR_OK) return r;
  if (plSampWritten) *plSampWritten = 1;
  // Counts the caller's bytes, not the compressed size or any empty chunks written before the
  // frame.
  if (plBytesWritten) *plBytesWritten = cbBuffer;
  return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM pavi) {
  std::lock_guard lock(g_lock);
  AviStream* s = g_streams.Find(pavi);
  if (!s) return 0;
  // Taken before the release, since the stream must not be touched after its last reference is
  // gone.
  const int left = s->refs - 1;
  ReleaseStream(s);
  return ULONG(left);
}

// A file whose stream is still held stays open, and frames can still be written; it is completed
// when that stream goes.
ULONG AVIFileRelease(PAVIFILE pfile) {
  std::lock_guard lock(g_lock);
  AviFile* file = g_files.Find(pfile);
  if (!file) return 0;
  const int left = file->refs - 1;
  ReleaseFile(file);
  return ULONG(left);
}
