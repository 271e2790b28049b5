// Standard dialogs of our own, built from the controls of this library:
// open and save file, choose font, choose colour, browse for folder, print.
//
// Each runs as a modal dialog (DialogBoxIndirectParam), so a test answers it
// through plat::test::ModalScript by caption: the file dialogs are captioned
// with lpstrTitle or "Open" / "Save As", the others "Font", "Color",
// "Browse For Folder" (or lpszTitle) and "Print". Their controls carry the
// ids below, so a script can fill them and press IDOK or IDCANCEL.
//
// File names are returned with the platform's '/' separators. Names typed
// with backslashes resolve as plat/files.h resolves them.
#pragma once

#include <string>

#include "plat/controls.h"

// Control ids of the dialogs.
#define PLAT_IDC_FILE_FOLDER 1152   // edit: the folder shown
#define PLAT_IDC_FILE_LIST 1120     // list box: folders ("[name]") then files
#define PLAT_IDC_FILE_TYPES 1136    // combo box: the filter descriptions
#define PLAT_IDC_FILE_NAME 1148     // edit: the file name(s); several as "a" "b"
#define PLAT_IDC_FONT_FACE 1136     // combo box of faces
#define PLAT_IDC_FONT_SIZE 1138     // combo box of point sizes (editable)
#define PLAT_IDC_FONT_BOLD 1040
#define PLAT_IDC_FONT_ITALIC 1041
#define PLAT_IDC_FONT_UNDERLINE 1042
#define PLAT_IDC_FONT_STRIKEOUT 1043
#define PLAT_IDC_COLOR_RED 706
#define PLAT_IDC_COLOR_GREEN 707
#define PLAT_IDC_COLOR_BLUE 708
#define PLAT_IDC_COLOR_BASIC 720    // 720 .. 735: the basic colour swatches
#define PLAT_IDC_FOLDER_PATH 14148  // edit: the folder chosen
#define PLAT_IDC_FOLDER_LIST 14149  // list box of sub-folders
#define PLAT_IDC_PRINT_FILE 1152    // edit: the file the pages are written to
#define PLAT_IDC_PRINT_COPIES 1154

// ----- open and save
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000

#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003
#define FNERR_INVALIDFILENAME 0x3002

using LPOFNHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs "description\0pattern;pattern\0", ended by "\0"
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;     // in: initial name; out: the choice
  DWORD nMaxFile;      // bytes of lpstrFile
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using OPENFILENAME = OPENFILENAMEA;
using LPOPENFILENAMEA = OPENFILENAMEA*;
using LPOPENFILENAME = OPENFILENAMEA*;

// True when the user chose; with OFN_ALLOWMULTISELECT and several files the
// buffer holds "folder\0name\0name\0\0" (nFileOffset = the first name). A
// buffer too small for the choice fails with FNERR_BUFFERTOOSMALL and holds
// the size needed in its first two bytes.
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
inline BOOL GetOpenFileName(LPOPENFILENAME ofn) { return GetOpenFileNameA(ofn); }
inline BOOL GetSaveFileName(LPOPENFILENAME ofn) { return GetSaveFileNameA(ofn); }
// The error of the calling thread's last standard dialog (0 after success or cancel).
DWORD CommDlgExtendedError();

// ----- font
#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_USESTYLE 0x00000080
#define CF_EFFECTS 0x00000100
#define CF_APPLY 0x00000200
#define CF_LIMITSIZE 0x00002000
#define CF_NOSCRIPTSEL 0x00800000
#define CF_FORCEFONTEXIST 0x00010000
#define CF_TTONLY 0x00040000
#define SCREEN_FONTTYPE 0x2000

struct CHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTA* lpLogFont;
  INT iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  WORD nFontType;
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;
  INT nSizeMax;
};
using CHOOSEFONT = CHOOSEFONTA;
using LPCHOOSEFONTA = CHOOSEFONTA*;
using LPCHOOSEFONT = CHOOSEFONTA*;
BOOL ChooseFontA(LPCHOOSEFONTA cf);
inline BOOL ChooseFont(LPCHOOSEFONT cf) { return ChooseFontA(cf); }

// ----- colour
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 entries
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
};
using CHOOSECOLOR = CHOOSECOLORA;
using LPCHOOSECOLORA = CHOOSECOLORA*;
using LPCHOOSECOLOR = CHOOSECOLORA*;
BOOL ChooseColorA(LPCHOOSECOLORA cc);
inline BOOL ChooseColor(LPCHOOSECOLOR cc) { return ChooseColorA(cc); }
// The 16 basic colours the colour dialog offers.
namespace plat {
COLORREF BasicColour(int index);
}

// ----- browse for folder
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSELECTIONA (WM_USER + 102)
#define BFFM_SETSELECTION BFFM_SETSELECTIONA

// A chosen folder: an opaque item list holding its path. Free it with ILFree.
struct PlatItemIdList;
using LPITEMIDLIST = PlatItemIdList*;
using PIDLIST_ABSOLUTE = PlatItemIdList*;
using LPCITEMIDLIST = const PlatItemIdList*;
using PCIDLIST_ABSOLUTE = const PlatItemIdList*;
using BFFCALLBACK = int(CALLBACK*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOA {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH bytes: the chosen folder's own name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;  // BFFM_INITIALIZED with the dialog; it may send BFFM_SETSELECTION (lParam a path)
  LPARAM lParam;
  int iImage;
};
using BROWSEINFO = BROWSEINFOA;
using LPBROWSEINFOA = BROWSEINFOA*;
using LPBROWSEINFO = BROWSEINFOA*;
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info);
inline PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFO info) { return SHBrowseForFolderA(info); }
// Copies the path (MAX_PATH bytes at most).
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path);
inline BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE list, LPSTR path) { return SHGetPathFromIDListA(list, path); }
void ILFree(PIDLIST_ABSOLUTE list);
namespace plat {
// The item list of a folder path (for code that builds one itself).
PIDLIST_ABSOLUTE ItemIdListFromPath(const std::string& path);
}

// ----- print
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  void* lpfnPrintHook;
  void* lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
using PRINTDLG = PRINTDLGA;
using LPPRINTDLGA = PRINTDLGA*;
using LPPRINTDLG = PRINTDLGA*;
// The one printer writes its pages to a file (PNG per page). With
// PD_RETURNDC the answer holds a printer DC; plat::PrintOutputOf gives the
// file chosen in the dialog, which StartDoc takes as its lpszOutput.
BOOL PrintDlgA(LPPRINTDLGA pd);
inline BOOL PrintDlg(LPPRINTDLG pd) { return PrintDlgA(pd); }
namespace plat {
std::string PrintOutputOf(HDC printer);
}
