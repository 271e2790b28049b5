#include "PLMTCrypt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "plat/debugout.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<char>;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  std::mt19937_64 random(seed);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

constexpr std::size_t kHeader = 36;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kSealed = kChunk + 16;

class PLMTCryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("plmtcrypt_test_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    plat::SetDebugOutputHook([this](const std::string& text) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_ += text;
    });
    ASSERT_EQ(PLMTCrypt_SetMethod(0, "0123456789AB", 10), 1);
  }
  void TearDown() override {
    plat::SetDebugOutputHook({});
    EXPECT_EQ(Log().find("0123456"), std::string::npos) << "the key reached the debug output";
    fs::remove_all(folder_);
  }
  std::string Log() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }
  fs::path Path(const std::string& name) const { return folder_ / name; }
  // Encrypts `plain` into "x.ecf" and answers the encrypted bytes.
  Bytes Seal(const Bytes& plain) {
    WriteFile(Path("x"), plain);
    EXPECT_EQ(PLMTCrypt_EncryptFile(Path("x").c_str(), Path("x.ecf").c_str()), 1);
    return ReadFile(Path("x.ecf"));
  }
  // Decrypts `sealed` into "out": the result, and checks that a failure
  // leaves neither the plain file nor its part file.
  int Open(const Bytes& sealed) {
    WriteFile(Path("in.ecf"), sealed);
    fs::remove(Path("out"));
    const int result = PLMTCrypt_DecryptFile(Path("in.ecf").c_str(), Path("out").c_str());
    EXPECT_FALSE(fs::exists(Path("out.part")));
    if (result == 0) {
      EXPECT_FALSE(fs::exists(Path("out")));
    }
    return result;
  }

  fs::path folder_;
  std::mutex logMutex_;
  std::string log_;
};

TEST_F(PLMTCryptTest, RoundTripsByteForByteAndKeepsThePlainFile) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kChunk, kChunk + 1, std::size_t{100} << 20}) {
    const Bytes plain = RandomBytes(size, static_cast<unsigned>(size));
    const Bytes sealed = Seal(plain);
    EXPECT_EQ(ReadFile(Path("x")), plain) << size << ": the plain file stays";
    const std::size_t chunks = size == 0 ? 1 : (size + kChunk - 1) / kChunk;
    EXPECT_EQ(sealed.size(), kHeader + size + 16 * chunks) << size;
    EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + 8), "PLMTECF1");
    ASSERT_EQ(Open(sealed), 1) << size;
    EXPECT_TRUE(ReadFile(Path("out")) == plain) << size;
  }
  // Salt and nonce are fresh for every file.
  EXPECT_NE(Seal(Bytes(100, 'a')), Seal(Bytes(100, 'a')));
}

