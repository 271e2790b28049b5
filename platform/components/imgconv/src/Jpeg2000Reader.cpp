// JPEG 2000 through openjpeg, from memory: JP2 boxes or a bare codestream
// (told apart by their first bytes). One component is grey, three or more are
// red, green and blue; samples are scaled from their precision to 8 bits.
#include <openjpeg.h>

#include <cstring>

#include "ImageReaders.h"

namespace imgconv {

namespace {

// The cursor that openjpeg reads through. Read, Skip and Seek share it and keep `at` between 0 and
// `size`, so `size - at` cannot wrap. The bytes are borrowed and must outlive the stream.
struct MemoryStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T bytes, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  // openjpeg takes (OPJ_SIZE_T)-1 as the end of the stream. A short count before that is normal:
  // with 10 bytes left and 64 wanted, 10 are copied and returned.
  if (s->at >= s->size) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = bytes < s->size - s->at ? bytes : s->size - s->at;
  std::memcpy(buffer, s->data + s->at, n);
  s->at += n;
  return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T bytes, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  // A step back past the first byte is refused with the cursor unmoved; a step forward stops at
  // the end and returns the distance covered.
  if (bytes < 0) {
    const auto back = static_cast<std::size_t>(-bytes);
    if (back > s->at) return -1;
    s->at -= back;
    return bytes;
  }
  const std::size_t forward = static_cast<std::size_t>(bytes) < s->size - s->at ? static_cast<std::size_t>(bytes) : s->size - s->at;
  s->at += forward;
  return static_cast<OPJ_OFF_T>(forward);
}

OPJ_BOOL Seek(OPJ_OFF_T to, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (to < 0 || static_cast<std::size_t>(to) > s->size) return OPJ_FALSE;
  s->at = static_cast<std::size_t>(to);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

bool IsJp2Box(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSignature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  // The length is tested first, so an empty file's pointer, which may be null, is not read.
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool IsCodestream(const std::uint8_t* data, std::size_t size) {
  return size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
}

// Lifts a signed sample by half its range, clamps it, then scales with rounding: at 4 bits, 8
// gives (8 * 255 + 7) / 15 = 136. Needs `prec` from 1 to 16, which keeps `top` above zero and the
// product within 32 bits; ReadJpeg2000 checks this before calling.
std::uint8_t Sample(const opj_image_comp_t& c, std::size_t index) {
  OPJ_INT32 v = c.data[index];
  if (c.sgnd) v += 1 << (c.prec - 1);
  if (v < 0) v = 0;
  const OPJ_INT32 top = (1 << c.prec) - 1;
  if (v > top) v = top;
  return static_cast<std::uint8_t>(c.prec == 8 ? v : (v * 255 + top / 2) / top);
}

// Frees whatever has been created so far, so ReadJpeg2000 can return at any step.
struct Handles {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  ~Handles() {
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
};

}  // namespace

std::optional<RgbImage> ReadJpeg2000(const std::uint8_t* data, std::size_t size) {
  OPJ_CODEC_FORMAT format;
  if (IsJp2Box(data, size)) format = OPJ_CODEC_JP2;
  else if (IsCodestream(data, size)) format = OPJ_CODEC_J2K;
  else return std::nullopt;
  MemoryStream memory{data, size, 0};
  // Declared after `memory` and so destroyed before it: the stream holds a pointer to that cursor.
  Handles h;
  h.codec = opj_create_decompress(format);
  h.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
  if (!h.codec || !h.stream) return std::nullopt;
  opj_set_error_handler(h.codec, Quiet, nullptr);
  opj_set_warning_handler(h.codec, Quiet, nullptr);
  opj_set_info_handler(h.codec, Quiet, nullptr);
  opj_stream_set_user_data(h.stream, &memory, nullptr);
  opj_stream_set_user_data_length(h.stream, size);
  opj_stream_set_read_function(h.stream, Read);
  opj_stream_set_skip_function(h.stream, Skip);
  opj_stream_set_seek_function(h.stream, Seek);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(h.codec, &parameters) || !opj_read_header(h.stream, h.codec, &h.image) || !h.image)
    return std::nullopt;
  // The corners are unsigned, so x1 below x0 would wrap to a huge width. It becomes 0 instead,
  // which IsTakenSize refuses.
  const std::uint64_t width = h.image->x1 > h.image->x0 ? h.image->x1 - h.image->x0 : 0;
  const std::uint64_t height = h.image->y1 > h.image->y0 ? h.image->y1 - h.image->y0 : 0;
  // Tested between header and decode, so the samples of an oversized picture are not decoded.
  if (!IsTakenSize(width, height) || h.image->numcomps == 0) return std::nullopt;
  if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream)) return std::nullopt;
  // With two components only the first is used, as grey.
  const OPJ_UINT32 used = h.image->numcomps >= 3 ? 3 : 1;
  for (OPJ_UINT32 i = 0; i < used; ++i) {
    const opj_image_comp_t& c = h.image->comps[i];
    // Every component used must cover the picture sample for sample.
    if (!c.data || c.w != width || c.h != height || c.prec < 1 || c.prec > 16) return std::nullopt;
  }
  RgbImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgb.resize(static_cast<std::size_t>(width * height) * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width * height); ++i)
    for (int c = 0; c < 3; ++c) image.rgb[i * 3 + c] = Sample(h.image->comps[used == 3 ? c : 0], i);
  return image;
}

}  // namespace imgconv
