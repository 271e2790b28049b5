/*
 * Drives COleDispatchDriver against a small automation object registered in this process, so a
 * call goes through creation by name or class id, argument packing, Invoke and conversion of the
 * result. Calc answers with what it received, which lets the tests see the order and types of
 * arguments. The fixture starts OLE before it registers the class, and takes both down in the
 * opposite order.
 */
#include <gtest/gtest.h>

#include <string>

#include "plat/afxole.h"
#include "plat/comobj.h"

namespace {

constexpr CLSID kCalcClass = {0x5A1E0C10, 0x2D3B, 0x4E6F, {0x8A, 0x11, 0x20, 0x33, 0x44, 0x55, 0x66, 0x77}};
constexpr char kCalcProgId[] = "PalometTest.Calc.1";
constexpr DISPID kDescribe = 1, kLevel = 2, kRefuse = 3, kIsPositive = 4;

// Describe(text, short, long, double, bool) -> "text|short|long|double|bool";
// Level: a long property; Refuse raises an exception; IsPositive(double) -> bool.
class Calc final : public plat::DispatchObject<IDispatch> {
 public:
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT*) override {
    switch (id) {
      case kDescribe: {
        if (params->cArgs != 5) return DISP_E_BADPARAMCOUNT;
        std::string text;
        // DISPPARAMS stores arguments last first; DispatchArgument counts from the left, so index
        // 0 is the text and index 4 the bool.
        for (UINT i = 0; i < 5; ++i) {
          VARIANT asText;
          VariantInit(&asText);
          if (FAILED(VariantChangeType(&asText, plat::DispatchArgument(params, i), 0, VT_BSTR)))
            return DISP_E_TYPEMISMATCH;
          // The bar goes before each item but the first, so five items give four bars.
          text += (i ? "|" : "") + plat::Utf8FromBstr(asText.bstrVal);
          VariantClear(&asText);
        }
        result->vt = VT_BSTR;
        result->bstrVal = plat::BstrFromUtf8(text);
        return S_OK;
      }
      case kLevel:
        if (flags & DISPATCH_PROPERTYPUT) {
          // By the automation convention the new value of a property comes as one argument named
          // DISPID_PROPERTYPUT. A driver that sends it unnamed fails here.
          if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
          level_ = params->rgvarg[0].lVal;
          return S_OK;
        }
        result->vt = VT_I4;
        result->lVal = level_;
        return S_OK;
      case kRefuse:
        exception->scode = E_ACCESSDENIED_FOR_TEST;
        // Strings placed in EXCEPINFO belong to the caller, which has to free them, so they are
        // not released here.
        exception->bstrSource = plat::BstrFromUtf8("Calc");
        exception->bstrDescription = plat::BstrFromUtf8("계산 거부");
        return DISP_E_EXCEPTION;
      case kIsPositive:
        result->vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so a plain C++ bool must not be stored in boolVal.
        result->boolVal = plat::DispatchArgument(params, 0)->dblVal > 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  static constexpr HRESULT E_ACCESSDENIED_FOR_TEST = static_cast<HRESULT>(0x80070005u);

 private:
  LONG level_ = 0;
};

class DispatchDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AfxOleInit());
    AfxEnableControlContainer();
    cookie_ = plat::RegisterComClass({kCalcClass, kCalcProgId, plat::CreateComObject<Calc>});
    ASSERT_NE(cookie_, 0u);
  }
  void TearDown() override {
    // The class is revoked while OLE is still running.
    plat::RevokeComClass(cookie_);
    OleUninitialize();
  }
  DWORD cookie_ = 0;
};

TEST_F(DispatchDriver, CreatesByProgIdAndPassesArgumentListsInOrder) {
  COleDispatchDriver calc;
  ASSERT_TRUE(calc.CreateDispatch(kCalcProgId));
  ASSERT_NE(calc.m_lpDispatch, nullptr);

  // The VTS macros are string literals that join into one byte string, one entry for each argument
  // in call order. InvokeHelper is variadic and has only this list to tell how to read the
  // arguments, so the two must match.
  static const BYTE kDescribeArgs[] = VTS_BSTR VTS_I2 VTS_I4 VTS_R8 VTS_BOOL;
  CString text;
  calc.InvokeHelper(kDescribe, DISPATCH_METHOD, VT_BSTR, &text, kDescribeArgs, "회의", 12, 70000, 2.5, TRUE);
  EXPECT_STREQ(text.GetString(), "회의|12|70000|2.5|True");

  static const BYTE kDoubleArg[] = VTS_R8;
  BOOL positive = FALSE;
  calc.InvokeHelper(kIsPositive, DISPATCH_METHOD, VT_BOOL, &positive, kDoubleArg, 0.5);
  EXPECT_TRUE(positive);
  // A negative number after a positive one shows that the BOOL is overwritten with FALSE and not
  // just left alone.
  calc.InvokeHelper(kIsPositive, DISPATCH_METHOD, VT_BOOL, &positive, kDoubleArg, -3.0);
  EXPECT_FALSE(positive);

  calc.SetProperty(kLevel, VT_I4, 42);
  LONG level = 0;
  calc.GetProperty(kLevel, VT_I4, &level);
  EXPECT_EQ(level, 42);
  CString levelText;  // results convert to the type asked for
  calc.GetProperty(kLevel, VT_BSTR, &levelText);
  EXPECT_STREQ(levelText.GetString(), "42");
}

TEST_F(DispatchDriver, FailuresAreReportedAsErrorsWithTheComponentsTexts) {
  COleDispatchDriver missing;
  COleException error;
  EXPECT_FALSE(missing.CreateDispatch("Nobody.Here", &error));
  EXPECT_EQ(error.m_sc, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(missing.m_lpDispatch, nullptr);
  // A driver without an interface throws instead of calling through null.
  EXPECT_THROW(missing.InvokeHelper(kLevel, DISPATCH_PROPERTYGET, VT_EMPTY, nullptr, nullptr), plat::ComError);

  COleDispatchDriver calc;
  ASSERT_TRUE(calc.CreateDispatch(kCalcClass));
  try {
    calc.InvokeHelper(kRefuse, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const plat::ComError& e) {
    EXPECT_EQ(e.Error(), Calc::E_ACCESSDENIED_FOR_TEST);
    EXPECT_EQ(e.Source(), "Calc");
    EXPECT_EQ(e.Description(), "계산 거부");
  }
  try {
    // 99 is none of the four ids, so Invoke takes its default branch, and the driver throws that
    // plain code without exception details.
    calc.InvokeHelper(99, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const plat::ComError& e) {
    EXPECT_EQ(e.Error(), DISP_E_MEMBERNOTFOUND);
  }
  static const BYTE kWrongCount[] = VTS_BSTR;
  // One argument where Calc demands five makes it return DISP_E_BADPARAMCOUNT, which also surfaces
  // as a ComError.
  EXPECT_THROW(calc.InvokeHelper(kDescribe, DISPATCH_METHOD, VT_BSTR, nullptr, kWrongCount, "x"), plat::ComError);

  // A driver that does not own its interface leaves it alone.
  IDispatch* raw = calc.DetachDispatch();
  {
    COleDispatchDriver borrowed(raw, FALSE);
  }
  // After DetachDispatch raw carries the only reference, so AddRef gives 2; had borrowed released
  // it, the object would be gone. The two Release calls undo this AddRef and the detached
  // reference.
  EXPECT_EQ(raw->AddRef(), 2u);
  raw->Release();
  raw->Release();
}

}  // namespace
