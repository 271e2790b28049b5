// The dialog manager: dialogs built from the templates of plat/resource.h,
// modal and modeless, keyboard navigation, and the dialog item helpers.
//
// Behaviour kept from the usual dialog rules:
//  - A dialog window is of class "#32770" unless its template names another
//    registered class. Its procedure calls the dialog procedure first; a FALSE
//    answer lets the default dialog handling run. The result of a message a
//    dialog procedure handled goes in DWLP_MSGRESULT.
//  - WM_INITDIALOG comes after every control exists, with wParam = the control
//    that gets the focus and lParam = the creation parameter. A TRUE answer
//    puts the focus on that control.
//  - Controls whose class is not registered yet are created as plain windows
//    of that class name, so that they can be found, moved, shown and read.
//  - The default push button is the one named by DM_SETDEFID, else the first
//    control with BS_DEFPUSHBUTTON, else IDOK.
//  - IsDialogMessage: Enter sends the default button's command (unless the
//    focus window asks for it through WM_GETDLGCODE), Escape sends IDCANCEL,
//    Tab and Shift+Tab move the focus among WS_TABSTOP controls.
//  - DialogBoxParam disables the owner, runs the modal loop of plat/win.h and
//    returns the value given to EndDialog; the window is destroyed before it
//    returns. A modal loop serves messages sent from other threads.
//
// Geometry: templates are in dialog units (see plat/resource.h); MapDialogRect
// converts with the base units of the dialog's font.
#pragma once

#include <string>

#include "plat/resource.h"
#include "plat/types.h"
#include "plat/win.h"

// ---------------------------------------------------------------------------
// The header of every WM_NOTIFY record.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) MAKEINTRESOURCE(i)
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

#define WC_DIALOG "#32770"

// Dialog styles
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Window extra bytes of a dialog
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 24

// Dialog messages
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Button states, styles, messages and notifications the dialog manager uses
// (the button control itself comes with the controls).
#ifndef BST_UNCHECKED
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#endif
#ifndef BS_PUSHBUTTON
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_TYPEMASK 0x0000000FL
#endif
#ifndef BM_GETCHECK
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_SETSTYLE 0x00F4
#endif
#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif

// ---------------------------------------------------------------------------
// Creating and ending dialogs. `templateName` is MAKEINTRESOURCE(id); named
// templates are not supported (the call fails). A null instance looks in
// every module (see plat/resource.h).
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam);
HWND CreateDialogIndirectParam(HINSTANCE instance, const plat::DialogResource* dialog, HWND parent, DLGPROC proc,
                               LPARAM initParam);
inline HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return CreateDialogParam(instance, templateName, parent, proc, 0);
}
// -1 when the dialog cannot be created.
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const plat::DialogResource* dialog, HWND parent, DLGPROC proc,
                               LPARAM initParam);
inline INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return DialogBoxParam(instance, templateName, parent, proc, 0);
}
// Ends a modal dialog (its loop returns `result` and the window is destroyed)
// or hides a modeless one (which the caller destroys).
BOOL EndDialog(HWND dialog, INT_PTR result);
// The procedure of the dialog class: the dialog procedure first, then the
// default dialog handling.
LRESULT CALLBACK DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Dialog items
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
// `*translated` (if given) tells whether the whole text was a number in range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// ---------------------------------------------------------------------------
// Keyboard handling of a dialog: true when `msg` was handled (then it must not
// be dispatched again).
BOOL IsDialogMessage(HWND dialog, LPMSG msg);

// Dialog units of `dialog` (its font's base units) to pixels, in place.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// Base units of the default dialog font: width in the low word, height in the high.
LONG GetDialogBaseUnits();

namespace plat {

// Called with a dialog window as soon as it exists, before its procedure sees
// any message: the class framework uses it to attach its window object and to
// subclass the dialog. Applies to the next dialog created on this thread only.
using DialogCreateHook = void (*)(HWND dialog, void* context);
void SetNextDialogCreateHook(DialogCreateHook hook, void* context);

// How the dialog manager gives a dialog the menu its template names: the
// menu code (a layer above) registers these when it is loaded. The manager
// loads and attaches the menu before WM_INITDIALOG and destroys it with the
// dialog unless the dialog's menu was changed meanwhile. Without them the
// template's menu is not loaded.
struct DialogMenuFunctions {
  HMENU (*load)(HINSTANCE instance, UINT menuId) = nullptr;
  BOOL (*attach)(HWND dialog, HMENU menu) = nullptr;
  HMENU (*attached)(HWND dialog) = nullptr;
  BOOL (*destroy)(HMENU menu) = nullptr;
};
void SetDialogMenuFunctions(const DialogMenuFunctions& functions);

// DialogBoxIndirectParam with the modal loop's hooks given by the caller
// (nullptr: the dialog's own keyboard handling through IsDialogMessage).
INT_PTR RunDialogBox(HINSTANCE instance, const DialogResource* dialog, HWND parent, DLGPROC proc, LPARAM initParam,
                     const ModalLoopHooks* hooks);

}  // namespace plat
