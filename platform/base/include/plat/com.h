// The component object core: the one place where components are described,
// registered, created and called.
//
// What it holds:
//  - GUIDs and their text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
//  - result codes (HRESULT) and the interfaces IUnknown, IDispatch,
//    IClassFactory, IConnectionPointContainer / IConnectionPoint and the
//    component categories registrar;
//  - VARIANT with the types EMPTY, NULL, I2, I4, R8, BOOL, BSTR, DATE,
//    DISPATCH, UNKNOWN and byte arrays; DISPPARAMS (last argument first);
//  - BSTR: UTF-16 text with its length in front, converted to and from UTF-8;
//  - per-thread initialisation (CoInitialize / OleInitialize), creation by
//    class id or ProgID (classes a platform library registers in the process,
//    and in-process servers entered in the registry under HKEY_CLASSES_ROOT:
//    ProgID -> CLSID -> InprocServer32 = a shared library exporting
//    DllGetClassObject and DllCanUnloadNow), and the registration helpers an
//    in-process server uses in DllRegisterServer;
//  - handing an object to another thread (CoMarshalInterThreadInterfaceInStream).
//
// Rules of this layer:
//  - Everything is in-process. There are no proxies: an object handed to
//    another thread is the same object, and components lock their own state.
//    No out-of-process servers exist (CLSCTX_LOCAL_SERVER alone finds nothing).
//  - A thread must call CoInitialize(Ex)/OleInitialize before it creates
//    objects (CO_E_NOTINITIALIZED otherwise); calls are counted per thread.
//  - Events raised on the creating thread are the component's concern; the
//    helper for that lives with the window layer (plat/comevents.h).
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "plat/types.h"

// ---------------------------------------------------------------------------
// GUIDs

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCLSID = CLSID*;
using LPOLESTR = WCHAR*;
using LPCOLESTR = const WCHAR*;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_ICatRegister = {0x0002E012, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr CLSID CLSID_StdComponentCategoriesMgr = {0x0002E005, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr CATID CATID_SafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr CATID CATID_SafeForInitializing = {
    0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

// Text form with braces and upper-case digits into `text` of `chars` UTF-16
// units (39 needed). Returns the units written with the zero, or 0 when too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int chars);
// Reads "{...}" (either case). CO_E_CLASSSTRING for anything else.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

namespace plat {
// UTF-8 forms of the above.
std::string GuidToString(REFGUID guid);
bool GuidFromString(std::string_view text, GUID* guid);
}  // namespace plat

// ---------------------------------------------------------------------------
// Result codes

#define MAKE_HRESULT(sev, fac, code) \
  static_cast<HRESULT>((static_cast<DWORD>(sev) << 31) | (static_cast<DWORD>(fac) << 16) | static_cast<DWORD>(code))
#ifndef SUCCEEDED
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#endif
#ifndef FAILED
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#endif
#ifndef S_OK
#define S_OK 0
#endif
#ifndef S_FALSE
#define S_FALSE 1
#endif
#ifndef E_NOTIMPL
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#endif
#ifndef E_POINTER
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#endif
#ifndef E_ABORT
#define E_ABORT static_cast<HRESULT>(0x80004004u)
#endif
#ifndef E_FAIL
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#endif
#ifndef E_UNEXPECTED
#define E_UNEXPECTED static_cast<HRESULT>(0x8000FFFFu)
#endif
#ifndef E_HANDLE
#define E_HANDLE static_cast<HRESULT>(0x80070006u)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#endif
#define DISP_E_UNKNOWNINTERFACE static_cast<HRESULT>(0x80020001u)
#define DISP_E_MEMBERNOTFOUND static_cast<HRESULT>(0x80020003u)
#define DISP_E_PARAMNOTFOUND static_cast<HRESULT>(0x80020004u)
#define DISP_E_TYPEMISMATCH static_cast<HRESULT>(0x80020005u)
#define DISP_E_UNKNOWNNAME static_cast<HRESULT>(0x80020006u)
#define DISP_E_NONAMEDARGS static_cast<HRESULT>(0x80020007u)
#define DISP_E_BADVARTYPE static_cast<HRESULT>(0x80020008u)
#define DISP_E_EXCEPTION static_cast<HRESULT>(0x80020009u)
#define DISP_E_OVERFLOW static_cast<HRESULT>(0x8002000Au)
#define DISP_E_BADINDEX static_cast<HRESULT>(0x8002000Bu)
#define DISP_E_BADPARAMCOUNT static_cast<HRESULT>(0x8002000Eu)
#define DISP_E_PARAMNOTOPTIONAL static_cast<HRESULT>(0x8002000Fu)
#define RPC_E_CHANGED_MODE static_cast<HRESULT>(0x80010106u)
#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE static_cast<HRESULT>(0x80040111u)
#define REGDB_E_READREGDB static_cast<HRESULT>(0x80040150u)
#define REGDB_E_WRITEREGDB static_cast<HRESULT>(0x80040151u)
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154u)
#define CONNECT_E_NOCONNECTION static_cast<HRESULT>(0x80040200u)
#define CONNECT_E_ADVISELIMIT static_cast<HRESULT>(0x80040201u)
#define CONNECT_E_CANNOTCONNECT static_cast<HRESULT>(0x80040202u)
#define SELFREG_E_TYPELIB static_cast<HRESULT>(0x80040200u)
#define SELFREG_E_CLASS static_cast<HRESULT>(0x80040201u)
#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0u)
#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3u)
#define CO_E_DLLNOTFOUND static_cast<HRESULT>(0x800401F8u)
#define CO_E_ERRORINDLL static_cast<HRESULT>(0x800401F9u)
#define TYPE_E_REGISTRYACCESS static_cast<HRESULT>(0x8002801Cu)

namespace plat {
// The system's text for a code this layer knows ("Type mismatch.", ...), or an
// empty text.
std::string ComErrorText(HRESULT code);

// The error object that platform components throw inside the platform (the
// data-access objects, the dispatch driver): a code, the component that
// raised it and its description. Callers at a module boundary catch it.
class ComError : public std::exception {
 public:
  explicit ComError(HRESULT code, std::string source = "", std::string description = "")
      : code_(code), source_(std::move(source)), description_(std::move(description)) {}
  HRESULT Error() const { return code_; }
  // The system's text for the code (ComErrorText); empty when there is none.
  std::string ErrorMessage() const { return ComErrorText(code_); }
  const std::string& Source() const { return source_; }
  const std::string& Description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  HRESULT code_;
  std::string source_;
  std::string description_;
};
}  // namespace plat

// ---------------------------------------------------------------------------
// BSTR: a UTF-16 text whose length (in bytes, 32 bits) stands just before the
// first unit, zero-terminated. A null BSTR is the empty text.

using OLECHAR = WCHAR;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT units);  // text may be null: units zeroed
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteCount);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);      // UTF-16 units
UINT SysStringByteLen(BSTR text);  // bytes

