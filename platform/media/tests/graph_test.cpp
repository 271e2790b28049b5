// The capture graph on synthetic cameras: devices and names, frames reaching
// the sample grabber at the asked period of a manual clock, converters for
// camera formats, no frame after stop, split capture for cameras without a
// preview pin, and the pan/tilt/zoom head.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "avi_file.h"
#include "eventually.h"
#include "plat/clock.h"
#include "plat/comobj.h"
#include "plat/dshow.h"
#include "plat/media_test.h"
#include "plat/registry.h"
#include "plat/testdriver.h"
#include "plat/vfw.h"
#include "plat/text.h"

PLAT_INTERFACE_ID(ISampleGrabberCB, IID_ISampleGrabberCB);

namespace {

using namespace plat::media;

// Makes a COM object and hands the caller the reference, to be released by them. The cast is
// unchecked, so `iid` must be the id of T. A failure is recorded without ending the test.
template <typename T>
T* Create(REFCLSID clsid, REFIID iid) {
  void* object = nullptr;
  // The 1 is CLSCTX_INPROC_SERVER.
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, 1, iid, &object), S_OK);
  return static_cast<T*>(object);
}

// What reached the grabber: clock time, byte count and the picture's index.
struct Received {
  // Read from the test's manual clock inside the callback, so it tells in which clock step the
  // frame arrived.
  std::uint64_t timeMs;
  long bytes;
  // A copy, since the grabber's buffer may be used again after the callback returns.
  std::vector<std::uint8_t> pixels;
};

// Keeps each buffer the grabber passes on. Device threads call BufferCB while the test thread
// polls Count, so both take the mutex. The tests read `frames` without it only after the graph has
// been stopped.
class Collector final : public plat::ComObject<ISampleGrabberCB> {
 public:
  // Not used, because the tests register with SetCallback(..., 1), which selects BufferCB.
  HRESULT SampleCB(double, IMediaSample*) override { return E_NOTIMPL; }
  HRESULT BufferCB(double, BYTE* buffer, LONG length) override {
    std::lock_guard lock(mutex);
    frames.push_back({plat::GetClock().NowMs(), length, std::vector<std::uint8_t>(buffer, buffer + length)});
    return S_OK;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return frames.size();
  }
  std::mutex mutex;
  std::vector<Received> frames;
};

// The pages an object offers (0 when it answers no ISpecifyPropertyPages).
std::vector<CLSID> PagesOf(IUnknown* object) {
  ISpecifyPropertyPages* specify = nullptr;
  // An object without property pages is a normal answer here and gives an empty list, not a test
  // failure.
  if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)))) return {};
  CAUUID pages{};
  EXPECT_EQ(specify->GetPages(&pages), S_OK);
  // Copied before the free, because GetPages allocates the array and leaves it to the caller to
  // release with CoTaskMemFree.
  std::vector<CLSID> list(pages.pElems, pages.pElems + pages.cElems);
  CoTaskMemFree(pages.pElems);
  specify->Release();
  return list;
}

