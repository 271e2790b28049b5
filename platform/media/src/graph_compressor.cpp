// The "X264" compressor as a filter of the capture graph: 24-bit frames in,
// H.264 access units out, through the codec manager.
#include <vector>

#include "graph_pins.h"
#include "plat/vfw.h"

namespace plat::media {
namespace {

// The media subtype of a four-character code.
GUID SubtypeOfFourCC(DWORD code) {
  // The code becomes the first field and the rest is the fixed tail shared by such subtypes:
  // "YUY2" gives 32595559-0000-0010-8000-00AA00389B71.
  return GUID{code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

class X264Compressor final : public Filter<> {
 public:
  X264Compressor() : Filter(GUID_NULL) {
    input_ = AddPin(u"Input", PINDIR_INPUT);
    output_ = AddPin(u"Output", PINDIR_OUTPUT);
  }
  ~X264Compressor() override { Close(); }

  bool Accepts(const Pin&, const AM_MEDIA_TYPE& type) override {
    const VIDEOINFOHEADER* info = VideoInfo(type);
    if (!info || type.majortype != MEDIATYPE_Video || type.subtype != MEDIASUBTYPE_RGB24) return false;
    // A handle in query mode is opened and closed for each check, so the streaming handle hic_ is
    // not disturbed.
    HIC hic = ICOpen(ICTYPE_VIDEO, ICHANDLER_X264, ICMODE_QUERY);
    const bool ok = hic && ICCompressQuery(hic, &info->bmiHeader, nullptr) == ICERR_OK;
    if (hic) ICClose(hic);
    return ok;
  }
  bool Offer(const Pin&, AM_MEDIA_TYPE* type) override {
    // Size and rate come from the input, so the output has no type to offer until the input is
    // connected.
    const VIDEOINFOHEADER* info = input_->IsConnected() ? VideoInfo(input_->Type()) : nullptr;
    if (!info) return false;
    const DWORD bound = DibImageBytes(info->bmiHeader) + 4096;
    *type = VideoType(SubtypeOfFourCC(ICHANDLER_X264), info->bmiHeader.biWidth, info->bmiHeader.biHeight,
                      info->AvgTimePerFrame, bound);
    auto* out = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
    // The multiplexer reads this field in IsKeyFrame to decide whether it must search a frame for
    // an IDR slice.
    out->bmiHeader.biCompression = ICHANDLER_X264;
    out->bmiHeader.biBitCount = 24;
    type->bTemporalCompression = TRUE;
    type->bFixedSizeSamples = FALSE;
    return true;
  }
  void Receive(Pin&, const std::uint8_t* data, std::size_t bytes) override {
    const VIDEOINFOHEADER* info = VideoInfo(input_->Type());
    if (!hic_ || !info || bytes < DibImageBytes(info->bmiHeader)) return;
    BITMAPINFOHEADER in = info->bmiHeader;
    DWORD flags = 0;
    // coded_ has room for the largest frame; the codec puts the size of this one into
    // out_.biSizeImage, and just that many bytes are delivered. A frame that fails to compress is
    // skipped, but frame_ still moves on.
    if (ICCompress(hic_, 0, &out_, coded_.data(), &in, data, nullptr, &flags, frame_++, 0, kQuality, nullptr,
                   nullptr) == DWORD(ICERR_OK))
      output_->Deliver(coded_.data(), out_.biSizeImage);
  }

 protected:
  void OnRun() override {
    const VIDEOINFOHEADER* info = VideoInfo(input_->Type());
    if (!info) return;
    BITMAPINFOHEADER in = info->bmiHeader;
    hic_ = ICOpen(ICTYPE_VIDEO, ICHANDLER_X264, ICMODE_COMPRESS);
    // The order matters: the output format must be known before compression begins and before the
    // buffer is sized. After a failure hic_ is null, and Receive drops the frames.
    if (!hic_ || ICCompressGetFormat(hic_, &in, &out_) != ICERR_OK || ICCompressBegin(hic_, &in, &out_) != ICERR_OK) {
      Close();
      return;
    }
    coded_.resize(std::size_t(ICCompressGetSize(hic_, &in, &out_)));
    frame_ = 0;
  }
  void OnStop() override { Close(); }

 private:
  static constexpr DWORD kQuality = 7500;
  void Close() {
    // Makes a second call harmless, as when the destructor follows OnStop.
    if (!hic_) return;
    ICCompressEnd(hic_);
    ICClose(hic_);
    hic_ = nullptr;
  }

  Pin* input_;
  Pin* output_;
  HIC hic_ = nullptr;  // streaming thread while running
  BITMAPINFOHEADER out_{};
  std::vector<std::uint8_t> coded_;
  LONG frame_ = 0;
};

}  // namespace

HRESULT CreateX264Compressor(REFIID iid, void** object) { return plat::CreateComObject<X264Compressor>(iid, object); }

}  // namespace plat::media
