/*
 * Keeps one process-wide table of heap blocks, looked up by HGLOBAL. A fixed block's handle is the
 * address of its bytes, while a movable block gets a made-up token and must be locked to obtain
 * its address. The table and the blocks in it are touched only under its mutex, and failures are
 * reported through SetLastError.
 */
#include "plat/globalmem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
  std::unique_ptr<unsigned char[]> bytes;
  SIZE_T size = 0;
  bool movable = false;
  int locks = 0;
};

struct Blocks {
  std::mutex mutex;
  std::unordered_map<HGLOBAL, Block> byHandle;
  std::uintptr_t nextToken = 1;
};

Blocks& blocks() {
  // Never deleted, so calls made while other statics are being destroyed still find the table.
  static auto* b = new Blocks;
  return *b;
}

// Room for `bytes` (at least one, so every block has an address of its own).
std::unique_ptr<unsigned char[]> allocate(SIZE_T bytes, bool zero) {
  std::unique_ptr<unsigned char[]> p(new (std::nothrow) unsigned char[std::max<SIZE_T>(bytes, 1)]);
  if (p && zero) std::memset(p.get(), 0, std::max<SIZE_T>(bytes, 1));
  return p;
}

// Movable handles are odd numbers, so they never equal a fixed block's
// (aligned) address. Called with the mutex held.
HGLOBAL newToken(Blocks& b) {
  // The first token is (1 << 4) | 5 = 0x15, the next 0x25.
  const std::uintptr_t token = (b.nextToken++ << 4) | 0x5;
  return reinterpret_cast<HGLOBAL>(token);
}

// The mutex must stay held while the result is in use, since another thread could erase the entry.
Block* findLocked(Blocks& b, HGLOBAL handle) {
  auto it = b.byHandle.find(handle);
  if (it == b.byHandle.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  Block block;
  block.bytes = allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
  if (!block.bytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block.size = bytes;
  block.movable = (flags & GMEM_MOVEABLE) != 0;
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  const HGLOBAL handle = block.movable ? newToken(b) : static_cast<HGLOBAL>(block.bytes.get());
  b.byHandle.emplace(handle, std::move(block));
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  Block* block = findLocked(b, handle);
  if (!block) return nullptr;
  // Fixed blocks are not counted, as their address is the handle itself.
  if (block->movable) ++block->locks;
  return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  Block* block = findLocked(b, handle);
  if (!block) return FALSE;
  if (block->locks == 0) {
    SetLastError(block->movable ? ERROR_NOT_LOCKED : ERROR_SUCCESS);
    return FALSE;
  }
  // After two locks, the first unlock returns TRUE; the second reaches 0 and returns FALSE with
  // ERROR_SUCCESS, which tells it apart from a failure.
  if (--block->locks > 0) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  const Block* block = findLocked(b, handle);
  return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  if (!findLocked(b, handle)) return handle;
  b.byHandle.erase(handle);
  return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  Blocks& b = blocks();
  std::lock_guard lock(b.mutex);
  Block* block = findLocked(b, handle);
  if (!block) return nullptr;
  const bool zero = (flags & GMEM_ZEROINIT) != 0;
  if (bytes <= block->size || (bytes <= 1 && block->size == 0)) {
    // Shrinking (or growing into the spare byte of an empty block) stays in place.
    if (zero && bytes > block->size) std::memset(block->bytes.get() + block->size, 0, bytes - block->size);
    // The allocation keeps its length: 100 bytes cut to 40 and then raised to 60 take the copying
    // path below.
    block->size = bytes;
    return handle;
  }
  // A locked movable block must stay put because callers hold its address; a fixed one needs
  // GMEM_MOVEABLE, since its handle changes too.
  const bool mayMove = block->movable ? block->locks == 0 : (flags & GMEM_MOVEABLE) != 0;
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto bytesNew = allocate(bytes, false);
  if (!bytesNew) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(bytesNew.get(), block->bytes.get(), block->size);
  if (zero) std::memset(bytesNew.get() + block->size, 0, bytes - block->size);
  block->bytes = std::move(bytesNew);
  block->size = bytes;
  if (block->movable) return handle;
  // Taken out first, because erase destroys the entry.
  Block moved = std::move(*block);
  b.byHandle.erase(handle);
  const HGLOBAL newHandle = static_cast<HGLOBAL>(moved.bytes.get());
  b.byHandle.emplace(newHandle, std::move(moved));
  return newHandle;
}
