// Building blocks for objects of the component core: reference counting and
// QueryInterface over a list of interfaces, a class factory, and a connection
// point that keeps advised sinks under cookies and calls them.
//
// Rules:
//  - Reference counts are atomic; an object deletes itself at count 0.
//  - A connection point belongs to its container object and shares its
//    reference count (it holds no reference of its own to the container).
//  - Sinks are called outside the point's lock, from a snapshot, so a sink may
//    unadvise (itself or another) while an event is being delivered. Which
//    thread calls is the firing object's affair (plat/comevents.h).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "plat/com.h"

namespace plat {

// The interface id of an interface type: PLAT_INTERFACE_ID(IMine, IID_IMine)
// at namespace scope declares a component's own interface.
template <typename T>
struct InterfaceId;
#define PLAT_INTERFACE_ID(Interface, iid)    \
  template <>                                \
  struct plat::InterfaceId<Interface> {      \
    static constexpr IID value = iid;        \
  }

}  // namespace plat

PLAT_INTERFACE_ID(IUnknown, IID_IUnknown);
PLAT_INTERFACE_ID(IDispatch, IID_IDispatch);
PLAT_INTERFACE_ID(IClassFactory, IID_IClassFactory);
PLAT_INTERFACE_ID(IStream, IID_IStream);
PLAT_INTERFACE_ID(IConnectionPoint, IID_IConnectionPoint);
PLAT_INTERFACE_ID(IConnectionPointContainer, IID_IConnectionPointContainer);
PLAT_INTERFACE_ID(ICatRegister, IID_ICatRegister);

namespace plat {

// IUnknown for an object implementing `Interfaces` (the first one answers
// IID_IUnknown; an interface derived from IDispatch also answers IID_IDispatch).
template <typename... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = Find(iid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Further ids the object answers (an event sink's outgoing interface id);
  // return the interface pointer or null.
  virtual void* FindOther(REFIID) { return nullptr; }

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  void* Find(REFIID iid) {
    if (iid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<First*>(this));
    void* found = nullptr;
    ((found || (found = Match<Interfaces>(iid))), ...);
    return found ? found : FindOther(iid);
  }
  template <typename I>
  void* Match(REFIID iid) {
    if (iid == InterfaceId<I>::value) return static_cast<I*>(this);
    if constexpr (std::is_base_of_v<IDispatch, I>)
      if (iid == IID_IDispatch) return static_cast<IDispatch*>(static_cast<I*>(this));
    return nullptr;
  }

  std::atomic<ULONG> references_{0};
};

// An object whose dispatch interface is called by id only: it carries no
// type information and no names.
template <typename... Interfaces>
class DispatchObject : public ComObject<Interfaces...> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) override {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
};

// Makes a T and queries it for `iid` (the creation function of a class).
template <typename T>
HRESULT CreateComObject(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  T* created = new (std::nothrow) T;
  if (!created) return E_OUTOFMEMORY;
  created->AddRef();
  const HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

// A class factory over a creation function (plat::CreateComObject<T> or
// another); answers `iid` into `object`. No aggregation.
HRESULT CreateClassFactory(std::function<HRESULT(REFIID, void**)> create, REFIID iid, void** object);

// The argument `index` in declaration order (DISPPARAMS holds them last
// first); null when there are fewer.
inline VARIANT* DispatchArgument(const DISPPARAMS* params, UINT index) {
  if (!params || !params->rgvarg || index >= params->cArgs) return nullptr;
  return &params->rgvarg[params->cArgs - 1 - index];
}

// One outgoing interface of a component: sinks by cookie.
class ConnectionPoint final : public IConnectionPoint {
 public:
  // `container` is the owning object (its count is the point's count).
  ConnectionPoint(IConnectionPointContainer* container, REFIID iid) : container_(container), iid_(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;
  ~ConnectionPoint() { UnadviseAll(); }

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return container_->AddRef(); }
  ULONG Release() override { return container_->Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  REFIID Iid() const { return iid_; }
  // FindConnectionPoint for a container with this one point: the point (with
  // a reference) for its interface id, else CONNECT_E_NOCONNECTION.
  HRESULT Find(REFIID iid, IConnectionPoint** point);
  size_t SinkCount() const;
  // The advised sinks (queried for the outgoing interface), each with a reference.
  std::vector<ComPtr<IUnknown>> Sinks() const;
  // Calls each sink's IDispatch::Invoke as a method with `arguments` in
  // declaration order (they are passed last first). Results are not used.
  void FireDispatch(DISPID id, const std::vector<VARIANT>& arguments = {}) const;
  void UnadviseAll();

 private:
  struct Connection {
    DWORD cookie;
    IUnknown* sink;  // one reference
  };
  IConnectionPointContainer* container_;
  IID iid_;
  mutable std::mutex lock_;
  std::vector<Connection> connections_;
  DWORD nextCookie_ = 1;
};

// A sink of one outgoing dispatch interface: every event it receives goes to
// `handler` (on the thread the source raises it on). Advise connects it to a
// source object's connection point of `iid`; Unadvise (also on destruction of
// the last reference) disconnects it, after which no event reaches the handler.
class EventSink final : public DispatchObject<IDispatch> {
 public:
  using Handler = std::function<void(DISPID id, DISPPARAMS* params)>;
  EventSink(REFIID iid, Handler handler) : iid_(iid), handler_(std::move(handler)) {}
  ~EventSink() override { Unadvise(); }

  HRESULT Advise(IUnknown* source);
  void Unadvise();
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 protected:
  void* FindOther(REFIID iid) override { return iid == iid_ ? static_cast<IDispatch*>(this) : nullptr; }

 private:
  void Disconnect();
  IID iid_;
  Handler handler_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace plat
