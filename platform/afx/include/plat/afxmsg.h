// Message map entries. Used between BEGIN_MESSAGE_MAP(cls, base) and
// END_MESSAGE_MAP(); each entry names a member of the class whose map it is
// (or of one of its bases) with the usual handler signature.
//
// Every entry carries a small function that unpacks the message and calls the
// handler on the object; it returns FALSE only for the "_EX" forms whose
// handler declined, so the search goes on (later entries, then the base map).
#pragma once

// Entry with a body that unpacks `m_` (plat::AfxMessage) and calls `self_`.
#define PLAT_AFX_ENTRY(msg, nCode_, nID_, nLastID_, registered, ...)                                         \
  {static_cast<UINT>(msg), static_cast<UINT>(nCode_), static_cast<UINT>(nID_), static_cast<UINT>(nLastID_), \
   registered,                                                                                         \
   []([[maybe_unused]] CCmdTarget* target_, [[maybe_unused]] ::plat::AfxMessage& m_) -> BOOL {         \
     [[maybe_unused]] ThisClass* self_ = static_cast<ThisClass*>(target_);                             \
     __VA_ARGS__                                                                                       \
   }},

// For messages told apart by number alone: code and ids are zero and there is no registered
// variable. The body is variadic so that it may contain commas, and since it becomes the body of a
// function returning BOOL, it has to end in a return.
#define PLAT_AFX_WM(msg, ...) PLAT_AFX_ENTRY(msg, 0, 0, 0, nullptr, __VA_ARGS__)

// Works just inside an entry's body, where `m_` is the function's parameter.
#define PLAT_WP_ m_.wParam
#define PLAT_LP_ m_.lParam
#define PLAT_WND_(h) CWnd::FromHandle(reinterpret_cast<HWND>(h))
// The context belongs to the sender of the message, so a handler uses it during the call and
// neither keeps nor releases it.
#define PLAT_DC_(h) ::plat::AfxTempDC(reinterpret_cast<HDC>(h))

// What OnCtlColor's nCtlColor names: the WM_CTLCOLOR* message less WM_CTLCOLORMSGBOX.
#define CTLCOLOR_MSGBOX 0
// For example WM_CTLCOLOREDIT, 0x0133, less WM_CTLCOLORMSGBOX, 0x0132, is 1, and
// WM_CTLCOLORSTATIC, 0x0138, gives 6. The order must stay that of the messages.
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// ---- window messages ---------------------------------------------------------

#define ON_WM_CREATE() \
  PLAT_AFX_WM(WM_CREATE, m_.result = self_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(PLAT_LP_)); return TRUE;)
// A void handler leaves m_.result untouched, so the value set before the search goes back to the
// sender.
#define ON_WM_DESTROY() PLAT_AFX_WM(WM_DESTROY, self_->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() PLAT_AFX_WM(WM_NCDESTROY, self_->OnNcDestroy(); return TRUE;)
// Returning TRUE counts the message as handled, so the window goes away only if OnClose brings
// that about.
#define ON_WM_CLOSE() PLAT_AFX_WM(WM_CLOSE, self_->OnClose(); return TRUE;)
// No context is passed. The handler makes its own CPaintDC, even with nothing to draw, because an
// area that is not validated brings WM_PAINT back again and again.
#define ON_WM_PAINT() PLAT_AFX_WM(WM_PAINT, self_->OnPaint(); return TRUE;)
#define ON_WM_ERASEBKGND() PLAT_AFX_WM(WM_ERASEBKGND, m_.result = self_->OnEraseBkgnd(PLAT_DC_(PLAT_WP_)); return TRUE;)
// One entry serves the whole WM_CTLCOLOR* family under a single number; m_.id carries the
// CTLCOLOR_* kind here, not a control id. The brush goes back as a bare handle, so it has to
// outlive the call. Unlike the reflected form, this returns TRUE even for a null brush.
#define ON_WM_CTLCOLOR()                                                                                        \
  PLAT_AFX_WM(::plat::kAfxCtlColor,                                                                           \
              m_.result = reinterpret_cast<LRESULT>(self_->OnCtlColor(PLAT_DC_(PLAT_WP_), PLAT_WND_(PLAT_LP_), \
                                                                      static_cast<UINT>(m_.id)));             \
              return TRUE;)