// Gives each test COM, a clock that moves only when told to, and a configuration directory of its
// own. Synthetic devices belong to the process and not to the fixture, so they are cleared on both
// sides of a test.
class GraphTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's directory.
    config_ = std::filesystem::temp_directory_path() / ("graph_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(config_);
    // Whatever is stored under the user's configuration directory goes to the temporary one, and
    // TearDown deletes it.
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    // Cameras left from an earlier test would shift the indices that Camera and the list checks
    // rely on.
    RemoveSyntheticCameras();
    UseAudioDriverForTests("dummy");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    plat::SetClock(&clock_);
  }
  void TearDown() override {
    // The global clock pointer has to be let go before `clock_` is destroyed with the fixture.
    plat::SetClock(nullptr);
    CoUninitialize();
    RemoveSyntheticCameras();
    RemoveSyntheticAudioDevices();
    std::filesystem::remove_all(config_);
  }

  // The friendly names of a category, "?" for one that cannot be read.
  std::vector<std::string> Names(REFCLSID category) {
    std::vector<std::string> names;
    ICreateDevEnum* devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum, IID_ICreateDevEnum);
    IEnumMoniker* monikers = nullptr;
    // Compared with S_OK and not through SUCCEEDED: an empty category answers S_FALSE, a success
    // code, with no enumerator to walk.
    if (devices->CreateClassEnumerator(category, &monikers, 0) == S_OK) {
      IMoniker* m = nullptr;
      while (monikers->Next(1, &m, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        VARIANT name;
        VariantInit(&name);
        EXPECT_EQ(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
        // A name that cannot be read still takes its place in the list, so positions keep matching
        // device indices.
        names.push_back(SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) ? plat::Utf16ToUtf8(name.bstrVal)
                                                                                : "?");
        // Frees the string that Read put into the variant.
        VariantClear(&name);
        bag->Release();
        m->Release();
      }
      monikers->Release();
    }
    devices->Release();
    return names;
  }

  // Binds the video input at a position in the device list and returns a filter the caller must
  // release. `index` is what AddSyntheticCamera returned and must belong to a listed device,
  // because the moniker is used right away.
  IBaseFilter* Camera(int index) {
    ICreateDevEnum* devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum, IID_ICreateDevEnum);
    IEnumMoniker* monikers = nullptr;
    EXPECT_EQ(devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0), S_OK);
    IMoniker* m = nullptr;
    // Skipping `index` entries makes the following Next return exactly that device.
    monikers->Skip(ULONG(index));
    EXPECT_EQ(monikers->Next(1, &m, nullptr), S_OK);
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    m->Release();
    monikers->Release();
    devices->Release();
    return filter;
  }

  // Builds camera -> (converter) -> grabber at a size and period, the way
  // the capture library's preview does it.
  struct Graph {
    IGraphBuilder* graph = nullptr;
    ICaptureGraphBuilder2* builder = nullptr;
    IBaseFilter* camera = nullptr;
    IBaseFilter* grabberFilter = nullptr;
    ISampleGrabber* grabber = nullptr;
    IMediaControl* control = nullptr;
    // The destructor releases the collector once, so whoever makes a Graph must AddRef it first,
    // as CameraGraph and the audio test do.
    Collector* collector = new Collector;
    ~Graph() {
      // Stopping comes before any release, so that no frame is on its way to the collector while
      // the filters are taken apart. `control` is null when a test ended early or never asked for
      // it.
      if (control) control->Stop(), control->Release();
      // Members not yet filled are null and skipped, so a half-built graph can be destroyed too.
      for (IUnknown* u : std::initializer_list<IUnknown*>{grabber, grabberFilter, camera, builder, graph})
        if (u) u->Release();
      collector->Release();
    }
  };
  // A graph and builder with the camera added as "VCapture".
  std::unique_ptr<Graph> CameraGraph(int cameraIndex) {
    auto g = std::make_unique<Graph>();
    g->collector->AddRef();
    g->graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    g->builder = Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2);
    // The builder has to know its graph before it can connect anything in it.
    EXPECT_EQ(g->builder->SetFiltergraph(g->graph), S_OK);
    g->camera = Camera(cameraIndex);
    EXPECT_EQ(g->graph->AddFilter(g->camera, u"VCapture"), S_OK);
    return g;
  }

  // Adds a grabber that accepts only 24-bit RGB, sets the camera's capture pin to the size,
  // subtype and period asked for, then lets the builder connect the two. Where the subtypes
  // differ, the builder has to put a converter between them. The graph comes back connected but
  // not running.
  std::unique_ptr<Graph> Build(int cameraIndex, int width, int height, const GUID& subtype, REFERENCE_TIME period) {
    auto g = CameraGraph(cameraIndex);
    g->grabberFilter = Create<IBaseFilter>(CLSID_SampleGrabber, IID_IBaseFilter);
    g->grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&g->grabber));
    AM_MEDIA_TYPE wanted{};
    // Only the kind of data is fixed here. The size is left open and follows from the camera's
    // format.
    wanted.majortype = MEDIATYPE_Video, wanted.subtype = MEDIASUBTYPE_RGB24, wanted.formattype = FORMAT_VideoInfo;
    EXPECT_EQ(g->grabber->SetMediaType(&wanted), S_OK);
    EXPECT_EQ(g->graph->AddFilter(g->grabberFilter, u"VGrabber"), S_OK);

    IAMStreamConfig* config = nullptr;
    EXPECT_EQ(g->builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, g->camera, IID_IAMStreamConfig,
                                        reinterpret_cast<void**>(&config)),
              S_OK);
    AM_MEDIA_TYPE* format = nullptr;
    // The current format is taken as the starting point, so the fields not changed below stay
    // valid for the camera.
    EXPECT_EQ(config->GetFormat(&format), S_OK);
    format->subtype = subtype;
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(format->pbFormat);
    info->bmiHeader.biWidth = width, info->bmiHeader.biHeight = height;
    // In units of 100 ns: 333333 is about 30 frames per second and 666666 about 15.
    info->AvgTimePerFrame = period;
    EXPECT_EQ(config->SetFormat(format), S_OK);
    // GetFormat allocated both the structure and its format block, and this frees the two.
    DeleteMediaType(format);
    config->Release();

    // The capture format has to be set before this call, because connecting the pins settles the
    // media type. No middle filter is named, so any converter found afterwards is the builder's
    // own choice.
    EXPECT_EQ(g->builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, g->camera, nullptr, g->grabberFilter),
              S_OK);
    // The 1 asks for BufferCB, which gets the plain bytes, instead of SampleCB.
    EXPECT_EQ(g->grabber->SetCallback(g->collector, 1), S_OK);
    // From here on the destructor stops the graph by itself.
    g->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g->control));
    return g;
  }

  // Advances the clock in 10 ms steps for `ms`, letting the camera deliver
  // every frame due by each step (a graph started at `start` with `period`)
  // before the next.
  void Run(Collector* collector, int ms, std::uint64_t start, REFERENCE_TIME period) {
    // Small steps tie each frame to a clock time. One large jump would let several frames fall due
    // at once, and their recorded times would no longer show the period.
    for (int t = 0; t < ms; t += 10) {
      clock_.Advance(10);
      // Milliseconds to the 100 ns units of the period.
      const std::uint64_t elapsed100ns = (clock_.NowMs() - start) * 10000;
      // The 1 is for frame 0, which is due at the start itself. With a period of 666666, 60 ms
      // gives 600000 / 666666 = 0, so 1 frame, and 70 ms gives 1, so 2 frames.
      const std::size_t due = std::size_t(elapsed100ns / std::uint64_t(period)) + 1;
      // Delivery happens on another thread in real time, so the clock must stand still until the
      // frames due have come in.
      EXPECT_TRUE(Eventually([&] { return collector->Count() >= due; })) << "at " << clock_.NowMs() - start << " ms";
    }
  }

  // Installed as the global clock in SetUp. Time stands still between calls to Advance.
  plat::ManualClock clock_;
  std::filesystem::path config_;
};

TEST_F(GraphTest, DevicesAreListedByNameAndTheCompressorIsEnteredInTheRegistry) {
  AddSyntheticCamera({.name = "Desk camera", .modes = {{320, 240, "RGB24"}}});
  // Placed between two readable cameras, to show that a missing name neither drops the device nor
  // ends the listing.
  AddSyntheticCamera({.name = "Lost", .nameReadable = false, .modes = {{320, 240, "RGB24"}}});
  AddSyntheticCamera({.name = "Room camera", .modes = {{640, 480, "YUY2"}}});
  EXPECT_EQ(Names(CLSID_VideoInputDeviceCategory), (std::vector<std::string>{"Desk camera", "?", "Room camera"}));
  const int mic = AddSyntheticAudioInput("Desk microphone", [](double) { return 0.0; });
  const auto audio = Names(CLSID_AudioInputDeviceCategory);
  // The new microphone's index is the last one, so the list is one longer. Counting from `mic`
  // lets the test hold when other inputs come before it.
  ASSERT_EQ(audio.size(), std::size_t(mic) + 1) << "the wave input devices, in their order";
  EXPECT_EQ(audio.back(), "Desk microphone");
  EXPECT_EQ(Names(CLSID_VideoCompressorCategory), std::vector<std::string>{"X264"});
  HKEY key = nullptr;
  // The GUID in the path is that of the video compressor category, and the codec's name is the
  // last part.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\ActiveMovie\\devenum\\{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\X264", 0,
                         KEY_READ, &key),
            0);
  // Zeroed, so the text is terminated even if the value were stored without its final zero.
  char value[32] = {};
  DWORD bytes = sizeof(value);
  EXPECT_EQ(RegQueryValueEx(key, "FriendlyName", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes), 0);
  EXPECT_STREQ(value, "X264");
  RegCloseKey(key);
}

