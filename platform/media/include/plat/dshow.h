// The capture graph: cameras as filters on the component core (plat/com.h).
//
// Classes (created with CoCreateInstance; the creating thread must have
// called CoInitialize):
//  - CLSID_SystemDeviceEnum: ICreateDevEnum over the categories video input
//    (the cameras), audio input (the wave input devices; their filter records
//    PCM in 100 ms blocks through plat/mmsystem.h) and video compressor ("X264",
//    also entered under the registry key of that category), each device a
//    moniker with a property bag ("FriendlyName") that binds to its filter;
//  - CLSID_FilterGraph: IGraphBuilder, IMediaControl, IMediaEventEx and
//    IVideoWindow (forwarded to the graph's renderer);
//  - CLSID_CaptureGraphBuilder2: connects a pin of a category (capture or
//    preview) through an intermediate filter to a sink, inserting the colour
//    converter where the formats differ, and finds interfaces on filters and pins;
//  - CLSID_SampleGrabber (ISampleGrabber; its buffer callback runs on the
//    streaming thread), CLSID_Colour (any camera format to 24-bit RGB),
//    CLSID_VideoRenderer (draws into a child window of its owner).
// A camera's filter has an output pin "Capture" and, unless the camera has
// none, "Preview" (IKsPropertySet tells their category); IAMStreamConfig on a
// pin sets its format; the filter answers IAMCameraControl (pan 0, tilt 1,
// zoom 3) and the maker's zoom property when the camera has a head, and
// IAMDroppedFrames. A camera that delivers an interleaved stream announces
// MEDIATYPE_Interleaved on its capture pin (the converter takes its video).
// Frames are 24-bit bottom-up rows padded to 4 bytes once
// converted; each is handed on with its true byte count.
//
// Threads: a running graph has one streaming thread per camera. Stopping the
// graph returns once no frame is being delivered.
#pragma once

#include "plat/com.h"
#include "plat/gdi.h"
#include "plat/types.h"
#include "plat/win.h"

using REFERENCE_TIME = LONGLONG;
using OAHWND = LONG_PTR;
using OAFilterState = LONG;

// ------------------------------------------------------------------ types

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;  // CoTaskMemAlloc'ed
};

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};