#define ON_WM_TIMER() PLAT_AFX_WM(WM_TIMER, self_->OnTimer(static_cast<UINT_PTR>(PLAT_WP_)); return TRUE;)
#define ON_WM_SIZE() \
  PLAT_AFX_WM(WM_SIZE, self_->OnSize(static_cast<UINT>(PLAT_WP_), GET_X_LPARAM(PLAT_LP_), GET_Y_LPARAM(PLAT_LP_)); return TRUE;)
// The words are read as signed because a window can lie left of or above the main screen: 0xFFF6
// is -10, where LOWORD would give 65526.
#define ON_WM_MOVE() PLAT_AFX_WM(WM_MOVE, self_->OnMove(GET_X_LPARAM(PLAT_LP_), GET_Y_LPARAM(PLAT_LP_)); return TRUE;)
#define ON_WM_SHOWWINDOW() \
  PLAT_AFX_WM(WM_SHOWWINDOW, self_->OnShowWindow(static_cast<BOOL>(PLAT_WP_), static_cast<UINT>(PLAT_LP_)); return TRUE;)
#define ON_WM_ENABLE() PLAT_AFX_WM(WM_ENABLE, self_->OnEnable(static_cast<BOOL>(PLAT_WP_)); return TRUE;)
// The window passed is the one losing the focus, and for OnKillFocus the one receiving it. The
// handle is null when there is no such window.
#define ON_WM_SETFOCUS() PLAT_AFX_WM(WM_SETFOCUS, self_->OnSetFocus(PLAT_WND_(PLAT_WP_)); return TRUE;)
#define ON_WM_KILLFOCUS() PLAT_AFX_WM(WM_KILLFOCUS, self_->OnKillFocus(PLAT_WND_(PLAT_WP_)); return TRUE;)
// wParam is split: the low word is the activation state, the high word is nonzero when the window
// is minimised. lParam is the other window involved.
#define ON_WM_ACTIVATE()                                                                              \
  PLAT_AFX_WM(WM_ACTIVATE,                                                                            \
              self_->OnActivate(LOWORD(PLAT_WP_), PLAT_WND_(PLAT_LP_), static_cast<BOOL>(HIWORD(PLAT_WP_))); \
              return TRUE;)
#define ON_WM_CAPTURECHANGED() PLAT_AFX_WM(WM_CAPTURECHANGED, self_->OnCaptureChanged(PLAT_WND_(PLAT_LP_)); return TRUE;)
#define ON_WM_GETDLGCODE() PLAT_AFX_WM(WM_GETDLGCODE, m_.result = static_cast<LRESULT>(self_->OnGetDlgCode()); return TRUE;)
// Two results are at work: the entry's TRUE ends the map search, while the handler's own value
// goes into m_.result and tells the system whether the cursor has been set.
#define ON_WM_SETCURSOR()                                                                                  \
  PLAT_AFX_WM(WM_SETCURSOR,                                                                                \
              m_.result = self_->OnSetCursor(PLAT_WND_(PLAT_WP_), LOWORD(PLAT_LP_), HIWORD(PLAT_LP_));     \
              return TRUE;)
// The point is in screen coordinates, unlike that of the client mouse messages.
#define ON_WM_NCHITTEST() PLAT_AFX_WM(WM_NCHITTEST, m_.result = self_->OnNcHitTest(CPoint(PLAT_LP_)); return TRUE;)
// The structure and its data are valid during the call; a handler that needs them later must copy
// them.
#define ON_WM_COPYDATA()                                                                                             \
  PLAT_AFX_WM(WM_COPYDATA,                                                                                           \
              m_.result = self_->OnCopyData(PLAT_WND_(PLAT_WP_), reinterpret_cast<COPYDATASTRUCT*>(PLAT_LP_)); \
              return TRUE;)
