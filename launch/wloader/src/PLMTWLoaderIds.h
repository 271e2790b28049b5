// The identities of the web loader control's library.
#pragma once

#include "plat/com.h"

namespace wloader {

// {7D2A4AE4-0254-433E-BBC2-7ED8664EEF08}
inline constexpr CLSID kControlClass = {0x7D2A4AE4, 0x0254, 0x433E, {0xBB, 0xC2, 0x7E, 0xD8, 0x66, 0x4E, 0xEF, 0x08}};
// {D4969787-5968-4C3F-B628-46EF0D1D0971}
inline constexpr GUID kTypeLibrary = {0xD4969787, 0x5968, 0x4C3F, {0xB6, 0x28, 0x46, 0xEF, 0x0D, 0x1D, 0x09, 0x71}};
// {F3809725-B155-481C-B2AF-04A63438EE7F}
inline constexpr IID kDispatchInterface = {0xF3809725, 0xB155, 0x481C, {0xB2, 0xAF, 0x04, 0xA6, 0x34, 0x38, 0xEE, 0x7F}};
// {FD35622F-1ECA-4077-869C-50452C273141}
inline constexpr IID kEventInterface = {0xFD35622F, 0x1ECA, 0x4077, {0x86, 0x9C, 0x50, 0x45, 0x2C, 0x27, 0x31, 0x41}};
// {3C2C5D95-9858-4795-B2E6-D31DBB2B83E0}
inline constexpr CLSID kPropertyPageClass = {0x3C2C5D95, 0x9858, 0x4795, {0xB2, 0xE6, 0xD3, 0x1D, 0xBB, 0x2B, 0x83, 0xE0}};

inline constexpr char kControlProgId[] = "PLMTWLOADER.PLMTWLoaderCtrl.1";
inline constexpr char kControlTypeName[] = "PLMTWLoader Control";
inline constexpr char kPropertyPageProgId[] = "PLMTWLOADER.PLMTWLoaderPropPage.1";
inline constexpr char kPropertyPageTypeName[] = "PLMTWLoader Property Page";
inline constexpr char kPropertyPageCaption[] = "General";
inline constexpr char kTypeLibraryName[] = "PLMTWLOADERLib";
// Activate when visible, set client site first, inside out, cannot link
// inside, recompose on resize.
inline constexpr DWORD kMiscStatus = 0x20191;

// Events of _DPLMTWLoaderEvents (only OnLoad is ever fired).
enum EventId : DISPID { kEventOnLoad = 1, kEventVISRgstInfo = 2, kEventVISRgstInfo2 = 3, kEventLoginStatus = 4 };

// Live objects of the library, for DllCanUnloadNow.
void ObjectCreated();
void ObjectDestroyed();

}  // namespace wloader