TEST_F(GraphTest, CaptureCardsAreListedAfterTheCamerasUnderTheCardsDeviceName) {
  AddSyntheticCamera({.name = "Desk camera", .modes = {{320, 240, "RGB24"}}});
  SyntheticCaptureCard padded;
  // Makes the second card differ from the first in its row layout while both keep the same device
  // name.
  padded.rowPadding = 16;
  SetSyntheticCaptureCards({SyntheticCaptureCard{}, padded});
  const std::string card = kCaptureCardVideoDeviceName;
  // Two cards share one device name, so the second gets a number to keep the entries apart.
  EXPECT_EQ(Names(CLSID_VideoInputDeviceCategory), (std::vector<std::string>{"Desk camera", card, card + " (2)"}));
  // The listed input is a capture device like the others.
  IBaseFilter* filter = Camera(1);
  ASSERT_NE(filter, nullptr);
  filter->Release();
  // An empty list removes the cards. TearDown does not do this, so without it they would show up
  // in later tests.
  SetSyntheticCaptureCards({});
  EXPECT_EQ(Names(CLSID_VideoInputDeviceCategory), std::vector<std::string>{"Desk camera"});
}

TEST_F(GraphTest, CameraDescriptionsParseFromTheEnvironmentForm) {
  std::vector<SyntheticCamera> cameras;
  // Cameras are separated by semicolons. Each is a name, an equals sign, and modes joined by plus
  // signs, written as width x height / subtype. Options follow after commas.
  ASSERT_TRUE(ParseSyntheticCameras("Desk cam=320x240/RGB24+640x480/YUY2,head,nozoom;Card=640x480/MJPG,nopreview,crossbar",
                                    &cameras));
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0].name, "Desk cam");
  ASSERT_EQ(cameras[0].modes.size(), 2u);
  EXPECT_EQ(cameras[0].modes[1].subtype, "YUY2");
  // The options "head" and "nozoom" set these two fields.
  EXPECT_TRUE(cameras[0].head && cameras[0].refuseStandardZoom);
  // "nopreview" clears a field, while the other options set one.
  EXPECT_FALSE(cameras[1].previewPin);
  EXPECT_TRUE(cameras[1].crossbar);
  // In order: no modes at all, a size without a height, a subtype that is not offered, an unknown
  // option, and an empty name.
  for (const char* bad : {"NoModes", "Cam=640/RGB24", "Cam=640x480/H264", "Cam=640x480/RGB24,wings", "=640x480/RGB24"})
    EXPECT_FALSE(ParseSyntheticCameras(bad, &cameras)) << bad;
}

TEST_F(GraphTest, FramesReachTheGrabberAsBottomUpPicturesAtTheAskedPeriodAndNoneAfterStop) {
  struct Row {
    const char* subtype;
    GUID guid;
    double minimumPsnr;  // RGB24 arrives unchanged
  };
  // YUY2 and MJPG lose some colour detail on the way to RGB, so they only have to come close at 30
  // dB. The 99 for RGB24 stands for an undamaged copy.
  const Row rows[] = {{"RGB24", MEDIASUBTYPE_RGB24, 99}, {"YUY2", MEDIASUBTYPE_YUY2, 30}, {"MJPG", MEDIASUBTYPE_MJPG, 30}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.subtype);
    // Takes away the camera of the row before, so that each row runs with a single camera.
    RemoveSyntheticCameras();
    const int index = AddSyntheticCamera({.name = "Camera", .modes = {{640, 480, row.subtype}}});
    auto g = Build(index, 320, 240, row.guid, 666666);  // 15 frames per second
    IBaseFilter* converter = nullptr;
    // Both sides are true or false: whether the converter was found, and whether the row needs
    // one. A needless converter for RGB24 therefore fails as well as a missing one.
    EXPECT_EQ(g->graph->FindFilterByName(u"Color Space Converter", &converter) == S_OK, row.guid != MEDIASUBTYPE_RGB24)
        << "a converter only for camera formats other than 24-bit RGB";
    if (converter) converter->Release();
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(g->grabber->GetConnectedMediaType(&connected), S_OK);
    EXPECT_EQ(connected.subtype, MEDIASUBTYPE_RGB24);
    // The structure is on the stack, so only its format block is freed, unlike DeleteMediaType,
    // which frees both.
    FreeMediaType(connected);

    const std::uint64_t start = clock_.NowMs();
    ASSERT_EQ(g->control->Run(), S_OK);
    Run(g->collector, 1000, start, 666666);
    ASSERT_EQ(g->control->Stop(), S_OK);
    const std::size_t count = g->collector->Count();
    // 200 ms is three periods at 15 frames per second, so a camera still running would have had
    // frames due.
    for (int t = 0; t < 200; t += 10) clock_.Advance(10);
    EXPECT_EQ(g->collector->Count(), count) << "no frame after stop";
    // Checked before the loop, which would pass without testing anything if no frames had come.
    ASSERT_GE(count, 15u);
    // Rows are padded to 4 bytes. Here 960 is a multiple of 4 already.
    const std::size_t stride = (320 * 3 + 3) & ~3;
    for (std::size_t n = 0; n < count; ++n) {
      const Received& f = g->collector->frames[n];
      // Frame n is due at start + n x 66.6666 ms and comes within the 10 ms step in which it fell due.
      const std::uint64_t due = start + (n * 666666 + 9999) / 10000;
      // The due time is rounded up to whole milliseconds. Frame 1 is due at 66.6666 ms, which
      // gives (666666 + 9999) / 10000 = 67, and it arrives in the step that ends at 70.
      EXPECT_GE(f.timeMs, due) << "frame " << n;
      EXPECT_LE(f.timeMs, due + 10) << "frame " << n;
      ASSERT_EQ(f.bytes, long(stride * 240));
      // The index is read from the picture itself, so a lost, repeated or swapped frame shows up
      // as a wrong number.
      EXPECT_EQ(ReadPictureIndex(320, 240, f.pixels.data(), stride, true), n);
      const auto expected = SyntheticPicture(320, 240, std::uint32_t(n));
      EXPECT_GE(PicturePsnrDb(320, 240, expected.data(), f.pixels.data(), stride), row.minimumPsnr) << "frame " << n;
    }
  }
}

