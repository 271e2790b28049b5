// For tests that run the file-transfer component: registers it in this
// test's registry (XDG_CONFIG_HOME) and starts the component core.
#pragma once

#include <gtest/gtest.h>

#include "plat/afxole.h"
#include "plat/kernel.h"

// Use as ASSERT_NO_FATAL_FAILURE(RegisterFileClientComponent()).
inline void RegisterFileClientComponent() {
  HMODULE library = LoadLibrary("bsFileClientSDK.dll");
  ASSERT_NE(library, nullptr);
  auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(), S_OK);
  FreeLibrary(library);
  ASSERT_TRUE(AfxOleInit());
}
