/*
 * Checks MD5 digests of buffers, of data fed in pieces and of files. Known digests first pin down
 * ComputeMd5OfBuffer, which then serves as the reference for the piecewise and open-handle
 * results. The file test works in a temporary folder of its own, which it deletes at the end.
 */
#include "Md5.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "plat/files.h"
#include "plat/handle.h"

namespace {

TEST(Md5, Rfc1321VectorsAndBlockBoundaries) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Around the 56-byte point where the count no longer fits the last block.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
  };
  // The length is printed on failure, which identifies the entries made of repeated letters.
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeMd5OfBuffer(c.input.data(), c.input.size()), c.digest) << c.input.size() << " bytes";
  }
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
  const std::string text(200, 'z');
  Md5Context context;
  // Pieces of 7 bytes make the 64-byte block edges at 64, 128 and 192 fall inside a piece. As 200
  // = 28 * 7 + 4, the last piece is 4 bytes long.
  for (size_t i = 0; i < text.size(); i += 7) context.Update(text.data() + i, std::min<size_t>(7, text.size() - i));
  BYTE digest[16];
  context.Final(digest);
  CString hex;
  // "%02x" keeps the leading zero of small bytes, without which the text would be shorter than 32
  // digits.
  for (BYTE b : digest) hex.AppendFormat("%02x", b);
  EXPECT_EQ(hex, ComputeMd5OfBuffer(text.data(), text.size()));
}

TEST(Md5, FilesAreDigestedWholeAndMissingOnesThrow) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char folder[] = "/tmp/md5-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/data.bin";
  { std::ofstream(path, std::ios::binary) << std::string(3000, 'q'); }  // several 1,024-byte blocks
  EXPECT_EQ(ComputeMd5OfFile(path.c_str()), "5d55a015064f0a229ac6e2f5a5a2d785");

  HANDLE h = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Of the 3,000 bytes only the last one is left to read, hence the comparison with a single "q".
  SetFilePointer(h, 2999, nullptr, FILE_BEGIN);
  EXPECT_EQ(ComputeMd5OfOpenFile(h), ComputeMd5OfBuffer("q", 1));  // from the current position
  CloseHandle(h);
  // The handle is closed by now, so reading fails and must surface as an exception.
  EXPECT_THROW(ComputeMd5OfOpenFile(h), Md5FileError);
  EXPECT_THROW(ComputeMd5OfFile((std::string(folder) + "/missing").c_str()), Md5FileError);
  plat::DeleteFolderTree(folder);
}

}  // namespace