TEST_F(GraphTest, AnySizeInAListedSubtypeIsTakenWithTheMediaTypeAsGiven) {
  const int index = AddSyntheticCamera({.name = "Camera", .modes = {{640, 480, "RGB24"}, {640, 480, "YUY2"}}});
  IBaseFilter* camera = Camera(index);
  IPin* capture = nullptr;
  ASSERT_EQ(camera->FindPin(u"Capture", &capture), S_OK);
  IAMStreamConfig* config = nullptr;
  ASSERT_EQ(capture->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)), S_OK);
  int count = 0, capsBytes = 0;
  ASSERT_EQ(config->GetNumberOfCapabilities(&count, &capsBytes), S_OK);
  // One capability for each mode the camera was given.
  EXPECT_EQ(count, 2);
  struct Row {
    int width, height;
    GUID subtype;
    HRESULT expected;
  };
  // Only the first row is accepted, although 641 is not a listed width. The second has an odd
  // width in YUY2, which stores pixels in pairs. The third is too wide, and the fourth has a
  // subtype this camera does not list.
  const Row rows[] = {{641, 480, MEDIASUBTYPE_RGB24, S_OK},
                      {641, 480, MEDIASUBTYPE_YUY2, VFW_E_INVALIDMEDIATYPE},
                      {5000, 480, MEDIASUBTYPE_RGB24, VFW_E_INVALIDMEDIATYPE},
                      {320, 240, MEDIASUBTYPE_MJPG, VFW_E_INVALIDMEDIATYPE}};
  for (const Row& row : rows) {
    AM_MEDIA_TYPE* type = nullptr;
    // A fresh copy for each row, so the changes made for one row do not carry over to the next.
    ASSERT_EQ(config->GetStreamCaps(0, &type, nullptr), S_OK);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
    type->subtype = row.subtype;
    info->bmiHeader.biWidth = row.width, info->bmiHeader.biHeight = row.height;
    // The width is rounded up to 4 pixels here, not the row to 4 bytes, so the result is larger
    // than a 641-wide RGB24 picture needs.
    info->bmiHeader.biSizeImage = DWORD(((row.width + 3) & ~3) * row.height * 3);
    EXPECT_EQ(config->SetFormat(type), row.expected) << row.width;
    DeleteMediaType(type);
  }
  AM_MEDIA_TYPE* current = nullptr;
  ASSERT_EQ(config->GetFormat(&current), S_OK);
  // (644 x 480 x 3) is 927360, the value given by the first row. Computed from the real row length
  // it would be 1924 x 480 = 923520, so the pin kept the type as handed in. It also shows that the
  // three refused types left the current one alone.
  EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(current->pbFormat)->bmiHeader.biSizeImage, 927360u);
  DeleteMediaType(current);
  config->Release();
  capture->Release();
  camera->Release();
}

TEST_F(GraphTest, ACameraWithoutPreviewPinHasItsCaptureStreamSplitForThePreview) {
  const int index = AddSyntheticCamera({.name = "Card", .modes = {{320, 240, "YUY2"}}, .previewPin = false});
  // Build has already connected the capture stream to the grabber, so the preview below must share
  // that stream.
  auto g = Build(index, 320, 240, MEDIASUBTYPE_YUY2, 333333);
  IBaseFilter* renderer = Create<IBaseFilter>(CLSID_VideoRenderer, IID_IBaseFilter);
  // The converter is passed to RenderStream as the middle filter, and both filters have to be in
  // the graph before that call.
  IBaseFilter* converter = Create<IBaseFilter>(CLSID_Colour, IID_IBaseFilter);
  ASSERT_EQ(g->graph->AddFilter(converter, u"ColorSpace"), S_OK);
  ASSERT_EQ(g->graph->AddFilter(renderer, u"VRender"), S_OK);
  // A success code: the preview was connected, but by splitting the capture stream, as the camera
  // has no pin for it.
  EXPECT_EQ(g->builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, g->camera, converter, renderer),
            VFW_S_NOPREVIEWPIN);
  const std::uint64_t start = clock_.NowMs();
  ASSERT_EQ(g->control->Run(), S_OK);
  Run(g->collector, 100, start, 333333);
  ASSERT_EQ(g->control->Stop(), S_OK);
  // Run has waited for the frames due by 100 ms, that is 1000000 / 333333 + 1 = 4, so entry 2
  // exists. Its index shows that the split neither dropped nor repeated a frame for the grabber.
  EXPECT_EQ(ReadPictureIndex(320, 240, g->collector->frames[2].pixels.data(), (320 * 3 + 3) & ~3, true), 2u);
  converter->Release();
  renderer->Release();
}

TEST_F(GraphTest, RecordingWritesAnAviFileWhileFramesStillReachTheGrabber) {
  const int index = AddSyntheticCamera({.name = "Camera", .modes = {{320, 240, "RGB24"}}});
  // Build is not used, because the grabber must sit between the camera and the file, and the
  // camera keeps the format it starts with.
  auto g = CameraGraph(index);
  g->grabberFilter = Create<IBaseFilter>(CLSID_SampleGrabber, IID_IBaseFilter);
  g->grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&g->grabber));
  ASSERT_EQ(g->graph->AddFilter(g->grabberFilter, u"VGrabber"), S_OK);

  const std::string path = (config_ / "capture.avi").string();
  // Copies the path one char at a time, which is right for ASCII paths only.
  const std::u16string widePath(path.begin(), path.end());
  IBaseFilter* mux = nullptr;
  IFileSinkFilter* sink = nullptr;
  // Adds the AVI writer to the graph and gives back two references, the mux and its file side,
  // which are released at the end of the test.
  ASSERT_EQ(g->builder->SetOutputFileName(&MEDIASUBTYPE_Avi, widePath.c_str(), &mux, &sink), S_OK);
  IConfigAviMux* config = nullptr;
  ASSERT_EQ(mux->QueryInterface(IID_IConfigAviMux, reinterpret_cast<void**>(&config)), S_OK);
  EXPECT_EQ(config->SetMasterStream(0), S_OK);
  // The file has a single stream, so 0 is a valid master and 3 names none.
  EXPECT_EQ(config->SetMasterStream(3), E_INVALIDARG);
  // The grabber is passed as the middle filter, so a frame goes through it on the way to the mux.
  // That is why the two counts can be compared below.
  ASSERT_EQ(g->builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, g->camera, g->grabberFilter, mux), S_OK);
  ASSERT_EQ(g->grabber->SetCallback(g->collector, 1), S_OK);
  g->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g->control));

  const std::uint64_t start = clock_.NowMs();
  ASSERT_EQ(g->control->Run(), S_OK);
  Run(g->collector, 500, start, 333333);
  // The file is read only after the stop, when no more frames are being added and it has been
  // finished.
  ASSERT_EQ(g->control->Stop(), S_OK);

  AviContents avi;
  ASSERT_TRUE(ReadAvi(path, &avi));
  const std::size_t grabbed = g->collector->Count();
  ASSERT_EQ(avi.frames.size(), grabbed) << "every frame that passed the grabber is in the file";
  EXPECT_EQ(avi.totalFrames, grabbed);
  // The period of 333333 units of 100 ns, in whole microseconds.
  EXPECT_EQ(avi.microSecondsPerFrame, 33333u);
  EXPECT_EQ(avi.format.biWidth, 320);
  EXPECT_EQ(avi.format.biHeight, 240);
  EXPECT_EQ(avi.format.biBitCount, 24);
  for (std::size_t n = 0; n < avi.frames.size(); ++n) {
    // Compared byte for byte, since nothing between camera and file recodes an RGB24 picture.
    EXPECT_EQ(avi.frames[n], SyntheticPicture(320, 240, std::uint32_t(n))) << "frame " << n;
    // Uncompressed frames do not depend on each other, so each one is a key frame.
    EXPECT_TRUE(avi.keyFrames[n]);
  }
  config->Release();
  sink->Release();
  mux->Release();
  // A damaged file is refused, not read past.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 20);
  // The last 20 bytes were cut off, so sizes written in the file now point past its end.
  EXPECT_FALSE(ReadAvi(path, &avi));
}

