// The property frame of the capture graph (see plat/dshow.h): a modal window
// of our own with the choices of its first page and "OK"/"Cancel".
#include <cstdio>
#include <string>
#include <vector>

#include "cameras.h"
#include "choice_frame.h"
#include "graph_pins.h"
#include "plat/text.h"

namespace plat::media {
namespace {

// Choice lines and buttons have class names of their own but share ItemProc, which tells them
// apart by control id and not by class.
constexpr char kFrameClass[] = "PlatPropertyFrame";
constexpr char kChoiceClass[] = "PlatPropertyChoice";
constexpr char kButtonClass[] = "PlatPropertyButton";
constexpr int kLineHeight = 20, kWidth = 260;

// One line of the frame. The meaning of value depends on the page: the index for GetStreamCaps, or
// the input pin of a crossbar. It can differ from the line's position, because both list builders
// skip entries.
struct Choice {
  std::string text;
  LONG value;
};

// Lives on the stack of RunChoiceFrame; the windows reach it through GWLP_USERDATA of the frame.
// selected is an index into choices, or -1 while no line has been clicked.
struct FrameState {
  std::vector<Choice> choices;
  int selected = -1;
};

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // DefWindowProc would destroy the window on WM_CLOSE. Ending the loop instead lets
  // RunChoiceFrame destroy the frame itself and report a cancel.
  if (message == WM_CLOSE) {
    plat::EndModalLoop(hwnd, IDCANCEL);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A choice line or a button: a click selects the line or ends the frame.
LRESULT ItemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND frame = GetParent(hwnd);
  // Null until RunChoiceFrame has stored the pointer, hence the test of state before each use.
  auto* state = reinterpret_cast<FrameState*>(GetWindowLongPtr(frame, GWLP_USERDATA));
  if (message == WM_LBUTTONUP && state) {
    const int id = GetDlgCtrlID(hwnd);
    if (id == IDOK || id == IDCANCEL) {
      plat::EndModalLoop(frame, id);
    } else {
      // Lines carry the id 100 + index, so a click on id 102 selects choice 2. IDOK and IDCANCEL
      // lie below 100 and cannot collide with a line.
      state->selected = id - 100;
      // The whole frame is invalidated, not just the clicked line, since the line chosen before
      // must lose its grey as well.
      InvalidateRect(frame, nullptr, TRUE);
    }
    return 0;
  }
  if (message == WM_PAINT && state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    // For the buttons this difference is negative and below -1, so they match neither a line nor
    // the "nothing selected" value and stay white.
    const bool chosen = GetDlgCtrlID(hwnd) - 100 == state->selected;
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(chosen ? GRAY_BRUSH : WHITE_BRUSH)));
    char text[128];
    GetWindowText(hwnd, text, sizeof(text));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterClasses() {
  // The static initializer runs once per process, so each RunChoiceFrame can call this function
  // without registering the classes again.
  static const bool done = [] {
    WNDCLASS frame{};
    frame.lpfnWndProc = FrameProc;
    frame.lpszClassName = kFrameClass;
    frame.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    RegisterClass(&frame);
    for (const char* name : {kChoiceClass, kButtonClass}) {
      WNDCLASS item{};
      item.lpfnWndProc = ItemProc;
      item.lpszClassName = name;
      RegisterClass(&item);
    }
    return true;
  }();
  (void)done;
}

// Lists the video formats of a stream. The value is the capability index i: if entry 1 of three
// has no video header, the two lines carry the values 0 and 2. A null config or a failed count
// gives an empty list.
std::vector<Choice> StreamFormatChoices(IAMStreamConfig* config) {
  std::vector<Choice> choices;
  int count = 0, capsBytes = 0;
  if (!config || FAILED(config->GetNumberOfCapabilities(&count, &capsBytes))) return choices;
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    // Compared with S_OK and not tested by FAILED, because S_FALSE also counts as success and type
    // could then still be null.
    if (config->GetStreamCaps(i, &type, nullptr) != S_OK) continue;
    if (const VIDEOINFOHEADER* info = VideoInfo(*type)) {
      const char* subtype = type->subtype == MEDIASUBTYPE_YUY2 ? "YUY2" : type->subtype == MEDIASUBTYPE_MJPG ? "MJPG" : "RGB24";
      char text[64];
      std::snprintf(text, sizeof(text), "%d x %d %s", int(info->bmiHeader.biWidth), int(info->bmiHeader.biHeight), subtype);
      choices.push_back({text, i});
    }
    // info points into the format block of type, so this has to come after the text is built.
    DeleteMediaType(type);
  }
  return choices;
}

std::vector<Choice> CrossbarChoices(IAMCrossbar* crossbar) {
  std::vector<Choice> choices;
  LONG outputs = 0, inputs = 0;
  if (!crossbar || FAILED(crossbar->get_PinCounts(&outputs, &inputs))) return choices;
  for (LONG i = 0; i < inputs; ++i) {
    LONG related = 0, type = 0;
    crossbar->get_CrossbarPinInfo(TRUE, i, &related, &type);
    // Skipped inputs still advance i, so text and value keep the crossbar's own numbering: video,
    // sound, video gives lines starting "0:" and "2:".
    if (type >= 0x1000) continue;  // sound follows its picture
    const char* name = type == PhysConn_Video_Tuner ? "Video Tuner" : type == PhysConn_Video_Composite ? "Video Composite" : "Video SVideo";
    choices.push_back({std::to_string(i) + ": " + name, i});
  }
  return choices;
}

// Applies the choice of a page to its object.
HRESULT Apply(const CLSID& page, IUnknown* object, LONG value) {
  if (page == CLSID_StreamFormatPropertyPage) {
    IAMStreamConfig* config = nullptr;
    if (FAILED(object->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)))) return E_NOINTERFACE;
    AM_MEDIA_TYPE* chosen = nullptr;
    AM_MEDIA_TYPE* current = nullptr;
    // value is the index that StreamFormatChoices stored. The returned type belongs to this
    // function and is deleted below.
    HRESULT hr = config->GetStreamCaps(int(value), &chosen, nullptr);
    // The S_OK test comes first, as chosen may be null otherwise. If the current format cannot be
    // read as video, the chosen type is set with its own frame period.
    if (hr == S_OK && SUCCEEDED(config->GetFormat(&current)) && VideoInfo(*current) && VideoInfo(*chosen)) {
      // The chosen size keeps the frame period in use.
      reinterpret_cast<VIDEOINFOHEADER*>(chosen->pbFormat)->AvgTimePerFrame = VideoInfo(*current)->AvgTimePerFrame;
      chosen->majortype = current->majortype;
    }
    if (hr == S_OK) hr = config->SetFormat(chosen);
    // Both deletes run on every path from here, which works because DeleteMediaType accepts null.
    DeleteMediaType(chosen);
    DeleteMediaType(current);
    config->Release();
    return hr;
  }
  if (page == CLSID_CrossbarPropertyPage) {
    IAMCrossbar* crossbar = nullptr;
    if (FAILED(object->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar)))) return E_NOINTERFACE;
    // The chosen input is always routed to output pin 0.
    const HRESULT hr = crossbar->Route(0, value);
    crossbar->Release();
    return hr;
  }
  return S_OK;
}

}  // namespace