#define ON_WM_QUERYNEWPALETTE() PLAT_AFX_WM(WM_QUERYNEWPALETTE, m_.result = self_->OnQueryNewPalette(); return TRUE;)
// The window passed is the one that caused the change. A handler should compare it with itself
// before realizing its palette, or it would set off the same message again.
#define ON_WM_PALETTECHANGED() PLAT_AFX_WM(WM_PALETTECHANGED, self_->OnPaletteChanged(PLAT_WND_(PLAT_WP_)); return TRUE;)
// The command is passed unmasked, and the system uses its low four bits. Compare after masking
// with 0xFFF0: 0xF012 becomes 0xF010, which is SC_MOVE.
#define ON_WM_SYSCOMMAND() PLAT_AFX_WM(WM_SYSCOMMAND, self_->OnSysCommand(static_cast<UINT>(PLAT_WP_), PLAT_LP_); return TRUE;)
// The point is in screen coordinates, and is (-1, -1) when the menu was asked for by keyboard, so
// the handler must then choose a place itself.
#define ON_WM_CONTEXTMENU() PLAT_AFX_WM(WM_CONTEXTMENU, self_->OnContextMenu(PLAT_WND_(PLAT_WP_), CPoint(PLAT_LP_)); return TRUE;)
// lParam is zero for the window's own scroll bars and a control's handle otherwise. The cast to
// CScrollBar merely relabels the CWnd pointer, with no check of the object's class. The position
// has 16 bits, so larger ranges have to be read with GetScrollInfo.
#define PLAT_AFX_SCROLL_(msg, fn)                                                                                   \
  PLAT_AFX_WM(msg,                                                                                                  \
              self_->fn(LOWORD(PLAT_WP_), HIWORD(PLAT_WP_), reinterpret_cast<CScrollBar*>(PLAT_WND_(PLAT_LP_))); \
              return TRUE;)
// The handler gets the sender's own structure, so changes made to it alter the move or resize
// about to happen.
#define ON_WM_WINDOWPOSCHANGING() \
  PLAT_AFX_WM(WM_WINDOWPOSCHANGING, self_->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(PLAT_LP_)); return TRUE;)
// Default handling of this message is what sends WM_SIZE and WM_MOVE. A handler that does not pass
// it on stops OnSize and OnMove from being called.
#define ON_WM_WINDOWPOSCHANGED() \
  PLAT_AFX_WM(WM_WINDOWPOSCHANGED, self_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(PLAT_LP_)); return TRUE;)
// Limits are written into the structure in place. The message can arrive before WM_CREATE, so the
// handler must not rely on what OnCreate sets up.
#define ON_WM_GETMINMAXINFO() \
  PLAT_AFX_WM(WM_GETMINMAXINFO, self_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(PLAT_LP_)); return TRUE;)
// wParam is GWL_STYLE or GWL_EXSTYLE, which are negative (-16 and -20); the cast to int brings the
// sign back.
#define ON_WM_STYLECHANGED()                                                                                 \
  PLAT_AFX_WM(WM_STYLECHANGED,                                                                               \
              self_->OnStyleChanged(static_cast<int>(PLAT_WP_), reinterpret_cast<LPSTYLESTRUCT>(PLAT_LP_)); \
              return TRUE;)
#define ON_WM_ACTIVATEAPP() \
  PLAT_AFX_WM(WM_ACTIVATEAPP, self_->OnActivateApp(static_cast<BOOL>(PLAT_WP_), static_cast<DWORD>(PLAT_LP_)); return TRUE;)
#define ON_WM_MOUSEACTIVATE()                                                                                  \
  PLAT_AFX_WM(WM_MOUSEACTIVATE,                                                                                \
              m_.result = self_->OnMouseActivate(PLAT_WND_(PLAT_WP_), LOWORD(PLAT_LP_), HIWORD(PLAT_LP_)); \
              return TRUE;)
#define ON_WM_HSCROLL() PLAT_AFX_SCROLL_(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() PLAT_AFX_SCROLL_(WM_VSCROLL, OnVScroll)

// wParam holds the MK_* flags for buttons and keys held down, and the point is in client
// coordinates.
#define PLAT_AFX_MOUSE_(msg, fn) \
  PLAT_AFX_WM(msg, self_->fn(static_cast<UINT>(PLAT_WP_), CPoint(PLAT_LP_)); return TRUE;)