namespace plat {
BSTR BstrFromUtf8(std::string_view text);
std::string Utf8FromBstr(BSTR text);  // null reads as ""
}  // namespace plat

// ---------------------------------------------------------------------------
// VARIANT

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DATE = double;  // days since 1899-12-30 00:00; the fraction is the time of day
using DISPID = LONG;
using MEMBERID = DISPID;
using LCID = DWORD;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_I8 = 20,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
};

// A one-dimensional array of bytes (VT_ARRAY | VT_UI1), the only array this
// layer carries: binary column values.
struct SAFEARRAY {
  ULONG cbElements;
  ULONG cElements;
  void* pvData;
};
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements);  // VT_UI1 only
HRESULT SafeArrayDestroy(SAFEARRAY* array);

struct IUnknown;
struct IDispatch;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    VARIANT* pvarVal;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

void VariantInit(VARIANT* value);
// Frees what the value owns (BSTR, array, interface reference) and makes it VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
// Deep copy: a new BSTR or array, an added reference. `destination` is cleared first.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
// Conversions between EMPTY, I2, I4, R4, R8, BOOL, BSTR, DATE and UI1. Text
// is written and read in the C locale ("2.5", dates "%Y-%m-%d %H:%M:%S", a
// date alone "%Y-%m-%d"), booleans as "True"/"False". NULL converts only to
// NULL, an array and an interface only to themselves: DISP_E_TYPEMISMATCH;
// a number out of range: DISP_E_OVERFLOW. `destination` may be `source`.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE type);

// DATE <-> calendar time (the time to the second; FALSE out of range).
INT VariantTimeToSystemTime(DATE time, SYSTEMTIME* systemTime);
INT SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* time);

// ---------------------------------------------------------------------------
// Interfaces

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// Dispatch arguments stand in reverse order: rgvarg[0] is the last argument.
// A property put names its value argument DISPID_PROPERTYPUT.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  HRESULT scode;
};

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u

struct ITypeInfo;  // type information is not carried: GetTypeInfo answers E_NOTIMPL

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct IConnectionPointContainer;
struct IEnumConnections;       // enumeration is not carried (E_NOTIMPL)
struct IEnumConnectionPoints;  // enumeration is not carried (E_NOTIMPL)

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // Keeps a reference to the sink (queried for the outgoing interface) and
  // gives a cookie that is never 0 and not reused while the point lives.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie not advised.
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // CONNECT_E_NOCONNECTION for an interface the object does not source.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

// A stream of bytes with a position: the memory stream of plat/olepicture.h
// implements it; the carrier of an interface between threads answers
// E_NOTIMPL to every member.
#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u
#define STGTY_STREAM 2u
#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u
#define STG_E_INVALIDFUNCTION static_cast<HRESULT>(0x80030001u)
#define STG_E_MEDIUMFULL static_cast<HRESULT>(0x80030070u)
// What Stat tells of a stream (the name is never given here: null).
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  DWORD grfMode;
};
struct IStream : IUnknown {
  // Reads up to `bytes` from the position on; *read (when given) gets what was read.
  virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
  // Writes at the position, growing the stream as needed.
  virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
  // Moves the position (STREAM_SEEK_SET/CUR/END); a position before the start
  // is STG_E_INVALIDFUNCTION.
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;