TEST_F(GraphTest, RecordingThroughTheX264CompressorWritesDecodableKeyFlaggedFrames) {
  const int index = AddSyntheticCamera({.name = "Camera", .modes = {{320, 240, "YUY2"}}});
  auto g = CameraGraph(index);
  ICreateDevEnum* devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum, IID_ICreateDevEnum);
  IEnumMoniker* monikers = nullptr;
  // The codec is reached as a device is: list its category, take the first moniker and bind it to
  // a filter.
  ASSERT_EQ(devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, &monikers, 0), S_OK);
  IMoniker* m = nullptr;
  ASSERT_EQ(monikers->Next(1, &m, nullptr), S_OK);
  IBaseFilter* codec = nullptr;
  ASSERT_EQ(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&codec)), S_OK);
  m->Release();
  monikers->Release();
  devices->Release();
  ASSERT_EQ(g->graph->AddFilter(codec, u"VCodec"), S_OK);
  const std::string path = (config_ / "coded.avi").string();
  const std::u16string widePath(path.begin(), path.end());
  IBaseFilter* mux = nullptr;
  // The file side is not needed here, so null is passed for it.
  ASSERT_EQ(g->builder->SetOutputFileName(&MEDIASUBTYPE_Avi, widePath.c_str(), &mux, nullptr), S_OK);
  // The codec is the middle filter, between the camera's YUY2 pictures and the mux.
  ASSERT_EQ(g->builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, g->camera, codec, mux), S_OK);
  g->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g->control));
  ASSERT_EQ(g->control->Run(), S_OK);
  // No grabber is in this graph, so there is nothing to wait for at each step. The clock runs
  // ahead and the wait comes afterwards.
  for (int t = 0; t < 500; t += 10) clock_.Advance(10);
  // The file holds what was coded once the graph stopped; wait for the frames due.
  IAMDroppedFrames* counter = nullptr;
  ASSERT_EQ(g->camera->QueryInterface(IID_IAMDroppedFrames, reinterpret_cast<void**>(&counter)), S_OK);
  // Stopping too early would leave frames out of the file. 500 ms at about 30 frames per second
  // makes 16 frames due (5000000 / 333333 + 1), and the test asks for 15 of them.
  EXPECT_TRUE(Eventually([&] {
    LONG delivered = 0;
    counter->GetNumNotDropped(&delivered);
    return delivered >= 15;
  }));
  counter->Release();
  ASSERT_EQ(g->control->Stop(), S_OK);
  mux->Release();
  codec->Release();

  AviContents avi;
  ASSERT_TRUE(ReadAvi(path, &avi));
  EXPECT_EQ(avi.format.biCompression, DWORD(ICHANDLER_X264));
  ASSERT_GE(avi.frames.size(), 15u);
  // Decoding can begin only at a key frame, so the first one must be flagged.
  EXPECT_TRUE(avi.keyFrames[0]);
  // A copy of the file's format, since its image size is rewritten for each frame below.
  BITMAPINFOHEADER stream = avi.format, rgb{};
  HIC hic = ICLocate(ICTYPE_VIDEO, ICHANDLER_X264, &stream, nullptr, ICMODE_DECOMPRESS);
  ASSERT_NE(hic, nullptr);
  // Fills `rgb` with the decoder's output format. Its biSizeImage then gives the size of the pixel
  // buffer, so this has to come before the allocation.
  ASSERT_EQ(ICDecompressGetFormat(hic, &stream, &rgb), ICERR_OK);
  ASSERT_EQ(ICDecompressBegin(hic, &stream, &rgb), ICERR_OK);
  std::vector<std::uint8_t> pixels(rgb.biSizeImage);
  for (std::size_t n = 0; n < avi.frames.size(); ++n) {
    // Coded frames differ in length, and the decoder learns the length from the header.
    stream.biSizeImage = DWORD(avi.frames[n].size());
    // Frames are decoded in file order with one decoder, because a frame between key frames builds
    // on those before it.
    ASSERT_EQ(ICDecompress(hic, 0, &stream, avi.frames[n].data(), &rgb, pixels.data()), DWORD(ICERR_OK)) << n;
    EXPECT_EQ(ReadPictureIndex(320, 240, pixels.data(), (320 * 3 + 3) & ~3, true), n);
  }
  // Fewer key flags than frames means that at least one frame is marked as depending on others.
  EXPECT_LT(std::count(avi.keyFrames.begin(), avi.keyFrames.end(), true), long(avi.frames.size()))
      << "the frames between key frames are flagged as such";
  ICDecompressEnd(hic);
  ICClose(hic);
}

