// The class framework: objects with run-time classes, command targets with
// message maps, windows, dialogs with data exchange, threads and the
// application object.
//
// How a window object gets its messages: windows of classes registered by the
// framework (AfxRegisterWndClass, the default class of CWnd::Create) are bound
// to their object from their first message on; a window of another class is
// subclassed right after it is created (it does not see its creation
// messages); a dialog is bound by the dialog manager before its first message.
// From then on every message goes through CWnd::WindowProc -> OnWndMsg (the
// message maps, most derived first, each chained to its base's) and, when no
// entry handles it, DefWindowProc (the procedure the window had before).
//
// Window objects are found from handles through one process-wide map
// (FromHandlePermanent). FromHandle also makes temporary objects for windows
// without one; those belong to the calling thread and are deleted when it
// next goes idle, so they must not be kept.
#pragma once

#include <string>

#include "plat/afxtypes.h"
#include "plat/base.h"
#include "plat/controls.h"
#include "plat/cstring.h"
#include "plat/dialog.h"
#include "plat/kernel.h"
#include "plat/resource.h"
#include "plat/win.h"

class CObject;
class CCmdTarget;
class CWnd;
class CDialog;
class CWinThread;
class CWinApp;
class CDataExchange;
class CDC;         // comes with the drawing classes
class CScrollBar;  // comes with the control classes

#define afx_msg

// Palette notices (the palette itself is a no-op on this platform).
#ifndef WM_QUERYNEWPALETTE
#define WM_QUERYNEWPALETTE 0x030F
#endif
#ifndef WM_PALETTECHANGED
#define WM_PALETTECHANGED 0x0311
#endif

namespace plat {

// One message on its way through a message map.
struct AfxMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  UINT id = 0;  // command/control id, or the control kind of a colour message
};

// Map-only message numbers: all WM_CTLCOLOR* messages meet at kAfxCtlColor,
// and a notification reflected to the control that sent it is looked up as
// kAfxReflect + the message.
constexpr UINT kAfxCtlColor = 0x0019;
constexpr UINT kAfxReflect = 0xBC00;

// The drawing classes register how a CDC* is made for a device context handle
// given by a message (WM_ERASEBKGND, WM_CTLCOLOR*); until then handlers get nullptr.
using TempDCFactory = CDC* (*)(HDC dc);
void SetTempDCFactory(TempDCFactory factory);
CDC* AfxTempDC(HDC dc);

}  // namespace plat

// ---------------------------------------------------------------------------
// Run-time classes

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* (*m_pfnGetBaseClass)();

  // A new object of this class, or nullptr when the class is not creatable.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // Classes declared with IMPLEMENT_DYNAMIC/DYNCREATE, by name.
  static CRuntimeClass* FromName(LPCSTR className);
  static CObject* CreateObject(LPCSTR className);
};

namespace plat {
struct RuntimeClassRegistration {
  explicit RuntimeClassRegistration(CRuntimeClass* runtimeClass);
};
}  // namespace plat

#define RUNTIME_CLASS(cls) (cls::GetThisClass())

#define DECLARE_DYNAMIC(cls)                  \
 public:                                      \
  static CRuntimeClass* GetThisClass();       \
  virtual CRuntimeClass* GetRuntimeClass() const;

#define DECLARE_DYNCREATE(cls) \
  DECLARE_DYNAMIC(cls)         \
  static CObject* CreateObject();