 protected:
  ~IStream() = default;
};
using LPSTREAM = IStream*;

// Component categories, entered in the registry (HKEY_CLASSES_ROOT\Component
// Categories\{catid}\<locale hex> = description, and CLSID\{clsid}\Implemented
// Categories\{catid}). Created from CLSID_StdComponentCategoriesMgr.
struct CATEGORYINFO {
  CATID catid;
  LCID lcid;
  OLECHAR szDescription[128];
};
struct ICatRegister : IUnknown {
  virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* categories) = 0;
  virtual HRESULT UnRegisterCategories(ULONG count, CATID* categories) = 0;
  virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;
  virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;

 protected:
  ~ICatRegister() = default;
};

// ---------------------------------------------------------------------------
// Threads, creation and registration

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define REGCLS_MULTIPLEUSE 1u

// S_OK for the first call on a thread, S_FALSE for a nested one (still to be
// balanced by CoUninitialize).
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize();
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// The class of a ProgID: a class registered in this process first, then the
// registry's HKEY_CLASSES_ROOT\<progId>\CLSID. REGDB_E_CLASSNOTREG when unknown.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);  // free with CoTaskMemFree
// The class factory of a class registered in this process, else of the
// in-process server named by HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32
// (loaded once and kept). REGDB_E_CLASSNOTREG when neither exists;
// CO_E_DLLNOTFOUND when the library cannot be loaded; CO_E_ERRORINDLL when it
// has no DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID iid, LPVOID* object);
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
// Registers a class factory for this process; the cookie revokes it.
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN factory, DWORD context, DWORD flags, LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// Asks each loaded in-process server DllCanUnloadNow and unloads those that answer S_OK.
void CoFreeUnusedLibraries();

LPVOID CoTaskMemAlloc(SIZE_T bytes);
void CoTaskMemFree(LPVOID memory);

// The same object for another thread of this process (no proxy is made): the
// stream holds a reference until CoGetInterfaceAndReleaseStream takes it out.
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, LPUNKNOWN object, LPSTREAM* stream);
HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID iid, LPVOID* object);

// The exports of an in-process server.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, LPVOID* object);
using DllCanUnloadNowFunction = HRESULT (*)();

namespace plat {

// A class a platform library offers in this process, by class id and ProgID
// (ProgID may be empty). `create` makes a new object and queries it for `iid`.
struct ComClass {
  CLSID clsid;
  std::string progId;
  std::function<HRESULT(REFIID iid, void** object)> create;
};
// Returns a cookie for RevokeComClass (0 when clsid is already registered).
DWORD RegisterComClass(ComClass cls);
void RevokeComClass(DWORD cookie);

// A library's registration for as long as the library is loaded: a static
// object of it revokes the class when the library is unloaded, so nothing
// points into code that is gone.
class ComClassRegistration {
 public:
  explicit ComClassRegistration(ComClass cls) : cookie_(RegisterComClass(std::move(cls))) {}
  ~ComClassRegistration() {
    if (cookie_) RevokeComClass(cookie_);
  }
  ComClassRegistration(const ComClassRegistration&) = delete;
  ComClassRegistration& operator=(const ComClassRegistration&) = delete;

 private:
  DWORD cookie_;
};

// UTF-8 conveniences.
HRESULT ClsidFromProgId(std::string_view progId, CLSID* clsid);
HRESULT CreateInstanceByProgId(std::string_view progId, REFIID iid, void** object);

// Registry records of an in-process server (what DllRegisterServer writes):
// HKEY_CLASSES_ROOT\CLSID\{clsid} = typeName, with InprocServer32 = library
// (and ThreadingModel), ProgID = progId; HKEY_CLASSES_ROOT\<progId> = typeName
// with CLSID = {clsid}. S_OK or SELFREG_E_CLASS.
HRESULT RegisterServerClass(REFCLSID clsid, std::string_view progId, std::string_view typeName,
                            std::string_view libraryPath, std::string_view threadingModel = "Apartment");
// Removes both records; S_OK also when they were absent, else SELFREG_E_CLASS.
HRESULT UnregisterServerClass(REFCLSID clsid, std::string_view progId);
// HKEY_CLASSES_ROOT\TypeLib\{libid}\<major>.<minor> = name, with 0\linux64 =
// path. S_OK or SELFREG_E_TYPELIB.
HRESULT RegisterTypeLibrary(REFGUID libid, WORD major, WORD minor, std::string_view name, std::string_view path);
HRESULT UnregisterTypeLibrary(REFGUID libid, WORD major, WORD minor);

// A pointer that holds one reference.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* object) : object_(object) {  // adds a reference
    if (object_) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { Reset(); }
  void Reset() {
    if (object_) object_->Release();
    object_ = nullptr;
  }
  // Takes over a reference the caller owns.
  void Attach(T* object) {
    Reset();
    object_ = object;
  }
  T* Detach() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For out-parameters: releases what is held.
  T** Out() {
    Reset();
    return &object_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

 private:
  T* object_ = nullptr;
};

}  // namespace plat