TEST_F(GraphTest, ACaptureCardBringsItsCrossbarAndTunerAndRoutesInputs) {
  const int index = AddSyntheticCamera({.name = "Card", .modes = {{320, 240, "YUY2"}}, .crossbar = true});
  auto g = Build(index, 320, 240, MEDIASUBTYPE_YUY2, 333333);
  // The card's analog input is fed by the crossbar, whose tuner input is fed by the tuner.
  IPin* analogIn = nullptr;
  ASSERT_EQ(g->camera->FindPin(u"Analog Video In", &analogIn), S_OK);
  GUID category{};
  DWORD returned = 0;
  IKsPropertySet* pinProperties = nullptr;
  ASSERT_EQ(analogIn->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&pinProperties)), S_OK);
  // A pin does not give its category through IPin. It is asked for through the pin property set,
  // which fills in a GUID.
  ASSERT_EQ(pinProperties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category),
                               &returned),
            S_OK);
  EXPECT_EQ(category, PIN_CATEGORY_ANALOGVIDEOIN);
  pinProperties->Release();
  IPin* upstream = nullptr;
  // Follows the connection backwards: from the analog input to the pin feeding it, and from that
  // pin to its filter, which is the crossbar.
  ASSERT_EQ(analogIn->ConnectedTo(&upstream), S_OK);
  PIN_INFO info{};
  upstream->QueryPinInfo(&info);
  IAMCrossbar* crossbar = nullptr;
  ASSERT_EQ(info.pFilter->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar)), S_OK);
  // QueryPinInfo adds a reference to the filter, which must be given back. `crossbar` holds its
  // own, so the object stays alive.
  info.pFilter->Release();
  upstream->Release();
  analogIn->Release();

  // `routed` starts at -1, so a call that writes nothing cannot pass for input 0.
  LONG outputs = 0, inputs = 0, related = 0, type = 0, routed = -1;
  ASSERT_EQ(crossbar->get_PinCounts(&outputs, &inputs), S_OK);
  // Output 0 goes to the video decoder, and output 1 takes the sound.
  EXPECT_EQ(outputs, 2);
  EXPECT_EQ(inputs, 5);
  struct Row {
    LONG input;
    LONG type;
    LONG related;
    HRESULT toVideo;  // CanRoute(video decoder output, input)
  };
  // `related` pairs a picture input with its sound: the tuner's picture 0 with its sound 3, and
  // both composite and S-Video with line input 4. The line input can name only one partner in
  // return, and names 1.
  const Row rows[] = {{0, PhysConn_Video_Tuner, 3, S_OK},
                      {1, PhysConn_Video_Composite, 4, S_OK},
                      {2, PhysConn_Video_SVideo, 4, S_OK},
                      {3, PhysConn_Audio_Tuner, 0, S_FALSE},
                      {4, PhysConn_Audio_Line, 1, S_FALSE}};
  for (const Row& row : rows) {
    ASSERT_EQ(crossbar->get_CrossbarPinInfo(TRUE, row.input, &related, &type), S_OK);
    EXPECT_EQ(type, row.type);
    EXPECT_EQ(related, row.related);
    // S_FALSE means "cannot be routed" but counts as a success code, so the exact value is
    // compared.
    EXPECT_EQ(crossbar->CanRoute(0, row.input), row.toVideo) << row.input;
  }
  EXPECT_EQ(crossbar->get_IsRoutedTo(0, &routed), S_OK);
  EXPECT_EQ(routed, 0) << "the tuner is routed at first";
  ASSERT_EQ(crossbar->Route(0, 2), S_OK);
  ASSERT_EQ(crossbar->Route(1, 4), S_OK);
  // The refused call must also leave the earlier route in place, which the check for input 2 below
  // confirms.
  EXPECT_EQ(crossbar->Route(0, 3), E_INVALIDARG) << "sound never reaches the video decoder";
  crossbar->get_IsRoutedTo(0, &routed);
  EXPECT_EQ(routed, 2);
  EXPECT_EQ(PagesOf(crossbar), std::vector<CLSID>{CLSID_CrossbarPropertyPage});
  {
    // The crossbar page routes the chosen picture input.
    plat::test::ModalScript script;
    // The script is set up before the dialog opens, because OleCreatePropertyFrame returns only
    // once the dialog is closed. Without the clicks the test would wait there for good.
    script.Expect("Crossbar", [](HWND frame) {
      plat::test::Click(plat::test::FindControlByText(frame, "1: Video Composite"));
      plat::test::Click(plat::test::FindControlByText(frame, "OK"));
    });
    IUnknown* object = crossbar;
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 30, 30, u"Crossbar", 1, &object, 1, &CLSID_CrossbarPropertyPage, 0, 0,
                                     nullptr),
              S_OK);
  }
  crossbar->get_IsRoutedTo(0, &routed);
  // Input 2 was routed before the dialog, so 1 can only come from the choice made on the page.
  EXPECT_EQ(routed, 1);
  crossbar->Release();

  IBaseFilter* tunerFilter = nullptr;
  // The test never adds a tuner itself. It came into the graph along with the card.
  ASSERT_EQ(g->graph->FindFilterByName(u"TV Tuner", &tunerFilter), S_OK);
  IAMTVTuner* tuner = nullptr;
  ASSERT_EQ(tunerFilter->QueryInterface(IID_IAMTVTuner, reinterpret_cast<void**>(&tuner)), S_OK);
  LONG channel = 0, videoSub = 0, audioSub = 0;
  // The two -1 values leave the picture and sound subchannels to the tuner's default.
  EXPECT_EQ(tuner->put_Channel(7, -1, -1), S_OK);
  // Channel 0 is outside the range. The check for 7 below shows that the refused call did not
  // change the channel.
  EXPECT_EQ(tuner->put_Channel(0, -1, -1), E_INVALIDARG);
  tuner->get_Channel(&channel, &videoSub, &audioSub);
  EXPECT_EQ(channel, 7);
  tuner->Release();
  tunerFilter->Release();

  // The card still delivers its pictures.
  const std::uint64_t start = clock_.NowMs();
  ASSERT_EQ(g->control->Run(), S_OK);
  Run(g->collector, 100, start, 333333);
  ASSERT_EQ(g->control->Stop(), S_OK);
  // Changing routes and channels while stopped must not have broken the connection to the grabber.
  EXPECT_GE(g->collector->Count(), 3u);
}

TEST_F(GraphTest, AnInterleavedCameraAnnouncesAnInterleavedCaptureStream) {
  const int index = AddSyntheticCamera({.name = "DV", .modes = {{320, 240, "RGB24"}}, .interleaved = true});
  IBaseFilter* camera = Camera(index);
  ICaptureGraphBuilder2* builder = Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2);
  IAMStreamConfig* config = nullptr;
  // The stream carries sound and picture together, so a search for plain video finds nothing. A
  // caller has to ask for the interleaved type as well.
  EXPECT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, IID_IAMStreamConfig,
                                   reinterpret_cast<void**>(&config)),
            E_NOINTERFACE);
  ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, camera, IID_IAMStreamConfig,
                                   reinterpret_cast<void**>(&config)),
            S_OK);
  AM_MEDIA_TYPE* format = nullptr;
  ASSERT_EQ(config->GetFormat(&format), S_OK);
  // The format reports the same major type that the search had to use.
  EXPECT_EQ(format->majortype, MEDIATYPE_Interleaved);
  DeleteMediaType(format);
  config->Release();
  builder->Release();
  camera->Release();
}