#define PLAT_IMPLEMENT_RUNTIMECLASS(cls, base, create)                                                        \
  CRuntimeClass* cls::GetThisClass() {                                                                        \
    static CRuntimeClass runtimeClass = {#cls, static_cast<int>(sizeof(cls)), 0xFFFF, create, &base::GetThisClass}; \
    return &runtimeClass;                                                                                     \
  }                                                                                                           \
  CRuntimeClass* cls::GetRuntimeClass() const { return cls::GetThisClass(); }                                 \
  static const ::plat::RuntimeClassRegistration cls##_runtime_class_registration{cls::GetThisClass()};

#define IMPLEMENT_DYNAMIC(cls, base) PLAT_IMPLEMENT_RUNTIMECLASS(cls, base, nullptr)
#define IMPLEMENT_DYNCREATE(cls, base)             \
  CObject* cls::CreateObject() { return new cls; } \
  PLAT_IMPLEMENT_RUNTIMECLASS(cls, base, &cls::CreateObject)

class CObject {
 public:
  static CRuntimeClass* GetThisClass();
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Checked down-cast by run-time class: nullptr when `object` is not a `cls`.
#define DYNAMIC_DOWNCAST(cls, object) \
  ((object) && (object)->IsKindOf(RUNTIME_CLASS(cls)) ? static_cast<cls*>(object) : nullptr)

// ---------------------------------------------------------------------------
// Message maps

using AFX_PMSGHANDLER = BOOL (*)(CCmdTarget* target, plat::AfxMessage& message);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;      // notification code (WM_COMMAND, WM_NOTIFY)
  UINT nID;        // first control or command id
  UINT nLastID;    // last id of a range
  const UINT* pRegisteredMessage;  // ON_REGISTERED_MESSAGE: the variable holding the number
  AFX_PMSGHANDLER pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Extra data of a WM_NOTIFY routed through OnCmdMsg.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* GetThisMessageMap();   \
  virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                              \
    using ThisClass = theClass;                                                  \
    using TheBaseClass = baseClass;                                              \
    static_assert(sizeof(ThisClass) > 0);                                        \
    static const AFX_MSGMAP_ENTRY messageEntries_[] = {
#define END_MESSAGE_MAP()                                                              \
  {0, 0, 0, 0, nullptr, nullptr}                                                       \
  }                                                                                    \
  ;                                                                                    \
  static const AFX_MSGMAP messageMap_ = {&TheBaseClass::GetThisMessageMap, &messageEntries_[0]}; \
  return &messageMap_;                                                                 \
  }

#include "plat/afxmsg.h"

// WM_COMMAND codes for OnCmdMsg: the notification code in the low word and
// the message (0 for WM_COMMAND, WM_NOTIFY) in the high word.
#define CN_COMMAND 0

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;

  // Routes a command (nCode = its notification code) or a notification
  // (nCode = MAKELONG(code, WM_NOTIFY), pExtra = AFX_NOTIFY*) through the map.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  // The first handler of the map chain for (message, code, id); its result is
  // left in `m.result`. FALSE when no entry took it.
  BOOL DispatchToMessageMap(UINT message, UINT code, UINT id, plat::AfxMessage& m);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---------------------------------------------------------------------------
// Windows

namespace plat {
// The procedure of every window class the framework registers.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}  // namespace plat

// Registers (once) a window class with the framework's procedure and returns
// its name ("Afx:..." built from the arguments).
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);
// Registers a program's own window class; a class with the plain default
// procedure gets the framework's procedure instead (which answers the same
// way for windows without an object), so that a CWnd created with it sees its
// creation messages. TRUE when registered or already registered.
BOOL AfxRegisterClass(WNDCLASS* wndClass);

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  explicit CWnd(HWND hwnd);  // a non-owning object for `hwnd` (not entered in the map)
  ~CWnd() override;
  CWnd(const CWnd&) = delete;  // one object per window
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  operator HWND() const { return m_hWnd; }  // NOLINT
  HWND GetSafeHwnd() const { return m_hWnd; }
  // Stand-ins for the special insert-after positions of SetWindowPos.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  bool operator==(const CWnd& other) const { return m_hWnd == other.m_hWnd; }
  bool operator!=(const CWnd& other) const { return m_hWnd != other.m_hWnd; }

  // Handle map.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  static void DeleteTempMap();
  BOOL Attach(HWND hwnd);
  HWND Detach();
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // Creation and destruction.
  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow();
  // Called after the window is gone (WM_NCDESTROY); a class whose objects live
  // on the heap may `delete this` here. When the window was its thread's main
  // window, the thread's message loop has been told to quit just before.
  virtual void PostNcDestroy();

  // Message handling.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A control's chance to handle its own notification before its parent does.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Offers the message being handled to the child `control` (reflection).
  static BOOL ReflectLastMsg(HWND control, LRESULT* pResult = nullptr);
  // Offers `pMsg` to PreTranslateMessage of its window and its parents up to `stop`.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* pMsg);
  // The default handling of the message being handled.
  LRESULT Default();

  // Wrappers.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  void SetDlgItemText(int id, LPCTSTR text);
  int GetDlgItemText(int id, LPTSTR buffer, int size) const;
  int GetDlgItemText(int id, CString& text) const;
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SetWindowText(LPCTSTR text);
  int GetWindowText(LPTSTR buffer, int size) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL ShowWindow(int cmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  // Automatic tips for the child controls: their text is asked from this
  // window by TTN_NEEDTEXTA/W notifications.
  BOOL EnableToolTips(BOOL enable = TRUE);
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  BOOL IsChild(const CWnd* other) const;
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void InvalidateRgn(HRGN region, BOOL erase = TRUE);
  void ValidateRect(LPCRECT rect);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* newParent);
  CWnd* GetOwner() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT cmd) const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  static BOOL ModifyStyle(HWND hwnd, DWORD remove, DWORD add, UINT flags);
  static BOOL ModifyStyleEx(HWND hwnd, DWORD remove, DWORD add, UINT flags);
  void GetClientRect(LPRECT rect) const;
  void GetWindowRect(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const;
  void MapWindowPoints(CWnd* to, LPRECT rect) const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  CWnd* SetActiveWindow();
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  int SetWindowRgn(HRGN region, BOOL redraw);
  int GetWindowRgn(HRGN out) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);
  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);
  HDC GetDC();
  int ReleaseDC(HDC dc);
  BOOL SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags);
  void SetFont(HFONT font, BOOL redraw = TRUE);
  HFONT GetFontHandle() const;
  void SetRedraw(BOOL redraw = TRUE);
  // The window's own scroll bars (bar: SB_HORZ, SB_VERT; SB_BOTH where it makes sense).
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL);
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
  int GetScrollPos(int bar) const;
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
  void GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const;
  void ShowScrollBar(UINT bar, BOOL show = TRUE);
  // Shows or hides the window's bar (this framework has no sibling scroll bar controls).
  void EnableScrollBarCtrl(int bar, BOOL enable = TRUE);
  // The largest position the bar can reach: its maximum less a page (never below its minimum).
  int GetScrollLimit(int bar);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

 protected:
  // Default handlers: each gives the message its default handling.
  afx_msg int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
  afx_msg void OnDestroy() { Default(); }
  afx_msg void OnNcDestroy() { Default(); }
  afx_msg void OnClose() { Default(); }
  afx_msg void OnPaint() { Default(); }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
  // Offers the colour message to the control first (ON_WM_CTLCOLOR_REFLECT).
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
  afx_msg void OnTimer(UINT_PTR) { Default(); }
  afx_msg void OnSize(UINT, int, int) { Default(); }
  afx_msg void OnMove(int, int) { Default(); }
  afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
  afx_msg void OnEnable(BOOL) { Default(); }
  afx_msg void OnSetFocus(CWnd*) { Default(); }
  afx_msg void OnKillFocus(CWnd*) { Default(); }
  afx_msg void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  afx_msg void OnCaptureChanged(CWnd*) { Default(); }
  afx_msg UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }
  afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
  afx_msg LRESULT OnNcHitTest(CPoint) { return Default(); }
  afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
  afx_msg BOOL OnQueryNewPalette() { return static_cast<BOOL>(Default()); }
  afx_msg void OnPaletteChanged(CWnd*) { Default(); }
  afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
  afx_msg void OnContextMenu(CWnd*, CPoint) { Default(); }
  afx_msg void OnHScroll(UINT, UINT, CScrollBar*);
  afx_msg void OnVScroll(UINT, UINT, CScrollBar*);
  afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnMouseHover(UINT, CPoint) { Default(); }
  afx_msg void OnMouseLeave() { Default(); }
  afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
  afx_msg void OnNcLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnNcLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnNcLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnNcMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnWindowPosChanging(WINDOWPOS*) { Default(); }
  afx_msg void OnWindowPosChanged(WINDOWPOS*) { Default(); }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  afx_msg void OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
  afx_msg void OnActivateApp(BOOL, DWORD) { Default(); }
  afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
  afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
  afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
  afx_msg void OnSysKeyDown(UINT, UINT, UINT) { Default(); }

  WNDPROC m_pfnSuper = nullptr;  // the procedure the window had before it was bound

  DECLARE_MESSAGE_MAP()

 private:
  friend LRESULT CALLBACK plat::AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend class CDialog;
  void BindNewWindow(HWND hwnd);
  void FinishNcDestroy();
  bool m_bTemporary = false;
};

