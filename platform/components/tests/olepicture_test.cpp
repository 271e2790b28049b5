// The memory stream and the bitmap picture of the component core.
#include <gtest/gtest.h>

#include <string>

#include "plat/olepicture.h"

namespace {

TEST(MemoryStream, WritesGrowReadsStopAtTheEndAndSeeksAreChecked) {
  plat::ComPtr<IStream> stream;
  // A null handle makes the stream allocate its own block, and TRUE makes it free that block on
  // the last release.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
  ULONG done = 0;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(stream->Write("abcdefgh", 8, &done), S_OK);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  // The size counts the bytes written, 100 times 8, and not the capacity of the block behind them.
  EXPECT_EQ(stat.cbSize.QuadPart, 800u);
  EXPECT_EQ(stat.type, STGTY_STREAM);

  LARGE_INTEGER move{};
  move.QuadPart = -3;
  ULARGE_INTEGER at{};
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 797u);
  char buffer[8] = {};
  // From 797 of 800 three bytes are left, so a read of eight succeeds partly: S_FALSE, with the
  // true count in `done`.
  EXPECT_EQ(stream->Read(buffer, 8, &done), S_FALSE);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(std::string(buffer, 3), "fgh");

  move.QuadPart = -1;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, &at), STG_E_INVALIDFUNCTION);
  // Position 8 is inside the written data, so XY replaces the "ab" of the second group without
  // changing the size. Six bytes from position 6 are then "gh", "XY" and "cd".
  move.QuadPart = 8;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Write("XY", 2, nullptr), S_OK);
  move.QuadPart = 6;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Read(buffer, 6, &done), S_OK);
  EXPECT_EQ(std::string(buffer, 6), "ghXYcd");
}

TEST(MemoryStream, AKeptBlockHoldsWhatWasWritten) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  {
    plat::ComPtr<IStream> stream;
    // FALSE leaves the block with the caller. The write must grow it from 4 bytes to at least 10
    // under the same handle, because the test goes on using `block` after the stream is released.
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, stream.Out()), S_OK);
    ASSERT_EQ(stream->Write("0123456789", 10, nullptr), S_OK);
  }
  ASSERT_GE(GlobalSize(block), 10u);
  const char* bytes = static_cast<const char*>(GlobalLock(block));
  EXPECT_EQ(std::string(bytes, 10), "0123456789");
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST(BitmapPicture, SavesABitmapFileAndLeavesTheBitmapToItsOwner) {
  plat::Image image;
  image.width = 3;
  image.height = 2;
  // Six different colours, so swapped channels or rows in the wrong order show up in the
  // comparison at the end.
  image.pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF101010u, 0xFF202020u, 0xFF303030u};
  HBITMAP bitmap = plat::CreateBitmapFromImage(image);
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.picType = PICTYPE_BITMAP;
  desc.bmp.hbitmap = bitmap;
  {
    // The inner scope releases the picture before the bitmap is deleted, since release is the
    // moment an owning picture would destroy it.
    plat::ComPtr<IPicture> picture;
    ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPicture, FALSE, picture.OutVoid()), S_OK);
    plat::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    LONG size = 0;
    ASSERT_EQ(picture->SaveAsFile(stream.Get(), TRUE, &size), S_OK);
    std::string file(static_cast<std::size_t>(size), '\0');
    LARGE_INTEGER start{};
    // Reads start at the current position, so the stream is rewound after the picture was written
    // to it.
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Read(file.data(), static_cast<ULONG>(size), nullptr), S_OK);
    plat::Image read;
    ASSERT_TRUE(plat::DecodeImage(file.data(), file.size(), &read));
    EXPECT_EQ(plat::DetectImageFormat(file.data(), file.size()), plat::ImageFormat::Bmp);
    ASSERT_EQ(read.width, 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) EXPECT_EQ(read.pixels[i], image.pixels[i]);
  }
  // The picture did not own the bitmap: it is still there to select and delete.
  EXPECT_NE(DeleteObject(bitmap), 0);
  desc.picType = PICTYPE_NONE;
  void* none = nullptr;
  EXPECT_EQ(OleCreatePictureIndirect(&desc, IID_IPicture, FALSE, &none), E_INVALIDARG);
}

}  // namespace
