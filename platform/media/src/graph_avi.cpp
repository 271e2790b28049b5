// The AVI multiplexer and the file writer of the capture graph: frames that
// reach the multiplexer go into the file its writer names, as an AVI 1.0
// file completed when the graph stops.
#include "avi_file.h"
#include "graph_pins.h"
#include "plat/text.h"
#include "plat/vfw.h"

namespace plat::media {
namespace {

// Two filters cooperate to turn frames into an AVI file. The multiplexer finds the filter
// connected to its output, asks it for a file name through IFileSinkFilter and writes the file
// itself, so no bytes cross the link between the two. The file is opened in OnRun, grows by a
// frame per Receive and is closed in OnStop, so the writer must be connected and named before the
// graph runs. The multiplexer's mutex guards the AviWriter, which running, stopping and arriving
// frames all touch.
constexpr GUID kMediaTypeStream = {0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

class FileWriter final : public Filter<IFileSinkFilter> {
 public:
  FileWriter() : Filter(CLSID_FileWriter) { AddPin(u"in", PINDIR_INPUT); }
  bool Accepts(const Pin&, const AM_MEDIA_TYPE& type) override { return type.majortype == kMediaTypeStream; }
  bool Offer(const Pin&, AM_MEDIA_TYPE*) override { return false; }
  void Receive(Pin&, const std::uint8_t*, std::size_t) override {}

  HRESULT SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE*) override {
    // An empty name is refused like a null one, so an empty fileName_ can stand for "no name set
    // yet" in GetCurFile.
    if (!fileName || !*fileName) return E_POINTER;
    std::lock_guard lock(mutex_);
    fileName_ = fileName;
    return S_OK;
  }
  HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override {
    if (!fileName) return E_POINTER;
    std::lock_guard lock(mutex_);
    *fileName = nullptr;
    if (type) *type = AM_MEDIA_TYPE{};
    if (fileName_.empty()) return E_FAIL;
    // The extra WCHAR holds the terminator: "a.avi" has 5 characters and needs room for 6. The
    // caller owns the copy and frees it with CoTaskMemFree, as AviMux::FileName does.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((fileName_.size() + 1) * sizeof(WCHAR)));
    if (!copy) return E_OUTOFMEMORY;
    std::copy(fileName_.begin(), fileName_.end(), copy);
    copy[fileName_.size()] = 0;
    *fileName = copy;
    return S_OK;
  }

 private:
  std::mutex mutex_;
  std::u16string fileName_;
};

class AviMux final : public Filter<IConfigAviMux> {
 public:
  AviMux() : Filter(CLSID_AviDest) {
    input_ = AddPin(u"Input 01", PINDIR_INPUT);
    output_ = AddPin(u"AVI Out", PINDIR_OUTPUT);
  }
  bool Accepts(const Pin&, const AM_MEDIA_TYPE& type) override {
    return type.majortype == MEDIATYPE_Video && VideoInfo(type) != nullptr;
  }
  bool Offer(const Pin&, AM_MEDIA_TYPE* type) override {
    *type = AM_MEDIA_TYPE{};  // a byte stream of the file
    type->majortype = kMediaTypeStream;
    type->subtype = MEDIASUBTYPE_Avi;
    return true;
  }
  void Receive(Pin&, const std::uint8_t* data, std::size_t bytes) override {
    std::lock_guard lock(mutex_);
    // Frames that come before OnRun has opened the file or after OnStop has closed it are dropped.
    if (writer_.IsOpen()) writer_.WriteFrame(data, bytes, IsKeyFrame(data, bytes));
  }

  HRESULT SetMasterStream(LONG stream) override {
    if (stream < -1 || stream > 0) return E_INVALIDARG;  // one stream: 0, or -1 for none
    masterStream_ = stream;
    return S_OK;
  }
  HRESULT GetMasterStream(LONG* stream) override {
    if (!stream) return E_POINTER;
    *stream = masterStream_;
    return S_OK;
  }
  HRESULT SetOutputCompatibilityIndex(BOOL oldIndex) override {
    oldIndex_ = oldIndex;
    return S_OK;
  }
  HRESULT GetOutputCompatibilityIndex(BOOL* oldIndex) override {
    if (!oldIndex) return E_POINTER;
    *oldIndex = oldIndex_;
    return S_OK;
  }

 protected:
  void OnRun() override {
    const VIDEOINFOHEADER* info = VideoInfo(input_->Type());
    // The name is fetched before mutex_ is taken, so the calls into the other filter are made
    // without holding it.
    const std::string path = FileName();
    if (!info || path.empty()) return;
    std::lock_guard lock(mutex_);
    // The period counts units of 100 ns, so 400000 means 25 frames per second. A type with a zero
    // or negative period gets 333333, about 30 per second.
    writer_.Open(path, info->bmiHeader, info->AvgTimePerFrame > 0 ? info->AvgTimePerFrame : 333333);
  }
  void OnStop() override {
    std::lock_guard lock(mutex_);
    writer_.Close();
  }

 private:
  // Uncompressed frames are each a key frame; an "X264" frame is one when it
  // holds an IDR slice (NAL type 5).
  bool IsKeyFrame(const std::uint8_t* data, std::size_t bytes) const {
    const VIDEOINFOHEADER* info = VideoInfo(input_->Type());
    if (!info || info->bmiHeader.biCompression != ICHANDLER_X264) return true;
    // Looks for the start code 00 00 01 and tests the low five bits of the byte after it: 0x65
    // gives 5, a key frame, while 0x41 gives 1. A four-byte start code is found from its second
    // byte. The bound keeps data[i + 3] inside the frame, and frames under four bytes give false.
    for (std::size_t i = 0; i + 3 < bytes; ++i)
      if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 5) return true;
    return false;
  }

  // The file named by the writer connected to the output.
  std::string FileName() {
    Pin* peer = output_->Peer();
    if (!peer) return {};
    PIN_INFO info{};
    // QueryPinInfo returns pFilter with a reference added, which is why it is released at the end
    // whether or not a name was found.
    peer->QueryPinInfo(&info);
    std::string path;
    IFileSinkFilter* sink = nullptr;
    if (info.pFilter && SUCCEEDED(info.pFilter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink)))) {
      LPOLESTR name = nullptr;
      if (SUCCEEDED(sink->GetCurFile(&name, nullptr)) && name) path = plat::Utf16ToUtf8(name);
      CoTaskMemFree(name);
      sink->Release();
    }
    if (info.pFilter) info.pFilter->Release();
    return path;
  }

  Pin* input_;
  Pin* output_;
  std::mutex mutex_;
  AviWriter writer_;
  LONG masterStream_ = -1;
  BOOL oldIndex_ = TRUE;
};

}  // namespace

HRESULT CreateAviMux(REFIID iid, void** object) { return plat::CreateComObject<AviMux>(iid, object); }
HRESULT CreateFileWriter(REFIID iid, void** object) { return plat::CreateComObject<FileWriter>(iid, object); }

}  // namespace plat::media
