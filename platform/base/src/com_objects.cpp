// The connection point of plat/comobj.h.
#include "plat/comobj.h"

namespace plat {

namespace {

// Lets a plain function stand behind IClassFactory: CreateInstance passes the wanted interface on
// to it, after clearing the output and refusing aggregation.
class FunctionFactory final : public ComObject<IClassFactory> {
 public:
  explicit FunctionFactory(std::function<HRESULT(REFIID, void**)> create) : create_(std::move(create)) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  std::function<HRESULT(REFIID, void**)> create_;
};

}  // namespace

// Puts the function into a new factory and returns the interface asked for. An empty function is
// refused here, since calling it later would throw.
HRESULT CreateClassFactory(std::function<HRESULT(REFIID, void**)> create, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!create) return E_INVALIDARG;
  auto* factory = new (std::nothrow) FunctionFactory(std::move(create));
  if (!factory) return E_OUTOFMEMORY;
  // Holds the factory through the query and is given back right after, so on success the caller is
  // left with the reference that QueryInterface added.
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// A connection point serves one outgoing interface, iid_. A match returns this same object with a
// reference the caller must release.
HRESULT ConnectionPoint::Find(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!(iid == iid_)) return CONNECT_E_NOCONNECTION;
  AddRef();
  *point = this;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  container_->AddRef();
  *container = container_;
  return S_OK;
}

// The cookie is zeroed first, so a failed call leaves 0 there. On success it identifies the
// connection for Unadvise.
HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  IUnknown* outgoing = nullptr;
  // The reference gained by this query is the one the list keeps until Unadvise or UnadviseAll
  // releases it. The query runs before the lock is taken, so the sink's code doesn't run under it.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&outgoing))) || !outgoing)
    return CONNECT_E_CANNOTCONNECT;
  std::lock_guard<std::mutex> hold(lock_);
  *cookie = nextCookie_++;
  connections_.push_back({*cookie, outgoing});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  IUnknown* sink = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->cookie != cookie) continue;
      sink = it->sink;
      connections_.erase(it);
      break;
    }
  }
  if (!sink) return CONNECT_E_NOCONNECTION;
  sink->Release();  // outside the lock: the sink may be destroyed now
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

size_t ConnectionPoint::SinkCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return connections_.size();
}

// Copies the list under the lock, so FireDispatch can call the sinks without holding it and a sink
// may advise or unadvise during an event.
std::vector<ComPtr<IUnknown>> ConnectionPoint::Sinks() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<ComPtr<IUnknown>> sinks;
  sinks.reserve(connections_.size());
  for (const Connection& connection : connections_) sinks.emplace_back(connection.sink);
  return sinks;
}

void ConnectionPoint::FireDispatch(DISPID id, const std::vector<VARIANT>& arguments) const {
  // Invoke may change what it is given (by-reference arguments are not used
  // here), so each sink gets its own reversed copy.
  for (const ComPtr<IUnknown>& sink : Sinks()) {
    ComPtr<IDispatch> dispatch;
    if (FAILED(sink->QueryInterface(IID_IDispatch, dispatch.OutVoid())) || !dispatch) continue;
    // IDispatch takes positional arguments last first: (1, 2, 3) is handed over as 3, 2, 1. The
    // copies are shallow and aren't cleared here, so the caller still owns what the arguments
    // hold.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VARIANT result;
    VariantInit(&result);
    dispatch->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    VariantClear(&result);
  }
}

// Empties the list by a swap under the lock and releases the sinks afterwards, since a Release may
// run a destructor that calls back in.
void ConnectionPoint::UnadviseAll() {
  std::vector<Connection> connections;
  {
    std::lock_guard<std::mutex> hold(lock_);
    connections.swap(connections_);
  }
  for (const Connection& connection : connections) connection.sink->Release();
}

// Drops an earlier connection first, so a sink listens to one source at a time, even when the new
// attempt fails.
HRESULT EventSink::Advise(IUnknown* source) {
  Disconnect();
  if (!source) return E_POINTER;
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, container.OutVoid());
  if (FAILED(hr)) return hr;
  hr = container->FindConnectionPoint(iid_, point_.Out());
  if (FAILED(hr)) return hr;
  hr = point_->Advise(static_cast<IDispatch*>(this), &cookie_);
  // Without this, Disconnect would later call Unadvise for a connection that was not made.
  if (FAILED(hr)) point_.Reset();
  return hr;
}

void EventSink::Disconnect() {
  if (point_) point_->Unadvise(cookie_);
  point_.Reset();
  cookie_ = 0;
}

// The handler goes first, so an event that still arrives during the disconnect finds nothing to
// call.
void EventSink::Unadvise() {
  handler_ = nullptr;
  Disconnect();
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (handler_) handler_(id, params);
  return S_OK;
}

}  // namespace plat
