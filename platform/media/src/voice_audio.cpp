// Speech levels and voice files (see voice_audio.h).
#include "voice_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace plat::media {

namespace {
// Rates the loudness of speech samples and moves 16-bit mono samples at this rate between memory
// and files. ReadVoiceFile walks the chunks of a WAV file or takes other content as raw samples;
// WriteWavFromRaw loads a raw file and passes it to WriteVoiceWav. Samples are copied byte for
// byte, so memory and file share one byte order.
constexpr std::uint32_t kRate = 16000;

// Built byte by byte, lowest first, so `p` needs no alignment; the caller makes sure four bytes
// are there.
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

bool ReadAll(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}
}  // namespace

int SpeechLevel(const std::int16_t* samples, std::size_t count) {
  if (!samples || count == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
  const double rms = std::sqrt(sum / double(count));
  // Also keeps silence, whose logarithm is minus infinity, away from the conversion to int.
  if (rms < 1) return 0;
  const double dbfs = 20.0 * std::log10(rms / 32768.0);
  // For -27 dBFS: (-27 + 50) / 5 = 4.6, floored to 4, plus 1 gives level 5. The line below clamps
  // the ends of the scale.
  const int level = int(std::floor((dbfs + 50.0) / 5.0)) + 1;
  return level < 0 ? 0 : level > 9 ? 9 : level;
}

bool ReadVoiceFile(const std::string& path, std::vector<std::int16_t>* samples) {
  std::vector<std::uint8_t> bytes;
  if (!ReadAll(path, &bytes)) return false;
  const std::uint8_t* data = bytes.data();
  std::size_t size = bytes.size();
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
    bool formatOk = false;
    const std::uint8_t* pcm = nullptr;
    std::size_t pcmBytes = 0;
    for (std::size_t at = 12; at + 8 <= size;) {
      const std::uint32_t chunk = Get32(data + at + 4);
      const std::uint8_t* body = data + at + 8;
      const std::size_t available = size - at - 8;
      if (std::memcmp(data + at, "fmt ", 4) == 0 && chunk >= 16 && available >= 16)
        formatOk = Get16(body) == 1 && Get16(body + 2) == 1 && Get32(body + 4) == kRate && Get16(body + 14) == 16;
      if (std::memcmp(data + at, "data", 4) == 0) {
        pcm = body;
        pcmBytes = std::min<std::size_t>(chunk, available);  // a cut file plays what it has
        // The walk ends at the samples, so a "fmt " chunk has to come before them to count.
        break;
      }
      if (chunk > available) break;
      // Chunks start at even offsets: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
      at += 8 + chunk + (chunk & 1);
    }
    if (!formatOk || !pcm) return false;
    data = pcm;
    size = pcmBytes;
  }
  // An odd last byte is dropped. An empty raw file succeeds with no samples.
  samples->resize(size / 2);
  if (!samples->empty()) std::memcpy(samples->data(), data, samples->size() * 2);
  return true;
}

bool WriteVoiceWav(const std::string& path, const std::vector<std::int16_t>& samples) {
  std::ofstream file(path, std::ios::binary);
  if (!file) return false;
  const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.put(char(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    file.put(char(v)), file.put(char(v >> 8));
  };
  file.write("RIFF", 4);
  // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data chunk's
  // header, then the samples. One second gives 36 + 32000.
  put32(36 + dataBytes);
  file.write("WAVEfmt ", 8);
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  // Bytes per second, at two bytes a sample.
  put32(kRate * 2);
  put16(2);
  put16(16);
  file.write("data", 4);
  put32(dataBytes);
  file.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(dataBytes));
  return bool(file);
}

bool WriteWavFromRaw(const std::string& rawPath, const std::string& wavPath) {
  std::vector<std::uint8_t> bytes;
  if (!ReadAll(rawPath, &bytes)) return false;
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return WriteVoiceWav(wavPath, samples);
}

}  // namespace plat::media