// Frees the format block (and the type itself for DeleteMediaType).
void FreeMediaType(AM_MEDIA_TYPE& type);
void DeleteMediaType(AM_MEDIA_TYPE* type);
// A deep copy (CoTaskMemAlloc'ed for CreateMediaType).
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Media types, formats and categories.
inline constexpr GUID MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIATYPE_Interleaved = {0x73766169, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_RGB24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_YUY2 = {0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_MJPG = {0x47504A4D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID PIN_CATEGORY_CAPTURE = {0xFB6C4281, 0x0353, 0x11D1, {0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
inline constexpr GUID PIN_CATEGORY_PREVIEW = {0xFB6C4282, 0x0353, 0x11D1, {0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
inline constexpr GUID PIN_CATEGORY_ANALOGVIDEOIN = {0xFB6C4283, 0x0353, 0x11D1, {0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
inline constexpr GUID MEDIATYPE_AnalogVideo = {0x0482DDE1, 0x7817, 0x11CF, {0x8A, 0x03, 0x00, 0xAA, 0x00, 0x6E, 0xCB, 0x65}};
inline constexpr GUID MEDIATYPE_AnalogAudio = {0x0482DEE1, 0x7817, 0x11CF, {0x8A, 0x03, 0x00, 0xAA, 0x00, 0x6E, 0xCB, 0x65}};
inline constexpr GUID AMPROPSETID_Pin = {0x9B00F101, 0x1567, 0x11D1, {0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
#define AMPROPERTY_PIN_CATEGORY 0
// The camera maker's property set: id 3 is the zoom, four 32-bit words, the fourth the position.
inline constexpr GUID PROPSETID_VENDOR_ZOOM = {0xCAAE4966, 0x272C, 0x44A9, {0xB7, 0x92, 0x71, 0x95, 0x3F, 0x89, 0xDB, 0x2B}};
#define VENDOR_ZOOM_PROPERTY 3

// Device categories.
inline constexpr CLSID CLSID_VideoInputDeviceCategory = {0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr CLSID CLSID_AudioInputDeviceCategory = {0x33D9A762, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr CLSID CLSID_VideoCompressorCategory = {0x33D9A760, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr CLSID CLSID_AudioCompressorCategory = {0x33D9A761, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

// Classes.
inline constexpr CLSID CLSID_SystemDeviceEnum = {0x62BE5D10, 0x60EB, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_CaptureGraphBuilder2 = {0xBF87B6E1, 0x8C27, 0x11D0, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
inline constexpr CLSID CLSID_SampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
inline constexpr CLSID CLSID_Colour = {0x1643E180, 0x90F5, 0x11CE, {0x97, 0xD5, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr CLSID CLSID_AviDest = {0xE2510970, 0xF137, 0x11CE, {0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
inline constexpr CLSID CLSID_FileWriter = {0x8596E5F0, 0x0DA5, 0x11D0, {0xBD, 0x21, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr GUID MEDIASUBTYPE_Avi = {0xE436EB88, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_VideoRenderer = {0x70E102B0, 0x5556, 0x11CE, {0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// Results of the graph (the rest are the core's E_ codes).
#define VFW_S_NOPREVIEWPIN static_cast<HRESULT>(0x0004027Eu)
#define VFW_E_NOT_CONNECTED static_cast<HRESULT>(0x80040209u)
#define VFW_E_ALREADY_CONNECTED static_cast<HRESULT>(0x80040204u)
#define VFW_E_TYPE_NOT_ACCEPTED static_cast<HRESULT>(0x8004022Au)
#define VFW_E_INVALIDMEDIATYPE static_cast<HRESULT>(0x80040200u)
#define VFW_E_CANNOT_CONNECT static_cast<HRESULT>(0x80040217u)
#define VFW_E_NOT_STOPPED static_cast<HRESULT>(0x80040224u)
#define VFW_E_NOT_IN_GRAPH static_cast<HRESULT>(0x8004025Fu)
#define VFW_E_DUPLICATE_NAME static_cast<HRESULT>(0x80040230u)
#define VFW_E_NO_INTERFACE static_cast<HRESULT>(0x80040256u)
#define VFW_E_DEVICE_IN_USE static_cast<HRESULT>(0x8004027Cu)
#define E_PROP_ID_UNSUPPORTED static_cast<HRESULT>(0x80070490u)
#define E_PROP_SET_UNSUPPORTED static_cast<HRESULT>(0x80070492u)
#define HRESULT_BUSY static_cast<HRESULT>(0x800700AAu)

// The text of a result code of this layer, cut to `chars` (with the zero);
// returns the characters written without the zero, 0 for an unknown code.
DWORD AMGetErrorText(HRESULT code, LPSTR text, DWORD chars);

// ------------------------------------------------------------------ interfaces

struct IPin;
struct IBaseFilter;
struct IFilterGraph;
struct IPropertyBag;
struct IErrorLog;
struct IBindCtx;

struct IEnumPins : IUnknown {
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
};

struct PIN_INFO {
  IBaseFilter* pFilter;  // with a reference
  PIN_DIRECTION dir;
  WCHAR achName[128];
};

struct IPin : IUnknown {
  virtual HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* type) = 0;
};

struct FILTER_INFO {
  WCHAR achName[128];
  IFilterGraph* pGraph;  // with a reference
};

struct IBaseFilter : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  virtual HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) = 0;
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
  virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
};

struct IEnumFilters : IUnknown {
  virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
};

struct IFilterGraph : IUnknown {
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
  virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
  virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Disconnect(IPin* pin) = 0;
};

struct IGraphBuilder : IFilterGraph {
  // Connects, inserting the colour converter when the input takes no format of the output.
  virtual HRESULT Connect(IPin* out, IPin* in) = 0;
  // Builds playback of a local file (see the playback graph below).
  virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(LONG msTimeout, OAFilterState* state) = 0;
};

struct IMediaEventEx : IUnknown {
  virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) = 0;
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) = 0;
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IVideoWindow : IUnknown {
  virtual HRESULT put_Owner(OAHWND owner) = 0;
  virtual HRESULT get_Owner(OAHWND* owner) = 0;
  virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
  virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
  virtual HRESULT put_Visible(LONG visible) = 0;
  virtual HRESULT get_Visible(LONG* visible) = 0;
  virtual HRESULT put_WindowStyle(LONG style) = 0;
  virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
  virtual HRESULT SetWindowForeground(LONG focus) = 0;
};

// ------------------------------------------------------------------ playback
//
// IGraphBuilder::RenderFile opens a local file (libavformat, "file" protocol
// only: any other protocol fails before a connection is made) and adds a
// source that decodes each stream (libavcodec) with a renderer behind it: the
// video renderer (a child window of the IVideoWindow owner, the picture scaled
// to it) and the wave output for sound. S_OK when every stream has a
// renderer; VFW_S_PARTIAL_RENDER when some stream has no decoder but another
// plays; an error when the file is missing, unreadable or plays nothing.
// Timing follows the platform clock (plat/clock.h). Pause, and a seek while
// paused, show the frame at the position. The graph then also answers the
// four interfaces below.
#define VFW_S_PARTIAL_RENDER static_cast<HRESULT>(0x00040242u)
#define AM_SEEKING_CanGetDuration 0x20
#define AM_SEEKING_AbsolutePositioning 0x1
#define AM_SEEKING_NoPositioning 0x0

struct IMediaPosition : IUnknown {
  virtual HRESULT get_Duration(double* seconds) = 0;
  virtual HRESULT put_CurrentPosition(double seconds) = 0;
  virtual HRESULT get_CurrentPosition(double* seconds) = 0;
  virtual HRESULT put_Rate(double rate) = 0;  // 1.0 only
  virtual HRESULT get_Rate(double* rate) = 0;
};

// Times in 100-ns units.
struct IMediaSeeking : IUnknown {
  virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
};

struct IBasicVideo : IUnknown {
  virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;
};

// Volume in hundredths of a decibel, -10,000 (silence) to 0; E_INVALIDARG outside.
struct IBasicAudio : IUnknown {
  virtual HRESULT put_Volume(LONG volume) = 0;
  virtual HRESULT get_Volume(LONG* volume) = 0;
};

// The file an AVI recording goes to (the file writer behind the multiplexer).
struct IFileSinkFilter : IUnknown {
  virtual HRESULT SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) = 0;
  // *fileName is CoTaskMemAlloc'ed (null before SetFileName); type may be null.
  virtual HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) = 0;
};

// The AVI 1.0 multiplexer: one video stream per input; the master stream
// (-1 none) is kept and written nowhere while the file holds one stream.
struct IConfigAviMux : IUnknown {
  virtual HRESULT SetMasterStream(LONG stream) = 0;
  virtual HRESULT GetMasterStream(LONG* stream) = 0;
  virtual HRESULT SetOutputCompatibilityIndex(BOOL oldIndex) = 0;
  virtual HRESULT GetOutputCompatibilityIndex(BOOL* oldIndex) = 0;
};

struct ICaptureGraphBuilder2 : IUnknown {
  virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
  virtual HRESULT GetFiltergraph(IGraphBuilder** graph) = 0;
  // Looks on the filter, then on its pins of that category and type, then
  // along the connected stream downstream.
  virtual HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter, REFIID iid,
                                void** object) = 0;
  // Connects source's pin of the category (and type) to intermediate (may be
  // null) and on to sink. A preview asked of a camera without a preview pin
  // splits the capture stream and answers VFW_S_NOPREVIEWPIN.
  virtual HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source, IBaseFilter* intermediate,
                               IBaseFilter* sink) = 0;
  virtual HRESULT FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category, const GUID* type,
                          BOOL unconnected, int index, IPin** pin) = 0;
  // type MEDIASUBTYPE_Avi: adds an AVI multiplexer ("AVI Mux") and a file
  // writer ("File Writer") for `fileName` to the graph, connected, and hands
  // out both (each may be null). The file is written while the graph runs
  // and completed (index, totals) when it stops.
  virtual HRESULT SetOutputFileName(const GUID* type, LPCOLESTR fileName, IBaseFilter** multiplexer,
                                    IFileSinkFilter** sink) = 0;
};

struct IAMStreamConfig : IUnknown {
  virtual HRESULT SetFormat(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetFormat(AM_MEDIA_TYPE** type) = 0;
  virtual HRESULT GetNumberOfCapabilities(int* count, int* capsBytes) = 0;
  virtual HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) = 0;
};

struct IKsPropertySet : IUnknown {
  virtual HRESULT Set(REFGUID set, DWORD id, void* instance, DWORD instanceBytes, void* data, DWORD dataBytes) = 0;
  virtual HRESULT Get(REFGUID set, DWORD id, void* instance, DWORD instanceBytes, void* data, DWORD dataBytes,
                      DWORD* returned) = 0;
  virtual HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) = 0;
};

enum CameraControlProperty { CameraControl_Pan = 0, CameraControl_Tilt = 1, CameraControl_Zoom = 3 };
#define CameraControl_Flags_Manual 0x0002

struct IAMCameraControl : IUnknown {
  virtual HRESULT GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step, LONG* defaultValue,
                           LONG* flags) = 0;
  // Pan and tilt move by `value` (relative, taking time; busy while a move
  // runs); zoom goes to `value`.
  virtual HRESULT Set(LONG property, LONG value, LONG flags) = 0;
  virtual HRESULT Get(LONG property, LONG* value, LONG* flags) = 0;
};

// Connector types of a crossbar: video below 4,096, audio from 4,096 up.
enum PhysicalConnectorType {
  PhysConn_Video_Tuner = 1,
  PhysConn_Video_Composite = 2,
  PhysConn_Video_SVideo = 3,
  PhysConn_Video_VideoDecoder = 12,
  PhysConn_Audio_Tuner = 0x1000,
  PhysConn_Audio_Line = 0x1001,
  PhysConn_Audio_AudioDecoder = 0x1009,
};

// The crossbar of a capture card: inputs (tuner, composite, S-video, tuner
// audio, line audio) routed to outputs (video decoder, audio decoder). A
// capture card's filter brings it, with its TV tuner, into the graph it joins,
// connected to its "Analog Video In" pin.
struct IAMCrossbar : IUnknown {
  virtual HRESULT get_PinCounts(LONG* outputs, LONG* inputs) = 0;
  virtual HRESULT CanRoute(LONG output, LONG input) = 0;  // S_OK or S_FALSE
  virtual HRESULT Route(LONG output, LONG input) = 0;
  virtual HRESULT get_IsRoutedTo(LONG output, LONG* input) = 0;
  virtual HRESULT get_CrossbarPinInfo(BOOL isInput, LONG index, LONG* related, LONG* physicalType) = 0;
};

struct IAMTVTuner : IUnknown {
  virtual HRESULT ChannelMinMax(LONG* minimum, LONG* maximum) = 0;
  virtual HRESULT put_Channel(LONG channel, LONG videoSubChannel, LONG audioSubChannel) = 0;
  virtual HRESULT get_Channel(LONG* channel, LONG* videoSubChannel, LONG* audioSubChannel) = 0;
};

// Property pages of an object and the modal frame that shows them. Pages of
// this layer: the stream format (a pin's IAMStreamConfig: its sizes to choose
// from), the camera (filter), the crossbar (its inputs to route) and the TV
// tuner. The frame is a window of our own titled by `caption` (or
// "Properties") with one choice per line and "OK"/"Cancel"; OK applies the
// choice. It runs modally on the calling thread.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;  // CoTaskMemAlloc'ed
};
struct ISpecifyPropertyPages : IUnknown {
  virtual HRESULT GetPages(CAUUID* pages) = 0;
};
inline constexpr CLSID CLSID_StreamFormatPropertyPage = {0x504C4D01, 0x5050, 0x4147, {0x45, 0x53, 0x46, 0x4F, 0x52, 0x4D, 0x41, 0x54}};
inline constexpr CLSID CLSID_CameraPropertyPage = {0x504C4D02, 0x5050, 0x4147, {0x45, 0x53, 0x43, 0x41, 0x4D, 0x45, 0x52, 0x41}};
inline constexpr CLSID CLSID_CrossbarPropertyPage = {0x504C4D03, 0x5050, 0x4147, {0x45, 0x53, 0x58, 0x42, 0x41, 0x52, 0x00, 0x00}};
inline constexpr CLSID CLSID_AudioInputPropertyPage = {0x504C4D05, 0x5050, 0x4147, {0x45, 0x53, 0x41, 0x55, 0x44, 0x49, 0x4F, 0x00}};
inline constexpr CLSID CLSID_TVTunerPropertyPage = {0x504C4D04, 0x5050, 0x4147, {0x45, 0x53, 0x54, 0x55, 0x4E, 0x45, 0x52, 0x00}};
// S_OK after OK, S_FALSE after Cancel.
HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objectCount, IUnknown** objects,
                               ULONG pageCount, const CLSID* pages, LCID locale, DWORD reserved, LPVOID reserved2);

// The dialogs of an older video driver (format: the capture pin's stream
// format page; source and display: the camera page).
enum VfwCaptureDialogs { VfwCaptureDialog_Source = 1, VfwCaptureDialog_Format = 2, VfwCaptureDialog_Display = 4 };
struct IAMVfwCaptureDialogs : IUnknown {
  virtual HRESULT HasDialog(int dialog) = 0;  // S_OK or S_FALSE
  // The format dialog answers VFW_E_CANNOT_CONNECT when the chosen format no
  // longer suits the filter connected downstream (the format is kept then).
  virtual HRESULT ShowDialog(int dialog, HWND parent) = 0;
};

struct IAMDroppedFrames : IUnknown {
  virtual HRESULT GetNumDropped(LONG* dropped) = 0;
  virtual HRESULT GetNumNotDropped(LONG* delivered) = 0;
};

struct IMediaSample;
struct ISampleGrabberCB : IUnknown {
  virtual HRESULT SampleCB(double time, IMediaSample* sample) = 0;
  virtual HRESULT BufferCB(double time, BYTE* buffer, LONG length) = 0;
};

struct ISampleGrabber : IUnknown {
  virtual HRESULT SetOneShot(BOOL oneShot) = 0;
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT SetBufferSamples(BOOL buffer) = 0;
  virtual HRESULT GetCurrentBuffer(LONG* bytes, LONG* buffer) = 0;
  // which: 1 = BufferCB (0, SampleCB, is not offered).
  virtual HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) = 0;
};

struct ICreateDevEnum : IUnknown {
  // S_FALSE and a null enumerator when the category has no device.
  virtual HRESULT CreateClassEnumerator(REFCLSID category, struct IEnumMoniker** monikers, DWORD flags) = 0;
};

struct IMoniker : IUnknown {
  virtual HRESULT BindToObject(IBindCtx* context, IMoniker* left, REFIID iid, void** object) = 0;
  virtual HRESULT BindToStorage(IBindCtx* context, IMoniker* left, REFIID iid, void** object) = 0;
};

struct IEnumMoniker : IUnknown {
  virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
};

struct IPropertyBag : IUnknown {
  virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
  virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;
};

inline constexpr IID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IEnumPins = {0x56A86892, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IEnumFilters = {0x56A86893, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaEventEx = {0x56A868C0, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaPosition = {0x56A868B2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
inline constexpr IID IID_IBasicVideo = {0x56A868B5, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IVideoWindow = {0x56A868B4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_ICaptureGraphBuilder2 = {0x93E5A4E0, 0x2D50, 0x11D2, {0xAB, 0xFA, 0x00, 0xA0, 0xC9, 0xC6, 0xE3, 0x8D}};
inline constexpr IID IID_IAMStreamConfig = {0xC6E13340, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
inline constexpr IID IID_IKsPropertySet = {0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
inline constexpr IID IID_IAMCameraControl = {0xC6E13370, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
inline constexpr IID IID_IAMDroppedFrames = {0xC6E13344, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
inline constexpr IID IID_ISampleGrabberCB = {0x0579154A, 0x2B53, 0x4994, {0xB0, 0xD0, 0xE7, 0x73, 0x14, 0x8E, 0xFF, 0x85}};
inline constexpr IID IID_ISampleGrabber = {0x6B652FFF, 0x11FE, 0x4FCE, {0x92, 0xAD, 0x02, 0x66, 0xB5, 0xD7, 0xC7, 0x8F}};
inline constexpr IID IID_ICreateDevEnum = {0x29840822, 0x5B84, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr IID IID_IFileSinkFilter = {0xA2104830, 0x7C70, 0x11CF, {0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
inline constexpr IID IID_IConfigAviMux = {0x5ACD6AA0, 0xF482, 0x11CE, {0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
inline constexpr IID IID_IAMCrossbar = {0xC6E13380, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
inline constexpr IID IID_IAMTVTuner = {0x211A8766, 0x03AC, 0x11D1, {0x8D, 0x13, 0x00, 0xAA, 0x00, 0xBD, 0x83, 0x39}};
inline constexpr IID IID_ISpecifyPropertyPages = {0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IAMVfwCaptureDialogs = {0xD8D715A0, 0x6E5E, 0x11D0, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
inline constexpr IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumMoniker = {0x00000102, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
