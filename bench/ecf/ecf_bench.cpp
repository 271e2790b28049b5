// ".ecf" figures: a file encrypted then decrypted through PLMTCrypt, beside a
// bare OpenSSL AES-256-GCM pass over the same file (read 64 KiB, seal, write;
// then read, open, write) with one key and no per-chunk framing.
// Usage: ecf_bench [megabytes]  (default 256)
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "PLMTCrypt.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Times whole-file encryption and decryption through the library, then the same work through a
// direct cipher loop, and prints both speeds with their ratio. The steps form two chains, plain to
// plain.ecf to back, and plain to bare.sealed to bare.back, so the opening steps need the sealing
// steps to have run first. The clock is restarted before each step, and opening, reading, writing
// and closing the files count in the bare times.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One bare pass: `in` through AES-256-GCM into `out`, 64 KiB at a time.
bool BarePass(bool seal, const std::string& in, const std::string& out) {
  unsigned char key[32] = {1};
  unsigned char iv[12] = {2};
  unsigned char tag[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (seal) {
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv);
  } else {
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv);
  }
  std::FILE* from = std::fopen(in.c_str(), "rb");
  std::FILE* to = std::fopen(out.c_str(), "wb");
  // GCM gives out as many bytes as it takes in, so one buffer serves as input and output. A read
  // fills at most 64 KiB of it, which leaves 16 bytes to spare.
  std::vector<unsigned char> buffer(64 * 1024 + 16);
  std::size_t got = 0;
  int length = 0;
  // The last read may be short: a 100 KiB file comes as 64 KiB and then 36 KiB, and the next read
  // returns 0 and ends the loop.
  while ((got = std::fread(buffer.data(), 1, 64 * 1024, from)) > 0) {
    if (seal) {
      EVP_EncryptUpdate(ctx, buffer.data(), &length, buffer.data(), static_cast<int>(got));
    } else {
      EVP_DecryptUpdate(ctx, buffer.data(), &length, buffer.data(), static_cast<int>(got));
    }
    std::fwrite(buffer.data(), 1, static_cast<std::size_t>(length), to);
  }
  // The tag can be fetched only after the final call, so the order of these two matters.
  if (seal) {
    EVP_EncryptFinal_ex(ctx, buffer.data(), &length);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
  }
  std::fclose(from);
  std::fclose(to);
  EVP_CIPHER_CTX_free(ctx);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const fs::path folder = fs::temp_directory_path() / "plmt_ecf_bench";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string plain = (folder / "plain").string();
  {
    // The stream lives in its own block so that it is flushed and closed before the first timed
    // step opens the file.
    std::ofstream out(plain, std::ios::binary);
    // The fixed seed gives the same bytes on each run, so runs of one size can be compared.
    std::mt19937_64 random(1);
    // 1 << 17 words of 8 bytes make 1 MiB, so one turn of the loop below writes one megabyte of
    // the size asked for.
    std::vector<std::uint64_t> block(1 << 17);
    for (std::size_t i = 0; i < megabytes; ++i) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
  }
  // Set before the first clock starts, so its cost is in neither figure.
  PLMTCrypt_SetMethod(0, "bench-key-12", 10);
  const double mb = static_cast<double>(megabytes);
  auto start = Clock::now();
  // A failure here or in the decryption leaves the folder behind; the next run removes it at its
  // start.
  if (!PLMTCrypt_EncryptFile(plain.c_str(), (folder / "plain.ecf").c_str())) return 1;
  const double encrypt = Seconds(start);
  start = Clock::now();
  if (!PLMTCrypt_DecryptFile((folder / "plain.ecf").c_str(), (folder / "back").c_str())) return 1;
  const double decrypt = Seconds(start);
  start = Clock::now();
  BarePass(true, plain, (folder / "bare.sealed").string());
  const double bareSeal = Seconds(start);
  start = Clock::now();
  BarePass(false, (folder / "bare.sealed").string(), (folder / "bare.back").string());
  const double bareOpen = Seconds(start);
  std::printf("%zu MiB\n", megabytes);
  // The ratio is bare time over library time: 0.20 s bare against 0.25 s gives 0.80, so a value
  // below 1 means the library is slower.
  std::printf("encrypt  PLMTCrypt %7.1f MiB/s   bare %7.1f MiB/s   ratio %.2f\n", mb / encrypt, mb / bareSeal,
              bareSeal / encrypt);
  std::printf("decrypt  PLMTCrypt %7.1f MiB/s   bare %7.1f MiB/s   ratio %.2f\n", mb / decrypt, mb / bareOpen,
              bareOpen / decrypt);
  fs::remove_all(folder);
  return 0;
}
