// The exports: each checks the index and its slot first.
#include "PLMTFlash.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <filesystem>

#include "FlashPlayer.h"
#include "plat/olepicture.h"

using flash::CFlashPlayerWnd;
using flash::Players;

namespace {

// Writes the picture of `bitmap` in the bitmap file form to `path`: through a
// temporary file beside it, renamed over the target only once whole.
bool WriteBitmapFile(HBITMAP bitmap, const std::string& path) {
  PICTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.picType = PICTYPE_BITMAP;
  desc.bmp.hbitmap = bitmap;
  plat::ComPtr<IPicture> picture;
  // FALSE leaves the bitmap with the caller, which deletes it after this returns.
  if (FAILED(OleCreatePictureIndirect(&desc, IID_IPicture, FALSE, picture.OutVoid()))) return false;
  plat::ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()))) return false;
  LONG saved = 0;
  if (FAILED(picture->SaveAsFile(stream.Get(), TRUE, &saved)) || saved <= 0) return false;
  LARGE_INTEGER start{};
  // Saving leaves the stream position behind the last byte written, so without going back to the
  // start the read below would find nothing.
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
  std::string bytes(static_cast<std::size_t>(saved), '\0');
  ULONG read = 0;
  if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(saved), &read)) || read != static_cast<ULONG>(saved))
    return false;

  // Beside the target, the temporary file is on the same file system, which a rename needs.
  const std::string temporary = path + ".part";
  std::error_code error;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed by hand, because buffered bytes may be written only now and a full disk would
    // otherwise go unnoticed before the rename.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // This overwrites the rename's error, which is no longer needed: the result is false either
    // way.
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

// Neither export does anything: the table is made at the first call of Players() and stays until
// the process ends.
void PLMTFlash_Init() {}
void PLMTFlash_Release() {}

int PLMTFlash_Create(CWnd* parent, int left, int top, int right, int bottom, int showCommand) {
  const int index = Players().FindFreeFlashSlot();
  if (index < 0) return -1;
  auto* player = new CFlashPlayerWnd(parent);
  // Stored before the window exists, so the table owns the player from here on and Destroy can
  // clear up a failed creation, with or without a window.
  Players().Put(index, player);
  if (!player->CreatePlayer(Players().ClassName(), RECT{left, top, right, bottom})) {
    Players().Destroy(index);
    return -1;
  }
  player->ShowWindow(showCommand);
  return index;
}

void PLMTFlash_Delete(int index) { Players().Destroy(index); }

void PLMTFlash_ShowWindow(int index, int showCommand) {
  if (CFlashPlayerWnd* player = Players().At(index)) player->ShowWindow(showCommand);
}

void PLMTFlash_MoveWindow(int index, int left, int top, int right, int bottom) {
  // Takes edges and passes on a size: 10, 20, 110, 70 becomes a window of 100 by 50 at 10, 20.
  if (CFlashPlayerWnd* player = Players().At(index)) player->MoveWindow(left, top, right - left, bottom - top, TRUE);
}

BOOL PLMTFlash_SetWindowPos(int index, const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  CFlashPlayerWnd* player = Players().At(index);
  return player ? player->SetWindowPos(insertAfter, x, y, cx, cy, flags) : 0;
}

int PLMTFlash_LoadSWF(int index, const char* path) {
  CFlashPlayerWnd* player = Players().At(index);
  if (!player) return 0;
  plat::MovieLoadRecord load{path ? path : "", 0};
  player->SendKit(plat::kMovieLoad, &load);
  plat::MovieValueRecord option{8, 0};
  player->SendKit(plat::kMovieOption, &option);
  plat::MovieFlagRecord flag{0};
  player->SendKit(plat::kMovieFlag, &flag);
  // The result does not tell whether the movie loaded. Readiness comes later as
  // WM_FLASH_SWF_LOAD_DONE, posted to the parent when the movie calls swfloaddone.
  return 1;  // handed over; the movie says when it is ready
}

void PLMTFlash_Stop(int index) {
  if (CFlashPlayerWnd* player = Players().At(index)) {
    plat::MovieResultRecord stop{0};
    player->SendKit(plat::kMovieStop, &stop);
  }
}

int PLMTFlash_GetTotalPage(int index) {
  CFlashPlayerWnd* player = Players().At(index);
  if (!player) return 0;
  plat::MovieValueRecord frames{0, -1};
  player->SendKit(plat::kMovieTotalFrames, &frames);
  // The result starts at -1, so an unanswered query gives 0 pages, the same as an empty slot.
  return frames.result < 0 ? 0 : frames.value;
}

int PLMTFlash_GetCurrentPage(int index) {
  CFlashPlayerWnd* player = Players().At(index);
  if (!player) return -1;
  plat::MovieValueRecord frame{0, -1};
  player->SendKit(plat::kMovieCurrentFrame, &frame);
  // Unlike the total, this keeps the cases apart: -1 for an empty slot, 0 for a failed query.
  return frame.result < 0 ? 0 : frame.value;
}

int PLMTFlash_GotoPage(int index, int page) {
  CFlashPlayerWnd* player = Players().At(index);
  if (!player) return 0;
  plat::MovieValueRecord jump{page, -1};
  player->SendKit(plat::kMovieGotoFrame, &jump);
  return jump.result < 0 ? 0 : 1;
}

int PLMTFlash_SaveCurrentFrame(int index, const char* path) {
  CFlashPlayerWnd* player = Players().At(index);
  if (!player) return 0;
  plat::MovieBitmapRecord frame{nullptr};
  player->SendKit(plat::kMovieFrameBitmap, &frame);
  if (!frame.bitmap) return 0;
  // A null or empty path writes nothing, but the bitmap was handed over to this function and is
  // deleted in either case.
  const bool written = path && *path && WriteBitmapFile(frame.bitmap, path);
  DeleteObject(frame.bitmap);
  return written ? 1 : 0;
}

int PLMTFlash_CallFunc(int index, const char* function, const char* argument) {
  CFlashPlayerWnd* player = Players().At(index);
  return player ? player->CallFunction(function, argument) : 0;
}

const char* PLMTFlash_GetLastError(int index) {
  CFlashPlayerWnd* player = Players().At(index);
  // The pointer leads into the player's own string: it holds until the next failing call on this
  // slot or its deletion. A successful call does not clear the text, so it tells something only
  // after PLMTFlash_CallFunc has returned 0.
  return player ? player->LastError().c_str() : nullptr;
}

}  // extern "C"