// Fills the counted array with a CoTaskMemAlloc copy of the page ids, which the caller has to free
// with CoTaskMemFree.
HRESULT OfferPages(std::initializer_list<CLSID> pages, CAUUID* out) {
  if (!out) return E_POINTER;
  out->cElems = ULONG(pages.size());
  out->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * pages.size()));
  // The count goes back to zero so that a caller does not walk a null array.
  if (!out->pElems) return out->cElems = 0, E_OUTOFMEMORY;
  std::copy(pages.begin(), pages.end(), out->pElems);
  return S_OK;
}

// Shows the lines and blocks until the frame ends. Returns IDOK or IDCANCEL; *selected gets the
// index of the marked line or -1. selected must not be null.
INT_PTR RunChoiceFrame(HWND owner, POINT at, const std::string& caption, const std::vector<std::string>& choices,
                       int* selected) {
  RegisterClasses();
  FrameState state;
  for (const std::string& text : choices) state.choices.push_back({text, 0});
  // A popup window is placed in screen coordinates, while the position is given relative to the
  // owner's client area. Without an owner it is taken as a screen position.
  if (owner) ClientToScreen(owner, &at);
  // The extra line is the button row. Three choices give 4 lines and a window height of 5 * 20 + 8
  // = 108, caption included; the buttons start at 4 + 60 + 4 = 68.
  const int lines = int(state.choices.size()) + 1;
  HWND frame = CreateWindowEx(0, kFrameClass, caption.c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE, at.x, at.y, kWidth,
                              (lines + 1) * kLineHeight + 8, owner, nullptr, nullptr, nullptr);
  *selected = -1;
  if (!frame) return IDCANCEL;
  // Stored before the children are created, so that they find the state from their first paint on.
  SetWindowLongPtr(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  for (std::size_t i = 0; i < state.choices.size(); ++i)
    CreateWindowEx(0, kChoiceClass, state.choices[i].text.c_str(), WS_CHILD | WS_VISIBLE, 4, 4 + int(i) * kLineHeight,
                   kWidth - 8, kLineHeight - 2, frame, reinterpret_cast<HMENU>(INT_PTR(100 + i)), nullptr, nullptr);
  const int buttonsTop = 4 + int(state.choices.size()) * kLineHeight + 4;
  CreateWindowEx(0, kButtonClass, "OK", WS_CHILD | WS_VISIBLE, 4, buttonsTop, kWidth / 2 - 8, kLineHeight, frame,
                 reinterpret_cast<HMENU>(INT_PTR(IDOK)), nullptr, nullptr);
  CreateWindowEx(0, kButtonClass, "Cancel", WS_CHILD | WS_VISIBLE, kWidth / 2 + 4, buttonsTop, kWidth / 2 - 8,
                 kLineHeight, frame, reinterpret_cast<HMENU>(INT_PTR(IDCANCEL)), nullptr, nullptr);
  const INT_PTR result = plat::RunModalLoop(frame, owner);
  // Must happen before state goes out of scope, because the windows hold a pointer to it. The
  // children go with the frame.
  if (IsWindow(frame)) DestroyWindow(frame);
  // Filled in after a cancel too, so callers have to look at the return value first.
  if (state.selected >= 0 && std::size_t(state.selected) < state.choices.size()) *selected = state.selected;
  return result == IDOK ? IDOK : IDCANCEL;
}

// Runs the frame; *applied receives the result of applying the choice after OK.
HRESULT RunPropertyFrame(HWND owner, UINT x, UINT y, const std::string& caption, IUnknown* object, const CLSID& page,
                         HRESULT* applied) {
  std::vector<Choice> choices;
  if (page == CLSID_StreamFormatPropertyPage) {
    IAMStreamConfig* config = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)))) {
      choices = StreamFormatChoices(config);
      config->Release();
    }
  } else if (page == CLSID_CrossbarPropertyPage) {
    IAMCrossbar* crossbar = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar)))) {
      choices = CrossbarChoices(crossbar);
      crossbar->Release();
    }
  }
  // texts keeps the order of choices, so the index that comes back also finds the value to apply.
  std::vector<std::string> texts;
  for (const Choice& c : choices) texts.push_back(c.text);
  int selected = -1;
  const INT_PTR result = RunChoiceFrame(owner, POINT{LONG(x), LONG(y)}, caption, texts, &selected);
  *applied = S_OK;
  // A cancel is reported as S_FALSE with *applied left at S_OK. OK without a marked line applies
  // nothing and still returns S_OK.
  if (result != IDOK) return S_FALSE;
  if (selected >= 0) *applied = Apply(page, object, choices[std::size_t(selected)].value);
  return S_OK;
}

}  // namespace plat::media

HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objectCount, IUnknown** objects,
                               ULONG pageCount, const CLSID* pages, LCID, DWORD, LPVOID) {
  // Only the first object and the first page are used; further ones are ignored.
  if (objectCount == 0 || !objects || !objects[0] || pageCount == 0 || !pages) return E_INVALIDARG;
  const std::string title = caption && *caption ? plat::Utf16ToUtf8(caption) : "Properties";
  HRESULT applied = S_OK;
  const HRESULT hr = plat::media::RunPropertyFrame(owner, x, y, title, objects[0], pages[0], &applied);
  // A failure to apply the choice outranks the frame's own result. S_FALSE from a cancel is a
  // success code and passes through as hr.
  return FAILED(applied) ? applied : hr;
}
