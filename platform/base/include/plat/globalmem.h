// Global memory blocks: memory handed between parts of a program (the
// clipboard takes text in them) by handle.
//  - A fixed block's handle is the address of its bytes.
//  - A movable block's handle is a token; GlobalLock gives the address and
//    counts a lock, GlobalUnlock takes one back. A locked block never moves.
// A handle this layer did not give out (or freed already) is refused with
// ERROR_INVALID_HANDLE and never read.
#pragma once

#include "plat/handle.h"
#include "plat/types.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define ERROR_NOT_LOCKED 158L

// nullptr (ERROR_NOT_ENOUGH_MEMORY) when the memory cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address (a movable block's lock count goes up); nullptr for an unknown handle.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE with ERROR_SUCCESS once it is
// unlocked, FALSE with ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL block);
// Size in bytes as allocated; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL block);
// nullptr on success, the handle itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL block);
// Resizes a block, keeping its bytes (GMEM_ZEROINIT clears what it grows by).
// An unlocked movable block may move and keeps its handle; a locked one is
// resized only where it lies (it can shrink, not grow). A fixed block moves
// only when `flags` holds GMEM_MOVEABLE and then gets a new handle (its new
// address). nullptr when the block cannot be resized; the old one is then
// untouched.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
