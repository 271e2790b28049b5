// Pins, media types and result texts of the capture graph (see graph_pins.h).
#include "graph_pins.h"

#include <cstring>

#include "plat/text.h"

namespace plat::media {

namespace {
// Answered only by pins of this layer: the Pin object itself.
constexpr IID kPinIid = {0x504C4D50, 0x494E, 0x0001, {0x70, 0x6C, 0x61, 0x74, 0x70, 0x69, 0x6E, 0x01}};

}  // namespace

// Gives the Pin behind an interface, or null for null and for pins that do not know kPinIid. The
// reference taken by QueryInterface is dropped at once, so the result is borrowed: a caller that
// keeps it must call AddRef, as Connect and ReceiveConnection do.
Pin* AsPin(IPin* pin) {
  void* self = nullptr;
  if (!pin || FAILED(pin->QueryInterface(kPinIid, &self))) return nullptr;
  pin->Release();
  return static_cast<Pin*>(self);
}

Pin::~Pin() {
  FreeMediaType(type_);
}

HRESULT Pin::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IPin and IKsPropertySet both lead to IUnknown, so one path is fixed here; COM identity needs
  // the same pointer for every IUnknown query. The kPinIid branch stores a plain Pin pointer
  // because AsPin casts the void pointer straight back to Pin. Unknown ids go to the owner.
  if (iid == IID_IUnknown || iid == IID_IPin) *object = static_cast<IPin*>(this);
  else if (iid == IID_IKsPropertySet) *object = static_cast<IKsPropertySet*>(this);
  else if (iid == kPinIid) *object = this;
  else *object = owner_->PinInterface(*this, iid);
  if (!*object) return E_NOINTERFACE;
  // The reference is counted on the pin for every branch, also for an interface that came from the
  // owner.
  AddRef();
  return S_OK;
}

// Called on the output pin. The owner offers a type, the input pin accepts or refuses it, and only
// then does this pin change its own state, so a refusal leaves it unconnected.
HRESULT Pin::Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) {
  if (!receiver) return E_POINTER;
  if (direction_ != PINDIR_OUTPUT) return E_UNEXPECTED;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  Pin* other = AsPin(receiver);
  if (!other) return VFW_E_CANNOT_CONNECT;
  AM_MEDIA_TYPE offered{};
  if (!owner_->Offer(*this, &offered)) return VFW_E_NOT_CONNECTED;
  // Size and frame period are not compared: a wanted type of another size passes, and the
  // connection uses the offered one.
  if (wanted && !SameMajorAndSub(*wanted, offered)) {
    FreeMediaType(offered);
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  const HRESULT hr = other->ReceiveConnection(this, &offered);
  if (SUCCEEDED(hr)) {
    peer_ = other;
    other->AddRef();
    FreeMediaType(type_);
    // Ownership of the format block moves into type_, so offered must not be freed on this path.
    // The receiver has made its own copy.
    type_ = offered;
  } else {
    FreeMediaType(offered);
  }
  return hr;
}

// The input half of Connect. It keeps a counted reference to the connector and a copy of the type,
// since the caller remains owner of what it passed.
HRESULT Pin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  if (direction_ != PINDIR_INPUT) return E_UNEXPECTED;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  Pin* other = AsPin(connector);
  if (!other || !owner_->Accepts(*this, *type)) return VFW_E_TYPE_NOT_ACCEPTED;
  peer_ = other;
  other->AddRef();
  FreeMediaType(type_);
  CopyMediaType(&type_, type);
  return S_OK;
}

// Clears this end only; the other pin keeps its own peer_ and reference until it is disconnected
// too. Returns S_FALSE when there was nothing to do.
HRESULT Pin::Disconnect() {
  if (!peer_) return S_FALSE;
  Pin* peer = peer_;
  // peer_ is cleared before the Release, so this pin no longer points at an object that the call
  // may destroy.
  peer_ = nullptr;
  FreeMediaType(type_);
  peer->Release();
  return S_OK;
}

HRESULT Pin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = peer_;
  // The caller's pointer is already null here, as peer_ was copied to it first.
  if (!peer_) return VFW_E_NOT_CONNECTED;
  peer_->AddRef();
  return S_OK;
}

// Hands out a copy that the caller must release with FreeMediaType. Without a connection the
// result is zeroed, so freeing it does no harm.
HRESULT Pin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (!peer_) {
    *type = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &type_);
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = owner_->Self();
  // The caller receives a counted filter pointer and has to release it.
  info->pFilter->AddRef();
  info->dir = direction_;
  std::size_t i = 0;
  // Stops after 127 characters to leave room for the terminator: of a 200-character name, indexes
  // 0 to 126 are copied and the zero goes to index 127.
  for (; i < name_.size() && i + 1 < 128; ++i) info->achName[i] = name_[i];
  info->achName[i] = 0;
  return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

HRESULT Pin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  // An output pin answers S_FALSE for any type, without asking its owner.
  return direction_ == PINDIR_INPUT && owner_->Accepts(*this, *type) ? S_OK : S_FALSE;
}