TEST_F(GraphTest, OlderDriverDialogsAndPropertyPagesChooseFormatsAndRoutesByScript) {
  const int webcam = AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}, {640, 480, "RGB24"}}});
  // Its first mode is 160 x 120, so a width of 320 later on shows that the dialog changed
  // something.
  const int old = AddSyntheticCamera(
      {.name = "Old", .modes = {{160, 120, "RGB24"}, {320, 240, "RGB24"}}, .olderDriverDialogs = true});
  ICaptureGraphBuilder2* builder = Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2);
  // Returns the capture pin's configuration, which the caller releases. The builder has no graph
  // here, as the search starts from the camera it is given.
  auto streamConfig = [&](IBaseFilter* camera) {
    IAMStreamConfig* config = nullptr;
    EXPECT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, IID_IAMStreamConfig,
                                     reinterpret_cast<void**>(&config)),
              S_OK);
    return config;
  };
  // Asks the pin again on each call, so it shows what is set now and not what a dialog displayed.
  auto width = [](IAMStreamConfig* config) {
    AM_MEDIA_TYPE* type = nullptr;
    config->GetFormat(&type);
    const LONG w = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biWidth;
    DeleteMediaType(type);
    return w;
  };

  IBaseFilter* plain = Camera(webcam);
  IAMVfwCaptureDialogs* dialogs = nullptr;
  // A camera without the older dialogs does not offer the interface at all, and that is how a
  // caller can tell the two kinds apart.
  EXPECT_EQ(plain->QueryInterface(IID_IAMVfwCaptureDialogs, reinterpret_cast<void**>(&dialogs)), E_NOINTERFACE);
  EXPECT_EQ(PagesOf(plain), std::vector<CLSID>{CLSID_CameraPropertyPage});
  IAMStreamConfig* config = streamConfig(plain);
  EXPECT_EQ(PagesOf(config), std::vector<CLSID>{CLSID_StreamFormatPropertyPage});
  {
    // The capture pin's page offers the sizes; choosing one and OK sets it.
    plat::test::ModalScript script;
    script.Expect("Capture Pin", [](HWND frame) {
      HWND choice = plat::test::FindControlByText(frame, "640 x 480 RGB24");
      // Leaves only this callback, since an ASSERT returns from the function it stands in.
      ASSERT_NE(choice, nullptr);
      plat::test::Click(choice);
      plat::test::Click(plat::test::FindControlByText(frame, "OK"));
    });
    IUnknown* object = config;
    // The frame gets the pin's configuration object, so the page works on the same pin that
    // `width` reads.
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 30, 30, u"Capture Pin", 1, &object, 1, &CLSID_StreamFormatPropertyPage, 0,
                                     0, nullptr),
              S_OK);
  }
  EXPECT_EQ(width(config), 640);
  {
    plat::test::ModalScript script;  // Cancel changes nothing
    // No caption is passed to this frame, so its title is the plain "Properties".
    script.Expect("Properties", [](HWND frame) {
      plat::test::Click(plat::test::FindControlByText(frame, "320 x 240 RGB24"));
      plat::test::Click(plat::test::FindControlByText(frame, "Cancel"));
    });
    IUnknown* object = config;
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 30, 30, nullptr, 1, &object, 1, &CLSID_StreamFormatPropertyPage, 0, 0,
                                     nullptr),
              S_FALSE);
  }
  EXPECT_EQ(width(config), 640);
  config->Release();
  plain->Release();

  IBaseFilter* older = Camera(old);
  // Uses the same variable as the refused query above, which left nothing in it to release.
  ASSERT_EQ(older->QueryInterface(IID_IAMVfwCaptureDialogs, reinterpret_cast<void**>(&dialogs)), S_OK);
  for (int dialog : {VfwCaptureDialog_Format, VfwCaptureDialog_Source, VfwCaptureDialog_Display})
    EXPECT_EQ(dialogs->HasDialog(dialog), S_OK) << dialog;
  {
    plat::test::ModalScript script;
    // The two expectations are listed in the order in which the dialogs are shown below.
    script.Expect("Video Format", [](HWND frame) {
      plat::test::Click(plat::test::FindControlByText(frame, "320 x 240 RGB24"));
      plat::test::Click(plat::test::FindControlByText(frame, "OK"));
    });
    script.Expect("Video Source", [](HWND frame) { plat::test::Click(plat::test::FindControlByText(frame, "OK")); });
    EXPECT_EQ(dialogs->ShowDialog(VfwCaptureDialog_Format, nullptr), S_OK);
    EXPECT_EQ(dialogs->ShowDialog(VfwCaptureDialog_Source, nullptr), S_OK);
  }
  config = streamConfig(older);
  // The dialog's choice is visible through the stream configuration too, so both ways lead to one
  // format.
  EXPECT_EQ(width(config), 320);
  config->Release();
  dialogs->Release();
  older->Release();
  builder->Release();
}

TEST_F(GraphTest, AnAudioCaptureFilterRecordsItsWaveDeviceInBlocks) {
  // Sample n of the input is n: the blocks show their order.
  const int mic = AddSyntheticAudioInput("Mic", [](double t) { return double(std::lround(t * 16000)) / 32767.0; });
  ICreateDevEnum* devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum, IID_ICreateDevEnum);
  IEnumMoniker* monikers = nullptr;
  ASSERT_EQ(devices->CreateClassEnumerator(CLSID_AudioInputDeviceCategory, &monikers, 0), S_OK);
  IMoniker* m = nullptr;
  // The audio category lists the wave devices in their order, so the device's index is also its
  // position here.
  monikers->Skip(ULONG(mic));
  ASSERT_EQ(monikers->Next(1, &m, nullptr), S_OK);
  // Filled by hand, since CameraGraph binds video devices only. `camera` holds the audio filter
  // here, and the destructor releases it in the same way.
  auto g = std::make_unique<Graph>();
  // Balances the release in Graph's destructor.
  g->collector->AddRef();
  ASSERT_EQ(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&g->camera)), S_OK);
  m->Release();
  monikers->Release();
  devices->Release();
  g->graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
  g->builder = Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2);
  ASSERT_EQ(g->builder->SetFiltergraph(g->graph), S_OK);
  ASSERT_EQ(g->graph->AddFilter(g->camera, u"ACapture"), S_OK);
  IAMStreamConfig* config = nullptr;
  ASSERT_EQ(g->builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, g->camera, IID_IAMStreamConfig,
                                      reinterpret_cast<void**>(&config)),
            S_OK);
  EXPECT_EQ(PagesOf(config), std::vector<CLSID>{CLSID_AudioInputPropertyPage});
  config->Release();
  g->grabberFilter = Create<IBaseFilter>(CLSID_SampleGrabber, IID_IBaseFilter);
  g->grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&g->grabber));
  AM_MEDIA_TYPE wanted{};
  // Any audio format will do, so the block size checked below is the capture filter's own default.
  wanted.majortype = MEDIATYPE_Audio;
  ASSERT_EQ(g->grabber->SetMediaType(&wanted), S_OK);
  ASSERT_EQ(g->graph->AddFilter(g->grabberFilter, u"AGrabber"), S_OK);
  ASSERT_EQ(g->builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, g->camera, nullptr, g->grabberFilter),
            S_OK);
  ASSERT_EQ(g->grabber->SetCallback(g->collector, 1), S_OK);
  g->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g->control));
  ASSERT_EQ(g->control->Run(), S_OK);
  for (int t = 0; t < 300; t += 10) {
    clock_.Advance(10);
    // A block is complete only after 100 ms, so unlike video nothing is due at the start. After
    // the tenth step (90 + 10) / 100 gives the first block, and 300 ms gives three.
    EXPECT_TRUE(Eventually([&] { return g->collector->Count() >= std::size_t((t + 10) / 100); }));
  }
  ASSERT_EQ(g->control->Stop(), S_OK);
  ASSERT_GE(g->collector->Count(), 3u);
  // Carried on from block to block, so a sample lost or repeated at a border fails too. It ends at
  // 4800, well within 16 bits.
  std::int16_t expected = 0;
  for (std::size_t b = 0; b < 3; ++b) {
    const Received& block = g->collector->frames[b];
    // 16000 samples per second x 0.1 s x 2 bytes = 3200, or 1600 samples.
    ASSERT_EQ(block.bytes, 3200) << "100 ms of 16 kHz mono 16-bit samples";
    for (std::size_t i = 0; i < 1600; ++i) {
      std::int16_t s;
      // Copied out because the bytes are stored without any promise of alignment for 16-bit reads.
      std::memcpy(&s, &block.pixels[i * 2], 2);
      ASSERT_EQ(s, expected++);
    }
  }
}

