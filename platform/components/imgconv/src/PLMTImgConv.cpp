// PLMTImgConv_ToBitmap: the reader by the file's own first bytes (not its
// name), then the BMP written whole, or nothing.
#include "PLMTImgConv.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "ImageReaders.h"
#include "plat/files.h"

namespace {

constexpr std::size_t kMaxFileBytes = 512u * 1024 * 1024;

// Fills `bytes` with the whole file. The size is checked before the buffer is allocated, and a
// read that comes up short fails. An empty file succeeds here and is left for Decode to refuse.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) return false;
  in.seekg(0);
  bytes.resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size)) || size == 0;
}

// A PNM or PCX signature settles the reader, and its refusal is final. A damaged JPEG 2000 file
// still goes on to ReadWbmp, because an empty result does not tell "another format" from "broken".
std::optional<imgconv::RgbImage> Decode(const std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6') return imgconv::ReadPnm(data, size);
  if (size >= 1 && data[0] == 0x0A) return imgconv::ReadPcx(data, size);
  if (auto jpeg2000 = imgconv::ReadJpeg2000(data, size)) return jpeg2000;
  return imgconv::ReadWbmp(data, size);  // WBMP has no signature: tried last
}

}  // namespace

extern "C" int PLMTImgConv_ToBitmap(const char* sourcePath, const char* bitmapPath) {
  if (!sourcePath || !bitmapPath) return 0;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(plat::ResolvePath(sourcePath), bytes)) return 0;
  const std::optional<imgconv::RgbImage> image = Decode(bytes);
  if (!image) return 0;
  const std::vector<std::uint8_t> bmp = imgconv::EncodeBmp(*image);
  const std::string target = plat::ResolvePath(bitmapPath);
  // The BMP is written beside the target and renamed onto it, so a failed write leaves an older
  // target as it was. The inner scope closes the stream before the rename.
  const std::string partial = target + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()))) {
      std::remove(partial.c_str());
      return 0;
    }
  }
  if (std::rename(partial.c_str(), target.c_str()) != 0) {
    std::remove(partial.c_str());
    return 0;
  }
  return 1;
}
