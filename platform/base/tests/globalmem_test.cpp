/*
 * Checks the GlobalAlloc family, in which a movable block must be locked to obtain its address
 * while a fixed block's handle is the address. The tests take blocks through allocation, locking,
 * resizing and freeing, and show how the lock count limits resizing. Handles that are unknown or
 * already freed must be refused by each call.
 */
#include "plat/globalmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, MovableBlocksLockUnlockAndCountLocks) {
  // GHND combines movable with zero-filled, which is what the byte loop below relies on.
  HGLOBAL block = GlobalAlloc(GHND, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_NE(static_cast<void*>(bytes), block);  // a movable block's handle is not its address
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(GlobalLock(block), bytes);  // second lock
  EXPECT_TRUE(GlobalUnlock(block));     // still locked once
  // Releasing the last lock also returns FALSE. Only the last error separates that success from
  // unlocking a block that isn't locked.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(GlobalUnlock(block));  // not locked any more
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
  HGLOBAL block = GlobalAlloc(GPTR, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(static_cast<unsigned char*>(block)[7], 0);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, UnknownAndFreedHandlesAreRefused) {
  int local = 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_EQ(GlobalFree(block), nullptr);
  // Tries an address that never came from GlobalAlloc, a handle already freed, and null.
  for (HGLOBAL bad : {static_cast<HGLOBAL>(&local), block, static_cast<HGLOBAL>(nullptr)}) {
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GlobalReAlloc(bad, 8, GMEM_MOVEABLE), nullptr);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(bad), bad);
  }
}

TEST(GlobalMemory, ReallocationKeepsTheBytesAndNeverMovesALockedBlock) {
  // A movable block keeps its handle; a locked one cannot grow, only shrink.
  HGLOBAL movable = GlobalAlloc(GMEM_MOVEABLE, 4);
  // The lock taken inside this call stays held until the GlobalUnlock below, so the next two
  // resizes act on a locked block.
  std::memcpy(GlobalLock(movable), "abcd", 4);
  EXPECT_EQ(GlobalReAlloc(movable, 64, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(movable), 4u);
  EXPECT_EQ(GlobalReAlloc(movable, 2, 0), movable);
  EXPECT_EQ(GlobalSize(movable), 2u);
  GlobalUnlock(movable);
  // Only "ab" survived the shrink to 2 bytes, so bytes 2 to 63 are new and must be zero.
  EXPECT_EQ(GlobalReAlloc(movable, 64, GMEM_ZEROINIT), movable);
  ASSERT_EQ(GlobalSize(movable), 64u);
  const auto* bytes = static_cast<const char*>(GlobalLock(movable));
  EXPECT_EQ(std::memcmp(bytes, "ab\0\0", 4), 0);  // the grown part is cleared
  EXPECT_EQ(bytes[63], 0);
  GlobalUnlock(movable);
  GlobalFree(movable);

  // A fixed block grows only when it may move, and then has a new handle.
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 3);
  std::memcpy(fixed, "xyz", 3);
  // Without GMEM_MOVEABLE the block must stay at its address; growing is refused and the old size
  // remains.
  EXPECT_EQ(GlobalReAlloc(fixed, 100, 0), nullptr);
  EXPECT_EQ(GlobalSize(fixed), 3u);
  HGLOBAL moved = GlobalReAlloc(fixed, 100, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), 100u);
  EXPECT_EQ(std::memcmp(moved, "xyz", 3), 0);
  // The allocator may happen to extend the block in place, so the old handle is expected to be
  // dead only if the address changed.
  if (moved != fixed) {
    EXPECT_EQ(GlobalSize(fixed), 0u);
  }
  GlobalFree(moved);
}

}  // namespace
