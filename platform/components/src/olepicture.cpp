/*
 * Implements the objects behind CreateStreamOnHGlobal and OleCreatePictureIndirect: a growable
 * byte stream kept in a global memory block, and a picture wrapped around a bitmap handle. Both
 * factories check their input, create the object and hand it out with a reference for the caller.
 * A picture is saved by encoding its bitmap as BMP and writing the bytes to the stream it is
 * given. The stream guards its position and length with a mutex, so a single call is atomic but a
 * Seek followed by a Read is not.
 */
#include "plat/olepicture.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

class GlobalStream final : public plat::ComObject<IStream> {
 public:
  // The whole block counts as content at the start, so a stream over a filled block can be read at
  // once from position 0.
  GlobalStream(HGLOBAL block, bool deleteOnRelease) : block_(block), deleteOnRelease_(deleteOnRelease) {
    size_ = GlobalSize(block_);
  }
  ~GlobalStream() override {
    if (deleteOnRelease_) GlobalFree(block_);
  }

  // A short read is no error: with 10 bytes left and 16 asked for, it copies 10, sets read to 10
  // and returns S_FALSE. At or past the end it copies nothing.
  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (!buffer && bytes) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    const ULONG count = position_ >= size_ ? 0 : static_cast<ULONG>(std::min<SIZE_T>(bytes, size_ - position_));
    if (count) {
      const BYTE* data = static_cast<const BYTE*>(GlobalLock(block_));
      if (!data) return E_HANDLE;
      std::memcpy(buffer, data + position_, count);
      GlobalUnlock(block_);
      position_ += count;
    }
    if (read) *read = count;
    return count == bytes ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (!buffer && bytes) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    if (written) *written = 0;
    const SIZE_T end = position_ + bytes;
    // A 100-byte block that must reach 110 grows to 150; one that must reach 400 grows to 400.
    // size_ follows the written end and not the block, so Read and Stat do not count the spare
    // bytes.
    if (end > GlobalSize(block_)) {
      // Grow by half again, so a stream written in small pieces is not copied each time.
      const SIZE_T grown = std::max<SIZE_T>(end, GlobalSize(block_) + GlobalSize(block_) / 2);
      if (!GlobalReAlloc(block_, grown, GMEM_MOVEABLE)) return STG_E_MEDIUMFULL;
    }
    if (bytes) {
      BYTE* data = static_cast<BYTE*>(GlobalLock(block_));
      if (!data) return E_HANDLE;
      std::memcpy(data + position_, buffer, bytes);
      GlobalUnlock(block_);
    }
    position_ = end;
    size_ = std::max(size_, end);
    if (written) *written = bytes;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    std::lock_guard<std::mutex> hold(lock_);
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(size_); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // A target before the start is refused and position_ keeps its old value; one beyond size_ is
    // accepted and leaves the length alone.
    const LONGLONG target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<SIZE_T>(target);
    if (position) position->QuadPart = static_cast<ULONGLONG>(position_);
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    return S_OK;
  }

 private:
  std::mutex lock_;
  HGLOBAL block_;
  bool deleteOnRelease_;
  SIZE_T size_ = 0;  // the stream's length; the block may be larger
  SIZE_T position_ = 0;
};

class BitmapPicture final : public plat::ComObject<IPicture> {
 public:
  BitmapPicture(HBITMAP bitmap, bool own) : bitmap_(bitmap), own_(own) {}
  ~BitmapPicture() override {
    if (own_ && bitmap_) DeleteObject(bitmap_);
  }
  HRESULT get_Handle(OLE_HANDLE* handle) override {
    if (!handle) return E_POINTER;
    *handle = reinterpret_cast<OLE_HANDLE>(bitmap_);
    return S_OK;
  }
  HRESULT get_Type(SHORT* type) override {
    if (!type) return E_POINTER;
    *type = PICTYPE_BITMAP;
    return S_OK;
  }
  HRESULT SaveAsFile(LPSTREAM stream, BOOL, LONG* size) override {
    if (!stream) return E_POINTER;
    plat::Image image;
    std::vector<std::uint8_t> file;
    if (!plat::ImageFromBitmap(bitmap_, &image) || !plat::EncodeBmp(image, &file)) return E_FAIL;
    ULONG written = 0;
    const HRESULT hr = stream->Write(file.data(), static_cast<ULONG>(file.size()), &written);
    if (FAILED(hr)) return hr;
    if (size) *size = static_cast<LONG>(written);
    // A stream may take fewer bytes and still report success, so the count is compared as well as
    // the result code.
    return written == file.size() ? S_OK : STG_E_MEDIUMFULL;
  }

 private:
  HBITMAP bitmap_;
  bool own_;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  if (!block) {
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block) return E_OUTOFMEMORY;
  }
  auto* created = new (std::nothrow) GlobalStream(block, deleteOnRelease != FALSE);
  if (!created) return E_OUTOFMEMORY;
  created->AddRef();
  *stream = created;
  return S_OK;
}

HRESULT OleCreatePictureIndirect(LPPICTDESC desc, REFIID iid, BOOL own, LPVOID* picture) {
  if (!picture) return E_POINTER;
  *picture = nullptr;
  if (!desc || desc->cbSizeofstruct < sizeof(UINT) * 2 || desc->picType != PICTYPE_BITMAP || !desc->bmp.hbitmap)
    return E_INVALIDARG;
  auto* created = new (std::nothrow) BitmapPicture(desc->bmp.hbitmap, own != FALSE);
  if (!created) return E_OUTOFMEMORY;
  created->AddRef();
  // The temporary reference keeps the object alive across QueryInterface; after Release, only the
  // caller's reference is left.
  const HRESULT hr = created->QueryInterface(iid, picture);
  created->Release();
  return hr;
}