#define ON_WM_MOUSEMOVE() PLAT_AFX_MOUSE_(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() PLAT_AFX_MOUSE_(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() PLAT_AFX_MOUSE_(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() PLAT_AFX_MOUSE_(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() PLAT_AFX_MOUSE_(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() PLAT_AFX_MOUSE_(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() PLAT_AFX_MOUSE_(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() PLAT_AFX_MOUSE_(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() PLAT_AFX_MOUSE_(WM_MBUTTONUP, OnMButtonUp)
// Hover and leave messages come after a TrackMouseEvent request and use it up, so the handler must
// ask again to get another.
#define ON_WM_MOUSEHOVER() PLAT_AFX_MOUSE_(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() PLAT_AFX_WM(WM_MOUSELEAVE, self_->OnMouseLeave(); return TRUE;)
// The wheel movement is signed, but HIWORD gives an unsigned word, hence the cast to short: 0xFF88
// would read as 65416 and becomes -120, one notch towards the user. The point is in screen
// coordinates.
#define ON_WM_MOUSEWHEEL()                                                                              \
  PLAT_AFX_WM(WM_MOUSEWHEEL,                                                                            \
              m_.result = self_->OnMouseWheel(LOWORD(PLAT_WP_), static_cast<short>(HIWORD(PLAT_WP_)), \
                                              CPoint(PLAT_LP_));                                        \
              return TRUE;)
// In the non-client messages wParam is a hit-test code such as HTCAPTION instead of key flags, and
// the point is in screen coordinates.
#define ON_WM_NCLBUTTONDOWN() \
  PLAT_AFX_WM(WM_NCLBUTTONDOWN, self_->OnNcLButtonDown(static_cast<UINT>(PLAT_WP_), CPoint(PLAT_LP_)); return TRUE;)
#define ON_WM_NCLBUTTONUP() \
  PLAT_AFX_WM(WM_NCLBUTTONUP, self_->OnNcLButtonUp(static_cast<UINT>(PLAT_WP_), CPoint(PLAT_LP_)); return TRUE;)
#define ON_WM_NCMOUSEMOVE() \
  PLAT_AFX_WM(WM_NCMOUSEMOVE, self_->OnNcMouseMove(static_cast<UINT>(PLAT_WP_), CPoint(PLAT_LP_)); return TRUE;)
#define ON_WM_MBUTTONDBLCLK() PLAT_AFX_MOUSE_(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_NCLBUTTONDBLCLK() \
  PLAT_AFX_WM(WM_NCLBUTTONDBLCLK, self_->OnNcLButtonDblClk(static_cast<UINT>(PLAT_WP_), CPoint(PLAT_LP_)); return TRUE;)

// lParam is split into repeat count and flags. For 0xC01E0001 the handler gets count 1 and flags
// 0xC01E: scan code 0x1E, with the top bits saying the key was down before and is now being
// released.
#define PLAT_AFX_KEY_(msg, fn)                                                                               \
  PLAT_AFX_WM(msg,                                                                                           \
              self_->fn(static_cast<UINT>(PLAT_WP_), LOWORD(PLAT_LP_), HIWORD(PLAT_LP_)); return TRUE;)
#define ON_WM_KEYDOWN() PLAT_AFX_KEY_(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() PLAT_AFX_KEY_(WM_KEYUP, OnKeyUp)
// The first argument is a character code here, not a virtual key as in OnKeyDown.
#define ON_WM_CHAR() PLAT_AFX_KEY_(WM_CHAR, OnChar)
// Alt combinations such as Alt+F4 depend on default handling, so a handler that keeps the message
// to itself disables them.
#define ON_WM_SYSKEYDOWN() PLAT_AFX_KEY_(WM_SYSKEYDOWN, OnSysKeyDown)

// ---- messages by number ------------------------------------------------------

// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn) PLAT_AFX_WM(msg, m_.result = self_->fn(PLAT_WP_, PLAT_LP_); return TRUE;)
// `var` is a UINT variable holding a number from RegisterWindowMessage.
#define ON_REGISTERED_MESSAGE(var, fn) \
  PLAT_AFX_ENTRY(0, 0, 0, 0, &(var), m_.result = self_->fn(PLAT_WP_, PLAT_LP_); return TRUE;)

// ---- commands and control notifications (WM_COMMAND) --------------------------

#define ON_COMMAND(nID_, fn) PLAT_AFX_ENTRY(WM_COMMAND, 0, nID_, nID_, nullptr, self_->fn(); return TRUE;)
// void fn(UINT id)
#define ON_COMMAND_RANGE(nID_, nLastID_, fn) \
  PLAT_AFX_ENTRY(WM_COMMAND, 0, nID_, nLastID_, nullptr, self_->fn(m_.id); return TRUE;)
