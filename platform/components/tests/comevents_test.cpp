/*
 * Checks on which thread and in which order events of an automation object arrive. Ticker hands
 * each event to RaiseOnCreator, and TickSink, connected through a connection point, records the
 * number, text and receiving thread. One test calls from a worker thread and pumps messages to
 * receive the events; the other calls on the creating thread and expects them without pumping. The
 * object has to be created on the test's own thread, since that thread is the one events return
 * to.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "components_test_util.h"
#include "plat/comevents.h"
#include "plat/kernel.h"

namespace {

constexpr IID kTickEvents = {0x5A1E0C01, 0x2D3B, 0x4E6F, {0x8A, 0x11, 0x20, 0x33, 0x44, 0x55, 0x66, 0x77}};
constexpr DISPID kTick = 1;

// A component whose method Tick(n) may be called from any thread and raises
// the event Ticked(n, text) on the thread that created it.
class Ticker final : public plat::DispatchObject<IDispatch, IConnectionPointContainer> {
 public:
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // A missing first argument is handled by the check below, before the number is read.
    const VARIANT* number = plat::DispatchArgument(params, 0);
    if (id != kTick || !number) return DISP_E_MEMBERNOTFOUND;
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = plat::BstrFromUtf8("틱 " + std::to_string(number->lVal));
    plat::RaiseOnCreator(creator_, events_, 1, {*number, text});
    VariantClear(&text);  // the event took its own copy
    return S_OK;
  }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override { return events_.Find(iid, point); }

 private:
  plat::CreatorThread creator_;
  plat::ConnectionPoint events_{this, kTickEvents};
};

class TickSink final : public plat::DispatchObject<IDispatch> {
 public:
  struct Heard {
    LONG number;
    std::string text;
    DWORD thread;
  };
  std::vector<Heard> heard;

  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // The text is turned into a string of its own, so the record does not depend on the arguments
    // after the call ends. The thread id is taken here, inside the delivery.
    heard.push_back({plat::DispatchArgument(params, 0)->lVal, plat::Utf8FromBstr(plat::DispatchArgument(params, 1)->bstrVal),
                     GetCurrentThreadId()});
    return S_OK;
  }

 protected:
  // An event interface of this kind is called through IDispatch, so the sink answers a request for
  // its id with its IDispatch pointer and anything else with null.
  void* FindOther(REFIID iid) override { return iid == kTickEvents ? static_cast<IDispatch*>(this) : nullptr; }
};

HRESULT Tick(IDispatch* object, LONG number) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_I4;
  argument.lVal = number;
  // One argument and no named ones; the argument may live on the stack, since Invoke returns
  // before this function does.
  DISPPARAMS params{&argument, nullptr, 1, 0};
  return object->Invoke(kTick, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

class CreatorThreadEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    ASSERT_EQ(plat::CreateComObject<Ticker>(IID_IDispatch, ticker.OutVoid()), S_OK);
    plat::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(ticker->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(kTickEvents, point.Out()), S_OK);
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink.Get()), &cookie), S_OK);
  }
  void TearDown() override {
    // A test that disconnects by itself also resets point, and then there is nothing left to
    // unadvise.
    if (point) point->Unadvise(cookie);
    CoUninitialize();
  }

  plat::ComPtr<IDispatch> ticker;
  plat::ComPtr<IConnectionPoint> point;
  plat::ComPtr<TickSink> sink{new TickSink};
  DWORD cookie = 0;
};

TEST_F(CreatorThreadEvents, EventsRaisedOnAWorkerArriveInOrderOnTheCreatingThread) {
  // The worker receives the object the way a component's own thread would.
  IStream* stream = nullptr;
  // A COM interface pointer should not be handed raw to another thread; the stream carries it. The
  // worker takes over the stream, and fetching the interface also releases it.
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, ticker.Get(), &stream), S_OK);
  std::thread worker([stream] {
    CoInitialize(nullptr);
    IDispatch* sameObject = nullptr;
    if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, reinterpret_cast<void**>(&sameObject)))) {
      for (LONG i = 1; i <= 5; ++i) Tick(sameObject, i);
      sameObject->Release();
    }
    CoUninitialize();
  });
  // The worker is joined before any message is pumped, so a Tick that waited for the creating
  // thread would hang here. Raising therefore only queues the events.
  worker.join();
  EXPECT_TRUE(sink->heard.empty());  // nothing runs until the creating thread pumps

  ASSERT_TRUE(comptest::PumpUntil([&] { return sink->heard.size() == 5; }));
  // Numbers 1 to 5 must come in the order raised, each paired with its own text and delivered on
  // this thread, not on the worker.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sink->heard[i].number, static_cast<LONG>(i + 1));
    EXPECT_EQ(sink->heard[i].text, "틱 " + std::to_string(i + 1));
    EXPECT_EQ(sink->heard[i].thread, GetCurrentThreadId());
  }
}

TEST_F(CreatorThreadEvents, EventsRaisedOnTheCreatingThreadArriveAtOnce) {
  ASSERT_EQ(Tick(ticker.Get(), 7), S_OK);
  // The event is already recorded when Tick returns, with no pumping in between.
  ASSERT_EQ(sink->heard.size(), 1u);
  EXPECT_EQ(sink->heard[0].number, 7);
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  point.Reset();
  // With no sink connected Tick still succeeds, and the count stays at 1 because the event has no
  // listener.
  ASSERT_EQ(Tick(ticker.Get(), 8), S_OK);
  EXPECT_EQ(sink->heard.size(), 1u);
}

}  // namespace