// ---------------------------------------------------------------------------
// Dialogs and data exchange

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The control being exchanged (for Fail).
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
  // Ends the exchange: the focus goes to the last prepared control.
  [[noreturn]] void Fail();

 private:
  HWND m_hWndLastControl = nullptr;
};

// Thrown by CDataExchange::Fail and caught by UpdateData (never crosses it).
struct CUserException {};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, long& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// `value` is the index of the checked button in the group that starts at `id`
// (the controls up to the next WS_GROUP), -1 when none is checked.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// Subclasses the control with `control` the first time (loading only).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Selection index of a combo box (CB_GETCURSEL / CB_SETCURSEL).
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // Modal: returns the value given to EndDialog, -1 when the dialog cannot be made.
  virtual INT_PTR DoModal();
  // Modeless.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCTSTR templateName, CWnd* parent = nullptr);
  BOOL CreateIndirect(const plat::DialogResource* dialog, CWnd* parent = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Dialog keys (Enter, Escape, Tab) of this dialog and its controls.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void MapDialogRect(LPRECT rect) const;
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id);
  DWORD GetDefID() const;

  UINT m_nIDHelp = 0;
  LPCTSTR m_lpszTemplateName = nullptr;
  CWnd* m_pParentWnd = nullptr;

 protected:
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  const plat::DialogResource* FindTemplate() const;
  HWND OwnerForModal() const;
  DECLARE_MESSAGE_MAP()

 private:
  static void AttachOnCreate(HWND hwnd, void* self);
};