// BOOL fn(UINT id): FALSE passes the command on
#define ON_COMMAND_EX(nID_, fn) PLAT_AFX_ENTRY(WM_COMMAND, 0, nID_, nID_, nullptr, return self_->fn(m_.id);)
// The id fills both ends of the range, so a range includes its last id. The handler gets no
// arguments; use the range form when it must know which control spoke.
#define ON_CONTROL(nCode_, nID_, fn) PLAT_AFX_ENTRY(WM_COMMAND, nCode_, nID_, nID_, nullptr, self_->fn(); return TRUE;)
#define ON_CONTROL_RANGE(nCode_, nID_, nLastID_, fn) \
  PLAT_AFX_ENTRY(WM_COMMAND, nCode_, nID_, nLastID_, nullptr, self_->fn(m_.id); return TRUE;)

// BN_CLICKED is 0, so this expands to the same entry as ON_COMMAND with the same id. Given both in
// one map, the earlier one takes the click.
#define ON_BN_CLICKED(nID_, fn) ON_CONTROL(BN_CLICKED, nID_, fn)
// Buttons send this and the focus notifications when they have the BS_NOTIFY style.
#define ON_BN_DOUBLECLICKED(nID_, fn) ON_CONTROL(BN_DOUBLECLICKED, nID_, fn)
#define ON_BN_SETFOCUS(nID_, fn) ON_CONTROL(BN_SETFOCUS, nID_, fn)
#define ON_BN_KILLFOCUS(nID_, fn) ON_CONTROL(BN_KILLFOCUS, nID_, fn)
#define ON_EN_CHANGE(nID_, fn) ON_CONTROL(EN_CHANGE, nID_, fn)
// Sent before the edit control shows the altered text, while EN_CHANGE follows after it has been
// redrawn.
#define ON_EN_UPDATE(nID_, fn) ON_CONTROL(EN_UPDATE, nID_, fn)
#define ON_EN_SETFOCUS(nID_, fn) ON_CONTROL(EN_SETFOCUS, nID_, fn)
#define ON_EN_KILLFOCUS(nID_, fn) ON_CONTROL(EN_KILLFOCUS, nID_, fn)
#define ON_EN_MAXTEXT(nID_, fn) ON_CONTROL(EN_MAXTEXT, nID_, fn)
// Also sent while the user moves through an open list. CBN_SELENDOK marks a choice that was
// accepted.
#define ON_CBN_SELCHANGE(nID_, fn) ON_CONTROL(CBN_SELCHANGE, nID_, fn)
#define ON_CBN_DROPDOWN(nID_, fn) ON_CONTROL(CBN_DROPDOWN, nID_, fn)
#define ON_CBN_CLOSEUP(nID_, fn) ON_CONTROL(CBN_CLOSEUP, nID_, fn)
#define ON_CBN_EDITCHANGE(nID_, fn) ON_CONTROL(CBN_EDITCHANGE, nID_, fn)
#define ON_CBN_SELENDOK(nID_, fn) ON_CONTROL(CBN_SELENDOK, nID_, fn)
#define ON_LBN_SELCHANGE(nID_, fn) ON_CONTROL(LBN_SELCHANGE, nID_, fn)
// List boxes send their notifications when they have the LBS_NOTIFY style.
#define ON_LBN_DBLCLK(nID_, fn) ON_CONTROL(LBN_DBLCLK, nID_, fn)
// Static controls need the SS_NOTIFY style to report clicks.
#define ON_STN_CLICKED(nID_, fn) ON_CONTROL(STN_CLICKED, nID_, fn)
#define ON_STN_DBLCLK(nID_, fn) ON_CONTROL(STN_DBLCLK, nID_, fn)

// ---- notifications (WM_NOTIFY) ------------------------------------------------

// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(nCode_, nID_, fn)                                                                \
  PLAT_AFX_ENTRY(WM_NOTIFY, nCode_, nID_, nID_, nullptr,                                             \
                 self_->fn(reinterpret_cast<NMHDR*>(PLAT_LP_), &m_.result); return TRUE;)