TEST_F(GraphTest, HeadMovesTakeTimeAreRefusedWhileMovingAndClamp) {
  const int plain = AddSyntheticCamera({.name = "Desk", .modes = {{320, 240, "RGB24"}}});
  const int head = AddSyntheticCamera({.name = "Head", .modes = {{320, 240, "RGB24"}}, .head = true});
  const int nozoom =
      AddSyntheticCamera({.name = "NoZoom", .modes = {{320, 240, "RGB24"}}, .head = true, .refuseStandardZoom = true});
  // Returns the camera's control interface, to be released by the caller. The filter itself may be
  // released at once, as the interface holds its own reference.
  auto control = [&](int index) {
    IBaseFilter* f = Camera(index);
    IAMCameraControl* c = nullptr;
    f->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&c));
    f->Release();
    return c;
  };
  IAMCameraControl* none = control(plain);
  LONG v = 0, flags = 0, lo = 0, hi = 0, step = 0, def = 0;
  // A camera without a head still has the interface, so the refusal comes from the property and
  // not from the query.
  EXPECT_EQ(none->Set(CameraControl_Pan, 10, CameraControl_Flags_Manual), E_PROP_ID_UNSUPPORTED);
  EXPECT_EQ(none->GetRange(CameraControl_Pan, &lo, &hi, &step, &def, &flags), E_PROP_ID_UNSUPPORTED);
  none->Release();

  IAMCameraControl* c = control(head);
  ASSERT_EQ(c->GetRange(CameraControl_Pan, &lo, &hi, &step, &def, &flags), S_OK);
  EXPECT_EQ(lo, -100);
  EXPECT_EQ(hi, 100);
  // `flags` holds what GetRange reported for pan, and the calls that follow pass it back.
  ASSERT_EQ(c->Set(CameraControl_Pan, 50, flags), S_OK);
  EXPECT_TRUE(SyntheticHeadPosition(head).moving);
  // The head takes one move at a time. This one concerns another axis and is still refused, not
  // queued.
  EXPECT_EQ(c->Set(CameraControl_Tilt, 5, flags), HRESULT_BUSY) << "refused while moving";
  // The head takes 10 ms for each unit of pan, so going from 0 to 50 lasts 500 ms. The clock stops
  // 1 ms short of that, and the next step shows that the end falls exactly there.
  clock_.Advance(50 * 10 - 1);
  EXPECT_TRUE(SyntheticHeadPosition(head).moving);
  clock_.Advance(1);
  EXPECT_FALSE(SyntheticHeadPosition(head).moving);
  ASSERT_EQ(c->Set(CameraControl_Pan, 200, flags), S_OK);  // only 50 more to the end
  clock_.Advance(500);
  // 200 was cut to the upper limit of 100 without an error. From 50 that leaves 50 units, which is
  // the 500 ms just advanced.
  EXPECT_EQ(SyntheticHeadPosition(head).pan, 100);
  ASSERT_EQ(c->Get(CameraControl_Pan, &v, &flags), S_OK);
  EXPECT_EQ(v, 100);
  ASSERT_EQ(c->Set(CameraControl_Zoom, 1000, flags), S_OK);
  // Zoom is cut to its limit as well, and it is there at once: the clock has not moved since the
  // call.
  EXPECT_EQ(SyntheticHeadPosition(head).zoom, 400);
  c->Release();

  // Standard zoom refused: the maker's property takes the fourth word.
  IBaseFilter* f = Camera(nozoom);
  IAMCameraControl* z = nullptr;
  IKsPropertySet* vendor = nullptr;
  f->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&z));
  ASSERT_EQ(f->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&vendor)), S_OK);
  // The range is not the reason, since the other camera takes larger values: this one refuses the
  // standard zoom property itself.
  EXPECT_EQ(z->Set(CameraControl_Zoom, 200, CameraControl_Flags_Manual), E_PROP_ID_UNSUPPORTED);
  std::int32_t words[4] = {};
  DWORD returned = 0;
  // The whole block of 16 bytes is read first, so that the write below changes the zoom and
  // returns the other three words as they were.
  ASSERT_EQ(vendor->Get(PROPSETID_VENDOR_ZOOM, VENDOR_ZOOM_PROPERTY, nullptr, 0, words, 16, &returned), S_OK);
  EXPECT_EQ(words[3], 100);
  words[3] = 250;
  ASSERT_EQ(vendor->Set(PROPSETID_VENDOR_ZOOM, VENDOR_ZOOM_PROPERTY, nullptr, 0, words, 16), S_OK);
  // The new zoom shows without any advance of the clock, as it did with the standard property.
  EXPECT_EQ(SyntheticHeadPosition(nozoom).zoom, 250);
  vendor->Release();
  z->Release();
  f->Release();
}

}  // namespace
