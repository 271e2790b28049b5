/*
 * Tests the COM layer: value conversions, class creation, events, marshalling, registration and
 * per-thread initialisation. Most object tests use a counter class from a separate test server
 * library, which ComCore registers and creates by ProgID; Widget stands in where a class of this
 * process is enough. Calls go through Call and Put, which also free their arguments, and events
 * come back through CounterSink or plat::EventSink. The fixture initialises COM on the test's
 * thread before each test and uninitialises it afterwards, so pointers held by a test must be
 * released within its body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "plat/com.h"
#include "plat/comobj.h"
#include "plat/kernel.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "temp_folder.h"

namespace {

// The test server's class and event interface (testserver/com_test_server.cpp).
constexpr CLSID kCounterClass = {0x4F0C1A10, 0x6B2E, 0x4C55, {0x9A, 0x10, 0x31, 0x6E, 0x52, 0x7D, 0x40, 0x01}};
constexpr IID kCounterEvents = {0x4F0C1A11, 0x6B2E, 0x4C55, {0x9A, 0x10, 0x31, 0x6E, 0x52, 0x7D, 0x40, 0x01}};
constexpr char kCounterProgId[] = "PalometTest.Counter.1";

// Dispatch ids of the counter's members. Events have their own numbering: the one fired after an
// Add also has id 1.
constexpr DISPID kAdd = 1, kTotal = 2, kName = 3;

VARIANT I4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// The VARIANT owns the new BSTR, so it must reach a VariantClear; Call, Put and the conversion
// table each do that.
VARIANT Text(const std::string& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = plat::BstrFromUtf8(text);
  return v;
}

// Calls a method with arguments in declaration order.
HRESULT Call(IDispatch* object, DISPID id, std::vector<VARIANT> arguments, VARIANT* result) {
  // DISPPARAMS holds the last argument first. This is a shallow copy sharing any BSTRs, so only
  // the originals are cleared below; clearing both would free them twice.
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  const HRESULT hr = object->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  for (VARIANT& v : arguments) VariantClear(&v);
  return hr;
}

HRESULT Put(IDispatch* object, DISPID id, VARIANT value) {
  // A property put passes its value as a named argument with this id, hence one argument and one
  // name in params.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  const HRESULT hr = object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  // The value is consumed whether or not the call succeeded.
  VariantClear(&value);
  return hr;
}

// A sink of the counter's events that records what it hears.
class CounterSink final : public plat::DispatchObject<IDispatch> {
 public:
  struct Event {
    DISPID id;
    LONG total;
    std::string name;
    DWORD thread;
  };
  std::vector<Event> events;

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    const VARIANT* total = plat::DispatchArgument(params, 0);
    const VARIANT* name = plat::DispatchArgument(params, 1);
    // A missing argument is recorded as -1 or "?", so a test fails on the comparison instead of
    // following a null pointer.
    events.push_back({id, total ? total->lVal : -1, name ? plat::Utf8FromBstr(name->bstrVal) : "?",
                      GetCurrentThreadId()});
    return S_OK;
  }

 protected:
  // Events arrive through IDispatch::Invoke, so the event interface is answered with the sink's
  // IDispatch pointer.
  void* FindOther(REFIID iid) override { return iid == kCounterEvents ? static_cast<IDispatch*>(this) : nullptr; }
};

class ComCore : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // S_OK rather than S_FALSE also shows that no earlier test left this thread initialised.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    // Undoes SetUp in reverse order.
    CoUninitialize();
    TempFolderTest::TearDown();
  }

  void RegisterCounter() {
    ASSERT_EQ(plat::RegisterServerClass(kCounterClass, kCounterProgId, "Counter", PLMT_COM_TEST_SERVER), S_OK);
  }
  // Returns an empty pointer on failure; EXPECT does not stop the test, so callers assert before
  // using it.
  plat::ComPtr<IDispatch> CreateCounter() {
    plat::ComPtr<IDispatch> counter;
    EXPECT_EQ(plat::CreateInstanceByProgId(kCounterProgId, IID_IDispatch, counter.OutVoid()), S_OK);
    return counter;
  }
  // Asks the server library itself how many counters exist, or gives -1 if the export is missing.
  // The load is matched by FreeLibrary, so the question leaves the library's load count as it was.
  static int LiveCounters() {
    HMODULE server = LoadLibrary(PLMT_COM_TEST_SERVER);
    auto count = reinterpret_cast<int (*)()>(GetProcAddress(server, "CounterObjects"));
    const int live = count ? count() : -1;
    FreeLibrary(server);
    return live;
  }
};

TEST(ComValues, GuidTextRoundTripsAndRejectsMalformedText) {
  const GUID guid = {0x99466507, 0x09B8, 0x49D6, {0x9B, 0xA5, 0x9F, 0xE6, 0x4D, 0x20, 0x81, 0xC0}};
  EXPECT_EQ(plat::GuidToString(guid), "{99466507-09B8-49D6-9BA5-9FE64D2081C0}");
  GUID back{};
  ASSERT_TRUE(plat::GuidFromString("{99466507-09b8-49d6-9ba5-9fe64d2081c0}", &back));
  EXPECT_EQ(back, guid);

  WCHAR wide[39];
  // 38 characters plus the terminating zero make 39. The next call is one unit short and must
  // leave wide as it is, since it is parsed right after.
  EXPECT_EQ(StringFromGUID2(guid, wide, 39), 39);
  EXPECT_EQ(StringFromGUID2(guid, wide, 38), 0);
  CLSID fromWide{};
  EXPECT_EQ(CLSIDFromString(wide, &fromWide), S_OK);
  EXPECT_EQ(fromWide, guid);

  // In order: empty, no braces, last group a digit short, a plus for the first hyphen, and a G
  // among the hex digits.
  for (const char* bad : {"", "99466507-09B8-49D6-9BA5-9FE64D2081C0", "{99466507-09B8-49D6-9BA5-9FE64D2081C}",
                          "{99466507+09B8-49D6-9BA5-9FE64D2081C0}", "{9946650G-09B8-49D6-9BA5-9FE64D2081C0}"}) {
    EXPECT_FALSE(plat::GuidFromString(bad, &back)) << bad;
    const std::u16string text = plat::Utf8ToUtf16(bad);
    EXPECT_EQ(CLSIDFromString(text.c_str(), &back), CO_E_CLASSSTRING) << bad;
  }
}

TEST(ComValues, BstrCarriesKoreanTextAndEmbeddedZerosWithItsLength) {
  const std::string korean = "회의실 녹화 — 파일 \xF0\x9F\x8E\xA5";  // with a character outside the BMP
  BSTR text = plat::BstrFromUtf8(korean);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), plat::Utf8ToUtf16(korean).size());
  // The byte length counts two bytes per UTF-16 unit, without the terminating zero.
  EXPECT_EQ(SysStringByteLen(text), 2 * SysStringLen(text));
  EXPECT_EQ(text[SysStringLen(text)], 0);
  EXPECT_EQ(plat::Utf8FromBstr(text), korean);
  SysFreeString(text);

  const WCHAR withZero[] = {u'a', 0, u'b'};
  BSTR zero = SysAllocStringLen(withZero, 3);
  EXPECT_EQ(SysStringLen(zero), 3u);
  // The length is given because building from a plain literal would stop at the zero and leave
  // only "a".
  EXPECT_EQ(plat::Utf8FromBstr(zero), std::string("a\0b", 3));
  SysFreeString(zero);

  EXPECT_EQ(plat::Utf8FromBstr(nullptr), "");
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(ComValues, VariantConversions) {
  struct Row {
    const char* name;
    VARIANT source;
    VARTYPE to;
    HRESULT expected;
    std::string text;  // the result as text (for VT_BSTR) or its number
  };
  VARIANT null, empty, r8, boolean, date, i2, big, array;
  VariantInit(&null);
  null.vt = VT_NULL;
  VariantInit(&empty);
  VariantInit(&r8);
  r8.vt = VT_R8;
  r8.dblVal = 2.5;
  VariantInit(&boolean);
  boolean.vt = VT_BOOL;
  boolean.boolVal = VARIANT_TRUE;
  VariantInit(&date);
  date.vt = VT_DATE;
  // Days since 1899-12-30 plus the fraction of a day: 07:23:09 is 26589 seconds of 86400.
  date.date = 40393.0 + (7 * 3600 + 23 * 60 + 9) / 86400.0;
  VariantInit(&i2);
  i2.vt = VT_I2;
  i2.iVal = -7;
  VariantInit(&big);
  big.vt = VT_R8;
  big.dblVal = 3e9;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_UI1;
  // The array's ownership passes to the row that copies this VARIANT; clearing it here as well
  // would destroy it twice.
  array.parray = SafeArrayCreateVector(VT_UI1, 0, 4);

  std::vector<Row> rows = {
      {"real to text, C locale", r8, VT_BSTR, S_OK, "2.5"},
      {"third to text", {}, VT_BSTR, S_OK, "0.333333333333333"},
      {"bool to text", boolean, VT_BSTR, S_OK, "True"},
      {"date to text", date, VT_BSTR, S_OK, "2010-08-03 07:23:09"},
      {"short to text", i2, VT_BSTR, S_OK, "-7"},
      {"empty to text", empty, VT_BSTR, S_OK, ""},
      {"null to text", null, VT_BSTR, DISP_E_TYPEMISMATCH, ""},
      {"bytes to text", array, VT_BSTR, DISP_E_TYPEMISMATCH, ""},
      {"text to long", Text("  42 "), VT_I4, S_OK, "42"},
      {"text with letters to long", Text("4x2"), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {"half rounds to even", Text("2.5"), VT_I4, S_OK, "2"},
      {"3e9 to long", big, VT_I4, DISP_E_OVERFLOW, ""},
      {"70000 to short", I4(70000), VT_I2, DISP_E_OVERFLOW, ""},
      {"text to date", Text("2010-08-03 07:23:09"), VT_DATE, S_OK, "2010-08-03 07:23:09"},
      {"text True to bool", Text("true"), VT_BOOL, S_OK, "True"},
  };
  // Fills in the "third to text" row, whose source was left empty above. The index is tied to the
  // table's order, so a row added before it would break this.
  rows[1].source.vt = VT_R8;
  rows[1].source.dblVal = 1.0 / 3.0;

  for (Row& row : rows) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &row.source, 0, row.to), row.expected) << row.name;
    if (row.expected == S_OK) {
      EXPECT_EQ(out.vt, row.to) << row.name;
      VARIANT text;
      VariantInit(&text);
      // Turning each result into text again lets one column check every target type: "2.5" becomes
      // the long 2, then "2".
      ASSERT_EQ(VariantChangeType(&text, &out, 0, VT_BSTR), S_OK) << row.name;
      EXPECT_EQ(plat::Utf8FromBstr(text.bstrVal), row.text) << row.name;
      VariantClear(&text);
    }
    VariantClear(&out);
    VariantClear(&row.source);  // each row owns its source (the array too)
  }
}

// Day 0 is 1899-12-30 and the fraction is the time of day. So 2.0 is 1 January 1900, 60.5 is noon
// on 28 February, and -1.0 is the day before the origin.
TEST(ComValues, DatesConvertToAndFromCalendarTime) {
  struct Row {
    DATE date;
    WORD year, month, day, hour, minute, second;
  };
  // date                       year  mo  d  h  mi  s
  const Row rows[] = {
      {0.0, 1899, 12, 30, 0, 0, 0},
      {2.0, 1900, 1, 1, 0, 0, 0},
      {-1.0, 1899, 12, 29, 0, 0, 0},
      {60.5, 1900, 2, 28, 12, 0, 0},
      {40393.0 + 26589.0 / 86400.0, 2010, 8, 3, 7, 23, 9},
      {2958465.0, 9999, 12, 31, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SYSTEMTIME t{};
    ASSERT_TRUE(VariantTimeToSystemTime(row.date, &t)) << row.date;
    EXPECT_EQ((std::vector<int>{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}),
              (std::vector<int>{row.year, row.month, row.day, row.hour, row.minute, row.second}))
        << row.date;
    // Starts at a value that no row uses, so an output left unwritten cannot pass.
    DATE back = -99;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &back));
    // A billionth of a day is under 0.1 milliseconds, far finer than the whole seconds in the
    // table.
    EXPECT_NEAR(back, row.date, 1e-9);
  }
  // 30 February. The third field is the day of the week, so the day of the month is the fourth.
  SYSTEMTIME bad{2010, 2, 0, 30, 0, 0, 0, 0};
  DATE unused;
  EXPECT_FALSE(SystemTimeToVariantTime(&bad, &unused));
}

TEST_F(ComCore, ServerLibraryIsCreatedByProgIdAndCalledByDispatchId) {
  RegisterCounter();
  {
    // Held in an inner scope so that the counter is gone before the count of 0 is checked below.
    plat::ComPtr<IDispatch> counter = CreateCounter();
    ASSERT_TRUE(counter);
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(Call(counter.Get(), kAdd, {I4(5)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 5);
    // The text "3" is converted to a number by the server: 5 + 3 = 8.
    ASSERT_EQ(Call(counter.Get(), kAdd, {Text("3")}, &result), S_OK);
    EXPECT_EQ(result.lVal, 8);
    EXPECT_EQ(Call(counter.Get(), kAdd, {}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(counter.Get(), 99, {}, &result), DISP_E_MEMBERNOTFOUND);

    ASSERT_EQ(Put(counter.Get(), kTotal, I4(100)), S_OK);
    ASSERT_EQ(Put(counter.Get(), kName, Text("강의실 1")), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(counter->Invoke(kTotal, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.lVal, 100);
    ASSERT_EQ(counter->Invoke(kName, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(plat::Utf8FromBstr(result.bstrVal), "강의실 1");
    // Needed because result now owns a BSTR; the numbers it held before had nothing to free.
    VariantClear(&result);

    plat::ComPtr<IUnknown> asUnknown;
    EXPECT_EQ(counter->QueryInterface(IID_IUnknown, asUnknown.OutVoid()), S_OK);
    plat::ComPtr<IClassFactory> notOffered;
    EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, notOffered.OutVoid()), E_NOINTERFACE);
    EXPECT_FALSE(notOffered);
    // Still 1 although asUnknown holds a second reference: objects are counted, not references.
    EXPECT_EQ(LiveCounters(), 1);
  }
  EXPECT_EQ(LiveCounters(), 0);
  // What the library registered in the process as it loaded is there while it is loaded.
  CLSID loaded{};
  EXPECT_EQ(plat::ClsidFromProgId("PalometTest.Loaded", &loaded), S_OK);
  CoFreeUnusedLibraries();  // the server reports it may go; creating again loads it again
  EXPECT_TRUE(CreateCounter());
  EXPECT_EQ(plat::ClsidFromProgId("PalometTest.Loaded", &loaded), S_OK);
}

TEST_F(ComCore, CreationFailuresNameTheirCause) {
  CLSID clsid;
  EXPECT_EQ(plat::ClsidFromProgId("Nobody.Here", &clsid), REGDB_E_CLASSNOTREG);
  const std::u16string wideProgId = u"Nobody.Here";
  EXPECT_EQ(CLSIDFromProgID(wideProgId.c_str(), &clsid), REGDB_E_CLASSNOTREG);

  // A marker that is never followed, only there to show that a failed creation sets the output to
  // null.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(plat::CreateInstanceByProgId("Nobody.Here", IID_IDispatch, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoCreateInstance(kCounterClass, nullptr, CLSCTX_ALL, IID_IDispatch, &object), REGDB_E_CLASSNOTREG);

  // A ProgID whose library is gone.
  ASSERT_EQ(plat::RegisterServerClass(kCounterClass, kCounterProgId, "Counter", Path("missing/libGone.so")), S_OK);
  // The class is registered but its library cannot be loaded, which must be told apart from an
  // unknown class.
  EXPECT_EQ(plat::CreateInstanceByProgId(kCounterProgId, IID_IDispatch, &object), CO_E_DLLNOTFOUND);
  // No out-of-process servers exist.
  RegisterCounter();
  EXPECT_EQ(CoCreateInstance(kCounterClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &object),
            REGDB_E_CLASSNOTREG);
  // Unregistered again, the class is unknown.
  ASSERT_EQ(plat::UnregisterServerClass(kCounterClass, kCounterProgId), S_OK);
  EXPECT_EQ(plat::CreateInstanceByProgId(kCounterProgId, IID_IDispatch, &object), REGDB_E_CLASSNOTREG);

  // A thread that never initialised may not create.
  RegisterCounter();
  // Starts as S_OK so the check fails if the thread never stored its result. The immediate join
  // keeps the captured reference valid.
  HRESULT fromOtherThread = S_OK;
  std::thread([&] {
    void* unused = nullptr;
    fromOtherThread = plat::CreateInstanceByProgId(kCounterProgId, IID_IDispatch, &unused);
  }).join();
  EXPECT_EQ(fromOtherThread, CO_E_NOTINITIALIZED);
}

TEST_F(ComCore, EventsReachEveryAdvisedSinkUntilItUnadvises) {
  RegisterCounter();
  plat::ComPtr<IDispatch> counter = CreateCounter();
  ASSERT_TRUE(counter);
  plat::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(counter->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
  plat::ComPtr<IConnectionPoint> point;
  plat::ComPtr<IConnectionPoint> none;
  // The counter offers no events for plain IDispatch; the connection point must be asked for by
  // the event interface's own id.
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, none.Out()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(kCounterEvents, point.Out()), S_OK);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, kCounterEvents);

  plat::ComPtr<CounterSink> first(new CounterSink), second(new CounterSink);
  DWORD firstCookie = 0, secondCookie = 0;
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(first.Get()), &firstCookie), S_OK);
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(second.Get()), &secondCookie), S_OK);
  EXPECT_NE(firstCookie, 0u);
  EXPECT_NE(firstCookie, secondCookie);

  // Set before the Add so that the event carries this name.
  ASSERT_EQ(Put(counter.Get(), kName, Text("첫째")), S_OK);
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(Call(counter.Get(), kAdd, {I4(2)}, &result), S_OK);
  // Both sinks heard the total of 2; from here only first is connected, so it alone hears 2 + 3 =
  // 5.
  ASSERT_EQ(point->Unadvise(secondCookie), S_OK);
  EXPECT_EQ(point->Unadvise(secondCookie), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(Call(counter.Get(), kAdd, {I4(3)}, &result), S_OK);

  ASSERT_EQ(first->events.size(), 2u);
  EXPECT_EQ(first->events[0].id, 1);
  EXPECT_EQ(first->events[0].total, 2);
  EXPECT_EQ(first->events[0].name, "첫째");
  EXPECT_EQ(first->events[1].total, 5);
  ASSERT_EQ(second->events.size(), 1u);
  EXPECT_EQ(second->events[0].total, 2);

  // A sink that does not speak the event interface cannot connect.
  plat::ComPtr<IClassFactory> stranger;
  ASSERT_EQ(plat::CreateClassFactory(plat::CreateComObject<CounterSink>, IID_IClassFactory, stranger.OutVoid()), S_OK);
  // Starts non-zero to show that a refused Advise resets the cookie.
  DWORD cookie = 7;
  EXPECT_EQ(point->Advise(stranger.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);

  // The object lets go of its sinks when it dies.
  point.Reset();
  container.Reset();
  // The point and container were obtained from the counter, so they are dropped too before the
  // count is taken.
  counter.Reset();
  EXPECT_EQ(LiveCounters(), 0);
  EXPECT_EQ(first->AddRef(), 2u);  // only the test's own reference is left
  first->Release();
}

// The smallest object that can be created here: Invoke accepts any id and does nothing.
class Widget final : public plat::DispatchObject<IDispatch> {
 public:
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return S_OK; }
};

TEST_F(ComCore, ClassesOfThisProcessAreFoundByProgIdUntilRevoked) {
  constexpr CLSID kWidget = {0x4F0C1A20, 0x6B2E, 0x4C55, {0x9A, 0x10, 0x31, 0x6E, 0x52, 0x7D, 0x40, 0x01}};
  const DWORD cookie = plat::RegisterComClass({kWidget, "PalometTest.Widget", plat::CreateComObject<Widget>});
  ASSERT_NE(cookie, 0u);
  // The class id is already taken, so a second registration gives 0 even under another ProgID.
  EXPECT_EQ(plat::RegisterComClass({kWidget, "PalometTest.Again", plat::CreateComObject<Widget>}), 0u);
  CLSID found{};
  // ProgIDs are looked up without regard to case.
  EXPECT_EQ(plat::ClsidFromProgId("palomettest.widget", &found), S_OK);
  EXPECT_EQ(found, kWidget);
  plat::ComPtr<IDispatch> widget;
  EXPECT_EQ(plat::CreateInstanceByProgId("PalometTest.Widget", IID_IDispatch, widget.OutVoid()), S_OK);
  EXPECT_TRUE(widget);
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kWidget, &progId), S_OK);
  EXPECT_EQ(plat::Utf16ToUtf8(progId), "PalometTest.Widget");
  // ProgIDFromCLSID allocates the string and the caller frees it.
  CoTaskMemFree(progId);

  // Registration belongs to the process, so without this the class would stay known to later
  // tests.
  plat::RevokeComClass(cookie);
  EXPECT_EQ(plat::CreateInstanceByProgId("PalometTest.Widget", IID_IDispatch, widget.OutVoid()),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ComCore, MarshalledInterfaceIsTheSameObjectOnAnotherThread) {
  plat::ComPtr<IDispatch> widget;
  ASSERT_EQ(plat::CreateComObject<Widget>(IID_IDispatch, widget.OutVoid()), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, widget.Get(), &stream), S_OK);
  IDispatch* received = nullptr;
  HRESULT hr = E_FAIL;
  std::thread([&] {
    // Initialisation counts per thread, so the fixture's call does not cover this one.
    CoInitialize(nullptr);
    hr = CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, reinterpret_cast<void**>(&received));
    CoUninitialize();
  }).join();
  ASSERT_EQ(hr, S_OK);
  // The pointer is the original, with no proxy between the threads.
  EXPECT_EQ(received, widget.Get());
  // received is a raw pointer, so the reference it got in the other thread is given back by hand.
  received->Release();
  EXPECT_EQ(widget->AddRef(), 2u);  // the stream's and the other thread's references are gone
  widget->Release();
}

TEST_F(ComCore, RegistrationWritesClassTypeLibraryAndCategoryRecords) {
  auto read = [](const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string("<none>");
    char data[512] = {};
    DWORD bytes = sizeof data;
    const LONG r = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(data) : std::string("<none>");
  };
  const std::string clsid = plat::GuidToString(kCounterClass);
  RegisterCounter();
  EXPECT_EQ(read("CLSID\\" + clsid, nullptr), "Counter");
  EXPECT_EQ(read("CLSID\\" + clsid + "\\InprocServer32", nullptr), PLMT_COM_TEST_SERVER);
  EXPECT_EQ(read("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(read(std::string(kCounterProgId) + "\\CLSID", nullptr), clsid);

  const GUID libid = {0xD4969787, 0x5968, 0x4C3F, {0xB6, 0x28, 0x46, 0xEF, 0x0D, 0x1D, 0x09, 0x71}};
  ASSERT_EQ(plat::RegisterTypeLibrary(libid, 1, 0, "Counter Library", "/opt/counter.tlb"), S_OK);
  // The version is part of the key as major.minor, so 1 and 0 give "1.0".
  const std::string libKey = "TypeLib\\" + plat::GuidToString(libid) + "\\1.0";
  EXPECT_EQ(read(libKey, nullptr), "Counter Library");
  ASSERT_EQ(plat::UnregisterTypeLibrary(libid, 1, 0), S_OK);
  EXPECT_EQ(read(libKey, nullptr), "<none>");

  plat::ComPtr<ICatRegister> categories;
  ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                             categories.OutVoid()),
            S_OK);
  // The language id 0x409 becomes the value name "409" checked below: hexadecimal without a
  // prefix.
  CATEGORYINFO info{CATID_SafeForInitializing, 0x409, {}};
  plat::Utf8ToUtf16Truncated("Controls safely initializable from persistent data!", info.szDescription, 128);
  ASSERT_EQ(categories->RegisterCategories(1, &info), S_OK);
  CATID implemented = CATID_SafeForInitializing;
  ASSERT_EQ(categories->RegisterClassImplCategories(kCounterClass, 1, &implemented), S_OK);
  EXPECT_EQ(read("Component Categories\\" + plat::GuidToString(CATID_SafeForInitializing), "409"),
            "Controls safely initializable from persistent data!");
  HKEY key = nullptr;
  const std::string implementedKey =
      "CLSID\\" + clsid + "\\Implemented Categories\\" + plat::GuidToString(CATID_SafeForInitializing);
  // Only the key's presence is checked: opening it is enough to show that the class is listed
  // under the category.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, implementedKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(plat::UnregisterServerClass(kCounterClass, kCounterProgId), S_OK);
  EXPECT_EQ(read("CLSID\\" + clsid, nullptr), "<none>");
  EXPECT_EQ(read(kCounterProgId, nullptr), "<none>");
}

// Does without the fixture, whose own CoInitialize would turn the first S_OK here into S_FALSE.
TEST(ComInit, NestedInitialisationIsCountedPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  // Each successful call, S_FALSE included, needs its own uninitialise; two of each bring the
  // count back to zero.
  OleUninitialize();
  CoUninitialize();
  void* object = nullptr;
  // The category manager needs no registered server, yet it too is refused on an uninitialised
  // thread.
  EXPECT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IID_ICatRegister, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

}  // namespace

namespace {

TEST_F(ComCore, EventSinkHandsEventsToItsHandlerUntilUnadvised) {
  RegisterCounter();
  plat::ComPtr<IDispatch> counter = CreateCounter();
  ASSERT_TRUE(counter);
  std::vector<LONG> totals;
  // The handler keeps a reference to totals, which is declared first and therefore outlives the
  // sink.
  plat::ComPtr<plat::EventSink> sink(new plat::EventSink(kCounterEvents, [&](DISPID id, DISPPARAMS* params) {
    if (id == 1) totals.push_back(plat::DispatchArgument(params, 0)->lVal);
  }));
  // The counter has no connection point for this interface, so Advise fails and the null handler
  // is never called.
  plat::ComPtr<plat::EventSink> wrongInterface(new plat::EventSink(IID_IClassFactory, nullptr));
  EXPECT_EQ(wrongInterface->Advise(counter.Get()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(sink->Advise(counter.Get()), S_OK);
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(Call(counter.Get(), kAdd, {I4(4)}, &result), S_OK);
  sink->Unadvise();
  ASSERT_EQ(Call(counter.Get(), kAdd, {I4(1)}, &result), S_OK);
  // The second Add brings the counter to 5, but it comes after Unadvise and is not heard.
  EXPECT_EQ(totals, std::vector<LONG>{4});
  EXPECT_EQ(sink->AddRef(), 2u);  // the counter let go of it
  sink->Release();
}

}  // namespace