// void fn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(nCode_, nID_, nLastID_, fn)                                                  \
  PLAT_AFX_ENTRY(WM_NOTIFY, nCode_, nID_, nLastID_, nullptr,                                         \
                 self_->fn(m_.id, reinterpret_cast<NMHDR*>(PLAT_LP_), &m_.result); return TRUE;)
// BOOL fn(UINT id, NMHDR*, LRESULT*): FALSE passes the notification on
#define ON_NOTIFY_EX(nCode_, nID_, fn) \
  PLAT_AFX_ENTRY(WM_NOTIFY, nCode_, nID_, nID_, nullptr, return self_->fn(m_.id, reinterpret_cast<NMHDR*>(PLAT_LP_), &m_.result);)
// The handler's BOOL decides whether the search stops; the reply to the sender is written
// separately through the pointer to m_.result. Notification codes such as NM_CLICK are negative
// and are compared as UINT, so -2 is stored as 0xFFFFFFFE.
#define ON_NOTIFY_EX_RANGE(nCode_, nID_, nLastID_, fn)   \
  PLAT_AFX_ENTRY(WM_NOTIFY, nCode_, nID_, nLastID_, nullptr, \
                 return self_->fn(m_.id, reinterpret_cast<NMHDR*>(PLAT_LP_), &m_.result);)

// ---- notifications reflected to the control that sent them ---------------------
//
// The parent offers a control's notification to the control first. A plain
// reflected handler keeps it (the parent's map never sees it); an "_EX"
// handler returning FALSE lets the parent handle it as well.

// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT(nCode_, fn)                                                                       \
  PLAT_AFX_ENTRY(::plat::kAfxReflect + WM_NOTIFY, nCode_, 0, 0xFFFF, nullptr,                               \
                 self_->fn(reinterpret_cast<NMHDR*>(PLAT_LP_), &m_.result); return TRUE;)
// BOOL fn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT_EX(nCode_, fn)                                           \
  PLAT_AFX_ENTRY(::plat::kAfxReflect + WM_NOTIFY, nCode_, 0, 0xFFFF, nullptr, \
                 return self_->fn(reinterpret_cast<NMHDR*>(PLAT_LP_), &m_.result);)
// void fn()
#define ON_CONTROL_REFLECT(nCode_, fn) \
  PLAT_AFX_ENTRY(::plat::kAfxReflect + WM_COMMAND, nCode_, 0, 0xFFFF, nullptr, self_->fn(); return TRUE;)
// BOOL fn()
#define ON_CONTROL_REFLECT_EX(nCode_, fn) \
  PLAT_AFX_ENTRY(::plat::kAfxReflect + WM_COMMAND, nCode_, 0, 0xFFFF, nullptr, return self_->fn();)
// HBRUSH CtlColor(CDC*, UINT nCtlColor); a null brush lets the parent answer.
#define ON_WM_CTLCOLOR_REFLECT()                                                                      \
  PLAT_AFX_WM(::plat::kAfxReflect + ::plat::kAfxCtlColor,                                             \
              HBRUSH b_ = self_->CtlColor(PLAT_DC_(PLAT_WP_), static_cast<UINT>(m_.id));            \
              m_.result = reinterpret_cast<LRESULT>(b_); return b_ != nullptr;)
// void HScroll(UINT nSBCode, UINT nPos) / VScroll
#define ON_WM_HSCROLL_REFLECT() \
  PLAT_AFX_WM(::plat::kAfxReflect + WM_HSCROLL, self_->HScroll(LOWORD(PLAT_WP_), HIWORD(PLAT_WP_)); return TRUE;)
// The object is the scroll bar itself, so no CScrollBar is passed. The entry returns TRUE, so the
// parent's OnVScroll is not called for this bar.
#define ON_WM_VSCROLL_REFLECT() \
  PLAT_AFX_WM(::plat::kAfxReflect + WM_VSCROLL, self_->VScroll(LOWORD(PLAT_WP_), HIWORD(PLAT_WP_)); return TRUE;)
// Any other reflected message by number: LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE_REFLECT(msg, fn) \
  PLAT_AFX_WM(::plat::kAfxReflect + (msg), m_.result = self_->fn(PLAT_WP_, PLAT_LP_); return TRUE;)
