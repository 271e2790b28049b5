// The framework's control class (see plat/olecontrol.h).
#include "plat/olecontrol.h"

#include <strings.h>

#include <mutex>

#include "plat/gdi.h"

namespace plat {

// Each VARIANT owns its BSTR or interface pointer, so clearing it here frees what the conversion
// in Invoke allocated.
DispatchArgs::~DispatchArgs() {
  for (VARIANT& value : values_) VariantClear(&value);
}

std::string DispatchArgs::Text(std::size_t index) const {
  if (index >= values_.size() || values_[index].vt != VT_BSTR) return {};
  return Utf8FromBstr(values_[index].bstrVal);
}

// Accepts the two signed integer types and converts nothing itself. A missing argument or another
// type gives 0, which a handler cannot tell from a passed 0.
long DispatchArgs::Long(std::size_t index) const {
  if (index >= values_.size()) return 0;
  const VARIANT& value = values_[index];
  if (value.vt == VT_I4) return value.lVal;
  if (value.vt == VT_I2) return value.iVal;
  return 0;
}

}  // namespace plat

namespace {

constexpr char kControlClass[] = "PlatOleControl";

// Class registration is process-wide, so call_once keeps it to one attempt however many controls
// are made. The class starts with DefWindowProc; CreateControlWindow swaps in WindowProc for each
// window.
void RegisterControlClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kControlClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&wc);
  });
}

}  // namespace

COleControl::COleControl(REFIID events) : events_(this, events) {}

// GWLP_USERDATA is zeroed before DestroyWindow because destruction sends messages to WindowProc,
// which would otherwise reach an object being torn down.
COleControl::~COleControl() {
  events_.UnadviseAll();
  if (m_hWnd && IsWindow(m_hWnd)) {
    SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hWnd);
  }
}

// Each char of parameterTypes is one parameter's VARTYPE, so its length is the greatest argument
// count: "\x08\x03" takes a VT_BSTR, then a VT_I4. A larger required is cut to that length, since
// no call could pass Invoke's count test otherwise.
void COleControl::AddMethod(DISPID id, std::string name, std::string parameterTypes, Handler handler,
                            std::size_t required) {
  const std::size_t count = parameterTypes.size();
  entries_.push_back({id, std::move(name), std::move(parameterTypes), std::min(required, count), std::move(handler)});
}

const COleControl::DispatchEntry* COleControl::Find(DISPID id) const {
  for (const DispatchEntry& entry : entries_)
    if (entry.id == id) return &entry;
  return nullptr;
}

HRESULT COleControl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT COleControl::GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) {
  if (typeInfo) *typeInfo = nullptr;
  return E_NOTIMPL;
}

// With count 2, a known member still gets its id in ids[0], but the parameter name stays
// DISPID_UNKNOWN and the result is DISP_E_UNKNOWNNAME.
HRESULT COleControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_POINTER;
  // Only the member name is looked up; named arguments are not carried.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const std::string wanted = plat::Utf8FromBstr(names[0]);
  for (const DispatchEntry& entry : entries_) {
    if (strcasecmp(entry.name.c_str(), wanted.c_str()) == 0) {
      ids[0] = entry.id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT COleControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                            UINT* argumentError) {
  const DispatchEntry* entry = Find(id);
  if (!entry) return DISP_E_MEMBERNOTFOUND;
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  const UINT given = params ? params->cArgs : 0;
  if (params && params->cNamedArgs) return DISP_E_NONAMEDARGS;
  if (given > entry->parameterTypes.size() || given < entry->required) return DISP_E_BADPARAMCOUNT;
  std::vector<VARIANT> values(given);
  for (UINT i = 0; i < given; ++i) {
    VariantInit(&values[i]);
    const VARTYPE type = static_cast<unsigned char>(entry->parameterTypes[i]);
    const VARIANT* argument = plat::DispatchArgument(params, i);
    const HRESULT converted = VariantChangeType(&values[i], argument, 0, type);
    if (FAILED(converted)) {
      // The loop includes i itself: the slot that failed was initialised, so clearing it is valid,
      // while later slots were not touched yet.
      for (UINT j = 0; j <= i; ++j) VariantClear(&values[j]);
      // DISPPARAMS stores arguments last first, so the position is reversed: with 3 given, a
      // failure on the first (i = 0) reports 2.
      if (argumentError) *argumentError = given - 1 - i;
      return DISP_E_TYPEMISMATCH;
    }
  }
  const plat::DispatchArgs args(std::move(values));
  // Handlers can write to out without a null test; when the caller wants no result, the value
  // lands here and is freed after the call.
  VARIANT ignored;
  VariantInit(&ignored);
  VARIANT* out = result ? result : &ignored;
  VariantInit(out);
  const HRESULT hr = entry->handler(args, out);
  VariantClear(&ignored);
  return hr;
}

HRESULT COleControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT COleControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) { return events_.Find(iid, point); }

void COleControl::FireEvent(DISPID id, const std::vector<VARIANT>& arguments) { events_.FireDispatch(id, arguments); }

HRESULT COleControl::CreateControlWindow(HWND parent, const RECT* rect, HWND* window) {
  if (!parent || !rect) return E_INVALIDARG;
  if (m_hWnd) return E_UNEXPECTED;
  RegisterControlClass();
  const HWND created = CreateWindowEx(0, kControlClass, "", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                                      rect->right - rect->left, rect->bottom - rect->top, parent, nullptr, nullptr,
                                      nullptr);
  if (!created) return E_FAIL;
  m_hWnd = created;
  // The pointer is stored before the procedure is swapped in, so WindowProc finds its control from
  // the first message. OnCreate comes after both and can rely on m_hWnd.
  SetWindowLongPtr(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtr(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&COleControl::WindowProc));
  if (window) *window = created;
  OnCreate();
  InvalidateRect(created, nullptr, TRUE);
  return S_OK;
}

LRESULT CALLBACK COleControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<COleControl*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (control && message == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    RECT bounds;
    GetClientRect(hwnd, &bounds);
    control->OnDraw(dc, bounds);
    EndPaint(hwnd, &paint);
    return 0;
  }
  // WM_NCDESTROY is the last message a window gets. Dropping the handle keeps the destructor away
  // from a dead window and lets CreateControlWindow make a new one.
  if (control && message == WM_NCDESTROY) control->m_hWnd = nullptr;
  return DefWindowProc(hwnd, message, wParam, lParam);
}