// ---------------------------------------------------------------------------
// Threads and the application

using AFX_THREADPROC = UINT (*)(LPVOID param);

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  ~CWinThread() override;
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, void* security = nullptr);
  DWORD ResumeThread();
  BOOL SetThreadPriority(int priority);
  int GetThreadPriority();
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
  operator HANDLE() const { return m_hThread; }  // NOLINT

  virtual BOOL InitInstance();
  // The message loop: pumps until WM_QUIT, idling when the queue is empty;
  // returns ExitInstance().
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  virtual BOOL OnIdle(LONG count);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual int ExitInstance();
  virtual CWnd* GetMainWnd();
  // Deletes the object when m_bAutoDelete is set (after the thread ended).
  virtual void Delete();

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;
  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  MSG m_msgCur{};
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
};

// Starts a worker thread running `proc(param)`; the object deletes itself
// when the thread ends unless m_bAutoDelete is cleared (CREATE_SUSPENDED lets
// the caller clear it before ResumeThread).
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, void* security = nullptr);
// Starts a user-interface thread: an object of `threadClass` (a CWinThread
// with dynamic creation) runs InitInstance and then its message loop.
CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, void* security = nullptr);
// Ends the calling framework thread with `exitCode`.
void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);
CWinThread* AfxGetThread();

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override;
  int Run() override;
  int ExitInstance() override;

  LPCTSTR m_pszAppName = nullptr;  // the title of message boxes
  HINSTANCE m_hInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  LPCTSTR m_pszExeName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  void SetRegistryKey(LPCTSTR key) { m_pszRegistryKey = key; }

 private:
  std::string m_appName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
LPCTSTR AfxGetAppName();
// A message box owned by the active main window, captioned with the program's title.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = (UINT)-1);
// The thread's PreTranslateMessage chain (used by modal loops).
BOOL AfxPreTranslateMessage(MSG* pMsg);

// Runs the program: InitInstance, the message loop when it succeeded, and
// ExitInstance. Returns the exit code. `argc`/`argv` become m_lpCmdLine.
int AfxWinMain(int argc, char** argv);

#include "plat/afxgdi.h"   // drawing classes
#include "plat/afxctrl.h"  // control classes
#include "plat/afxmenu.h"  // menus, image lists, tool tips
#include "plat/afxdlgs.h"  // common dialog classes