HRESULT Pin::Get(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD dataBytes, DWORD* returned) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  const GUID category = owner_->Category(*this);
  // An owner marks a pin without a category by GUID_NULL, which is reported as an unsupported
  // property and not as a value.
  if (category == GUID_NULL) return E_PROP_ID_UNSUPPORTED;
  if (!data || dataBytes < sizeof(GUID)) return E_POINTER;
  std::memcpy(data, &category, sizeof(GUID));
  if (returned) *returned = sizeof(GUID);
  return S_OK;
}

HRESULT Pin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
  if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (support) *support = 1;  // get only
  return S_OK;
}

// Hands the data directly to the owner of the connected pin, without a copy, and returns when that
// call does. Without a connection the data is dropped.
void Pin::Deliver(const std::uint8_t* data, std::size_t bytes) {
  if (Pin* peer = peer_) peer->owner_->Receive(*peer, data, bytes);
}

// ------------------------------------------------------------------ types

AM_MEDIA_TYPE VideoType(const GUID& subtype, int width, int height, REFERENCE_TIME period, DWORD imageBytes) {
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.subtype = subtype;
  // Compressed MJPG images vary in size; the other subtypes are marked as fixed.
  type.bFixedSizeSamples = subtype != MEDIASUBTYPE_MJPG;
  type.lSampleSize = imageBytes;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof(VIDEOINFOHEADER);
  type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
  *info = VIDEOINFOHEADER{};
  info->AvgTimePerFrame = period;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = subtype == MEDIASUBTYPE_YUY2 ? 16 : 24;
  // Subtypes made from a FOURCC hold that code in Data1, which is what biCompression expects. YUY2
  // thus gets 16 bits and its own code, RGB24 gets 24 bits and BI_RGB.
  info->bmiHeader.biCompression = subtype == MEDIASUBTYPE_RGB24 ? BI_RGB : subtype.Data1;
  info->bmiHeader.biSizeImage = imageBytes;
  return type;
}

// Checks format id, pointer and size before the cast, and returns null if one does not fit. The
// result points into type and ends with its format block.
const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE& type) {
  if (type.formattype != FORMAT_VideoInfo || !type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

bool SameMajorAndSub(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  return a.majortype == b.majortype && a.subtype == b.subtype;
}

}  // namespace plat::media

// Releases what the type owns but not the struct itself. The cleared fields make a second call
// harmless, and Connect can overwrite type_ afterwards.
void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.pbFormat) CoTaskMemFree(type.pbFormat);
  if (type.pUnk) type.pUnk->Release();
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  type.pUnk = nullptr;
}

// For types whose struct also came from CoTaskMemAlloc, as from CreateMediaType. A type on the
// stack or in a member needs FreeMediaType instead.
void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

// Overwrites target without freeing its old contents, so a target in use must go through
// FreeMediaType first, as in ReceiveConnection.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  if (!target || !source) return E_POINTER;
  *target = *source;
  // The struct copy above still shares the source's format block; it is replaced by a copy of its
  // own here. If either size or pointer is missing, both are cleared.
  if (source->cbFormat && source->pbFormat) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (!target->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->pbFormat = nullptr;
    target->cbFormat = 0;
  }
  if (target->pUnk) target->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!type) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    // Only the struct is freed: with a null source CopyMediaType fails before writing to it, so
    // its fields cannot be read here.
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

// Looks the code up in a fixed table and copies its text, cut to the buffer. A return of 0 means
// that the code is not listed or that there is no buffer.
DWORD AMGetErrorText(HRESULT code, LPSTR text, DWORD chars) {
  struct Entry {
    HRESULT code;
    const char* text;
  };
  static const Entry kTexts[] = {
      {S_OK, "No error."},
      {E_FAIL, "Unspecified error."},
      {E_POINTER, "Invalid pointer."},
      {E_INVALIDARG, "An invalid parameter was passed."},
      {E_OUTOFMEMORY, "Not enough memory."},
      {E_NOINTERFACE, "No such interface supported."},
      {E_NOTIMPL, "Not implemented."},
      {E_UNEXPECTED, "Unexpected error."},
      {VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not connected."},
      {VFW_E_ALREADY_CONNECTED, "The pin is already connected."},
      {VFW_E_TYPE_NOT_ACCEPTED, "This pin cannot use the supplied media type."},
      {VFW_E_INVALIDMEDIATYPE, "The specified media type is invalid."},
      {VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the connection."},
      {VFW_E_NOT_STOPPED, "The operation cannot be performed because the filter graph is not stopped."},
      {VFW_E_NOT_IN_GRAPH, "The filter is not in the filter graph."},
      {VFW_E_DUPLICATE_NAME, "A filter of that name is already in the filter graph."},
      {VFW_E_NO_INTERFACE, "The filter graph offers no such interface."},
      {VFW_E_DEVICE_IN_USE, "The device is already in use."},
      {VFW_S_NOPREVIEWPIN, "The preview stream is split from the capture stream: the device has no preview pin."},
      {E_PROP_SET_UNSUPPORTED, "The property set is not supported."},
      {E_PROP_ID_UNSUPPORTED, "The property is not supported."},
      {HRESULT_BUSY, "The device is busy."},
  };
  for (const Entry& e : kTexts)
    if (e.code == code) {
      if (!text || chars == 0) return 0;
      return DWORD(plat::Utf8CopyTruncated(text, chars, e.text));
    }
  // An unlisted code leaves an empty string, so the caller does not read old buffer contents.
  if (text && chars) text[0] = 0;
  return 0;
}
