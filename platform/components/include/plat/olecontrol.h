// The framework's control class: a component that a host (a page) embeds.
//
// A COleControl is a dispatch object whose methods come from a table the
// derived class fills (id, name, argument types, handler), a connection point
// for its event interface, and a child window that the host asks for in a
// parent window of its own (IPlatOleControl). The window draws through
// OnDraw and announces itself through OnCreate.
//
// Rules:
//  - Methods are found by id or by name (case ignored). The arguments are
//    converted to the table's types; a call with more arguments than the table
//    lists, or fewer than it requires, fails with DISP_E_BADPARAMCOUNT, a
//    value that does not convert with DISP_E_TYPEMISMATCH.
//  - A handler's failing result is the call's result (the page sees an error).
//  - The window lives on the host's thread; the control destroys it when the
//    last reference goes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/com.h"
#include "plat/afxole.h"
#include "plat/comobj.h"
#include "plat/win.h"

// What the host calls to place a control in its window.
inline constexpr IID IID_IPlatOleControl = {0x5B7C0E21, 0x3D4A, 0x4E0F, {0x9C, 0x21, 0x6A, 0x1D, 0x52, 0x33, 0x70, 0x11}};
struct IPlatOleControl : IUnknown {
  // Creates the control's window as a child of `parent` covering `rect`.
  virtual HRESULT CreateControlWindow(HWND parent, const RECT* rect, HWND* window) = 0;
  virtual HWND GetControlWindow() = 0;

 protected:
  ~IPlatOleControl() = default;
};
PLAT_INTERFACE_ID(IPlatOleControl, IID_IPlatOleControl);

#define DISPID_ABOUTBOX (-552)

namespace plat {

// The converted arguments of one call, in declaration order.
class DispatchArgs {
 public:
  explicit DispatchArgs(std::vector<VARIANT> values) : values_(std::move(values)) {}
  ~DispatchArgs();
  DispatchArgs(const DispatchArgs&) = delete;
  DispatchArgs& operator=(const DispatchArgs&) = delete;
  std::size_t Count() const { return values_.size(); }
  // A text argument (UTF-8); empty when absent.
  std::string Text(std::size_t index) const;
  // A number argument; 0 when absent.
  long Long(std::size_t index) const;

 private:
  std::vector<VARIANT> values_;
};

}  // namespace plat

class COleControl : public plat::ComObject<IDispatch, IConnectionPointContainer, IPlatOleControl> {
 public:
  using Handler = std::function<HRESULT(const plat::DispatchArgs& args, VARIANT* result)>;
  struct DispatchEntry {
    DISPID id;
    std::string name;
    std::string parameterTypes;  // VTS_ string: one byte per argument
    std::size_t required;        // arguments that must be given
    Handler handler;
  };

  // `events` is the control's outgoing dispatch interface.
  explicit COleControl(REFIID events);
  ~COleControl() override;

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* argumentError) override;
  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
  // IPlatOleControl
  HRESULT CreateControlWindow(HWND parent, const RECT* rect, HWND* window) override;
  HWND GetControlWindow() override { return m_hWnd; }

 protected:
  // Adds a method; all its arguments are required unless `required` says fewer.
  void AddMethod(DISPID id, std::string name, std::string parameterTypes, Handler handler,
                 std::size_t required = static_cast<std::size_t>(-1));
  // Raises event `id` on every advised sink, now, on this thread.
  void FireEvent(DISPID id, const std::vector<VARIANT>& arguments = {});
  // The window exists (called from its creation).
  virtual void OnCreate() {}
  // Paints the control into `bounds` of `dc`.
  virtual void OnDraw(HDC dc, const RECT& bounds) { (void)dc, (void)bounds; }

  HWND m_hWnd = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  const DispatchEntry* Find(DISPID id) const;

  std::vector<DispatchEntry> entries_;
  plat::ConnectionPoint events_;
};
