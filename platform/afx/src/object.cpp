// Run-time classes and message-map dispatch.
#include <cstring>
#include <mutex>
#include <vector>

#include "plat/afx.h"

namespace {

// Provides run-time class information and the search through message maps. Registration objects
// add each CRuntimeClass to one shared, locked list, which name lookup and creation by name read.
// Kinship is decided by following base-class functions, and message maps are searched in the same
// manner, from the most derived map to the root. OnCmdMsg turns a command or notification into a
// plat::AfxMessage and hands it to that search.
struct ClassList {
  std::mutex mutex;
  std::vector<CRuntimeClass*> classes;
};

// Created on first use, because registrations run during static initialisation in no fixed order
// across source files. It is never freed, so it also outlasts static destruction.
ClassList& classList() {
  static ClassList* list = new ClassList;
  return *list;
}

// Stays null until SetTempDCFactory is called, and until then AfxTempDC returns null.
plat::TempDCFactory tempDCFactory = nullptr;

// Notification codes are compared on their low 16 bits, the width a command
// carries them in.
bool codeMatches(UINT entryCode, UINT code) { return LOWORD(entryCode) == LOWORD(code); }

bool isRoutedMessage(UINT message) {
  return message == WM_COMMAND || message == WM_NOTIFY || message == plat::kAfxReflect + WM_COMMAND ||
         message == plat::kAfxReflect + WM_NOTIFY;
}

}  // namespace

namespace plat {

RuntimeClassRegistration::RuntimeClassRegistration(CRuntimeClass* runtimeClass) {
  ClassList& list = classList();
  std::lock_guard lock(list.mutex);
  list.classes.push_back(runtimeClass);
}

void SetTempDCFactory(TempDCFactory factory) { tempDCFactory = factory; }

CDC* AfxTempDC(HDC dc) { return tempDCFactory && dc ? tempDCFactory(dc) : nullptr; }

}  // namespace plat

// A class without a creation function yields null, so callers must check the result.
CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// Compares addresses, not names, and counts a class as derived from itself. A missing base
// function ends the walk.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr) {
    if (c == base) return TRUE;
  }
  return FALSE;
}

// The first registered class with the name wins. An unknown or null name gives null.
CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
  if (!className) return nullptr;
  ClassList& list = classList();
  std::lock_guard lock(list.mutex);
  for (CRuntimeClass* c : list.classes) {
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  }
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
  CRuntimeClass* c = FromName(className);
  return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetThisClass() {
  static CRuntimeClass runtimeClass = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
  return &runtimeClass;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

// Enters the root class in the list, so that FromName("CObject") finds it.
static const plat::RuntimeClassRegistration CObject_runtime_class_registration{CObject::GetThisClass()};

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::DispatchToMessageMap(UINT message, UINT code, UINT id, plat::AfxMessage& m) {
  const bool routed = isRoutedMessage(message);
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    // The list ends at the entry without a handler function, so each map needs that closing entry.
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      // Registered messages get their number at run time, so the entry points to a variable. While
      // that variable is 0 the entry is skipped.
      const UINT entryMessage = e->pRegisteredMessage ? *e->pRegisteredMessage : e->nMessage;
      if (entryMessage != message || entryMessage == 0) continue;
      // Only commands, notifications and their reflected forms are filtered by code and by the
      // inclusive id range. Other messages match on the number alone.
      if (routed && (!codeMatches(e->nCode, code) || id < e->nID || id > e->nLastID)) continue;
      if (e->pfn(this, m)) return TRUE;
      // An "_EX" handler declined: keep looking.
    }
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void*) {
  // The high word of nCode marks a notification. Code -2 arrives as 0x004EFFFE: the high word is
  // WM_NOTIFY and the low word 0xFFFE, which matches a map entry of -2 on its low 16 bits.
  const UINT message = HIWORD(static_cast<UINT>(nCode)) == WM_NOTIFY ? WM_NOTIFY : WM_COMMAND;
  const UINT code = LOWORD(static_cast<UINT>(nCode));
  plat::AfxMessage m;
  m.message = message;
  m.id = nID;
  if (message == WM_NOTIFY) {
    auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
    if (!notify || !notify->pNMHDR) return FALSE;
    m.wParam = nID;
    m.lParam = reinterpret_cast<LPARAM>(notify->pNMHDR);
    if (!DispatchToMessageMap(message, code, nID, m)) return FALSE;
    // The result is written only when a handler accepted the notification, so otherwise the
    // caller's value stays as it was.
    if (notify->pResult) *notify->pResult = m.result;
    return TRUE;
  }
  m.wParam = MAKEWPARAM(static_cast<WORD>(nID), static_cast<WORD>(code));
  return DispatchToMessageMap(message, code, nID, m);
}