TEST_F(PLMTCryptTest, OnlyTheFirstKeyLengthBytesCount) {
  const Bytes plain = RandomBytes(1000, 7);
  struct Case {
    int length;
    int decrypts;
  } cases[] = {{10, 1}, {12, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(PLMTCrypt_SetMethod(0, "0123456789AB", c.length), 1);
    const Bytes sealed = Seal(plain);
    PLMTCrypt_SetMethod(0, "0123456789XY", c.length);
    EXPECT_EQ(Open(sealed), c.decrypts) << c.length;
    PLMTCrypt_SetMethod(3, "0123456789AB", c.length);
    EXPECT_EQ(Open(sealed), 0) << c.length << ": another method";
  }
}

TEST_F(PLMTCryptTest, DamagedCutOrLengthenedFilesFailWithNoPlainFile) {
  const Bytes sealed = Seal(RandomBytes(2 * kChunk + 100, 3));  // three chunks, the last short
  ASSERT_EQ(Open(sealed), 1);
  struct Flip {
    const char* region;
    std::size_t offset;
  } flips[] = {{"magic", 0},
               {"method", 9},
               {"salt", 15},
               {"nonce prefix", 30},
               {"first chunk text", kHeader + 5},
               {"first chunk tag", kHeader + kSealed - 1},
               {"middle chunk", kHeader + kSealed + 70},
               {"last chunk tag", sealed.size() - 1}};
  for (const Flip& flip : flips) {
    Bytes damaged = sealed;
    damaged[flip.offset] ^= 0x20;
    EXPECT_EQ(Open(damaged), 0) << flip.region;
  }
  for (std::size_t cut : {std::size_t{0}, std::size_t{20}, kHeader, kHeader + 10, kHeader + kSealed,
                          kHeader + 2 * kSealed, sealed.size() - 1}) {
    EXPECT_EQ(Open(Bytes(sealed.begin(), sealed.begin() + static_cast<std::ptrdiff_t>(cut))), 0) << "cut at " << cut;
  }
  const auto chunk = [&](std::size_t i) {
    auto begin = sealed.begin() + static_cast<std::ptrdiff_t>(kHeader + i * kSealed);
    return Bytes(begin, i == 2 ? sealed.end() : begin + static_cast<std::ptrdiff_t>(kSealed));
  };
  Bytes header(sealed.begin(), sealed.begin() + kHeader);
  const auto join = [&](std::initializer_list<Bytes> parts) {
    Bytes all = header;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  EXPECT_EQ(Open(join({chunk(0), chunk(1), chunk(2), chunk(1)})), 0) << "added chunk";
  EXPECT_EQ(Open(join({chunk(1), chunk(0), chunk(2)})), 0) << "chunks swapped";
  EXPECT_EQ(Open(join({chunk(0), chunk(2)})), 0) << "chunk left out";
  // A failure never replaces an existing plain file with part of another.
  WriteFile(Path("kept"), Bytes(5, 'k'));
  WriteFile(Path("in.ecf"), join({chunk(0), chunk(1)}));
  EXPECT_EQ(PLMTCrypt_DecryptFile(Path("in.ecf").c_str(), Path("kept").c_str()), 0);
  EXPECT_EQ(ReadFile(Path("kept")), Bytes(5, 'k'));
}

TEST_F(PLMTCryptTest, WithoutAKeyOrAFileBothAnswerZero) {
  const Bytes sealed = Seal(Bytes(10, 'z'));
  EXPECT_EQ(PLMTCrypt_EncryptFile(Path("missing").c_str(), Path("m.ecf").c_str()), 0);
  EXPECT_FALSE(fs::exists(Path("m.ecf")) || fs::exists(Path("m.ecf.part")));
  EXPECT_EQ(PLMTCrypt_EncryptFile(Path("x").c_str(), Path("no/such/folder.ecf").c_str()), 0);
  EXPECT_EQ(PLMTCrypt_DecryptFile(Path("missing.ecf").c_str(), Path("out").c_str()), 0);
  EXPECT_EQ(PLMTCrypt_EncryptFile(nullptr, Path("m.ecf").c_str()), 0);
  EXPECT_EQ(PLMTCrypt_SetMethod(0, nullptr, 10), 0);
  EXPECT_EQ(plat::crypt::HeldMethod(), -1);
  EXPECT_EQ(PLMTCrypt_EncryptFile(Path("x").c_str(), Path("y.ecf").c_str()), 0);
  EXPECT_EQ(Open(sealed), 0);
  EXPECT_EQ(PLMTCrypt_SetMethod(0, "", 10), 0);
  EXPECT_EQ(Open(sealed), 0);
  EXPECT_EQ(PLMTCrypt_SetMethod(0, "0123456789AB", 0), 0);
  EXPECT_EQ(Open(sealed), 0);
  // The log says method and length only.
  PLMTCrypt_SetMethod(2, "0123456789AB", 12);
  EXPECT_NE(Log().find("PLMTCrypt_SetMethod: method 2, key length 12"), std::string::npos);
  EXPECT_EQ(plat::crypt::HeldKey(), "0123456789AB");
}

}  // namespace
