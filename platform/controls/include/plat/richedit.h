// The rich edit control: classes "RichEdit20A", "RichEdit20W" and
// "RichEdit50W" (one implementation; the names differ only in what the
// caller expects of text it hands over, which is UTF-8 for window texts and
// EM_ messages here, and UTF-16 in SF_UNICODE streams).
//
// The text is a sequence of characters (positions count UTF-16 units, as the
// callers' arithmetic on positions expects); each character has a character
// format (bold, italic, underline, strike-out, size, colour, face, link) and
// each paragraph its indents. Line breaks are one character ('\r') inside;
// streams and window texts give "\r\n".
//
// The text limit (EM_EXLIMITTEXT, 32,767 characters by default) holds for
// typing, pasting and EM_REPLACESEL; streaming in and setting the whole text
// are not cut by it.
//
// Notifications: WM_COMMAND EN_CHANGE / EN_UPDATE / EN_MAXTEXT, and WM_NOTIFY
// EN_LINK, EN_REQUESTRESIZE, EN_SELCHANGE, EN_MSGFILTER when the event mask
// (EM_SETEVENTMASK) asks for them. Embedded pictures are one character each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/controls.h"
#include "plat/text.h"

#define RICHEDIT_CLASSA "RichEdit20A"
#define RICHEDIT_CLASSW "RichEdit20W"
#define RICHEDIT_CLASS RICHEDIT_CLASSA
#define MSFTEDIT_CLASS "RichEdit50W"

// IME composition messages (the control passes them on to the default
// handling; subclasses watch them to know when a composition runs).
#ifndef WM_IME_STARTCOMPOSITION
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
#define WM_IME_KEYLAST 0x010F
#define WM_IME_SETCONTEXT 0x0281
#define WM_IME_NOTIFY 0x0282
#endif
#ifndef GCS_COMPSTR
#define GCS_COMPSTR 0x0008
#define GCS_RESULTSTR 0x0800
#endif

#define ES_SAVESEL 0x00008000
#define ES_SUNKEN 0x00004000
#define ES_DISABLENOSCROLL 0x00002000
#define ES_NOOLEDRAGDROP 0x00000008
#define ES_SELECTIONBAR 0x01000000

#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FINDTEXT (WM_USER + 56)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETOLEINTERFACE (WM_USER + 60)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_REQUESTRESIZE (WM_USER + 65)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOLECALLBACK (WM_USER + 70)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_SETTARGETDEVICE (WM_USER + 72)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_SETUNDOLIMIT (WM_USER + 82)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_AUTOURLDETECT (WM_USER + 91)
#define EM_GETAUTOURLDETECT (WM_USER + 92)
#define EM_GETTEXTEX (WM_USER + 94)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)
#define EM_SHOWSCROLLBAR (WM_USER + 96)
#define EM_SETTEXTEX (WM_USER + 97)

#define EN_MSGFILTER 0x0700
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define EN_DROPFILES 0x0703
#define EN_PROTECTED 0x0704
#define EN_LINK 0x070B

#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_SCROLL 0x00000004
#define ENM_KEYEVENTS 0x00010000
#define ENM_MOUSEEVENTS 0x00020000
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000
#define ENM_DROPFILES 0x00100000
#define ENM_PROTECTED 0x00200000
#define ENM_LINK 0x04000000

#define ECO_AUTOWORDSELECTION 0x00000001
#define ECO_AUTOVSCROLL 0x00000040
#define ECO_AUTOHSCROLL 0x00000080
#define ECO_NOHIDESEL 0x00000100
#define ECO_READONLY 0x00000800
#define ECO_WANTRETURN 0x00001000
#define ECO_SAVESEL 0x00008000
#define ECOOP_SET 0x0001
#define ECOOP_OR 0x0002
#define ECOOP_AND 0x0003
#define ECOOP_XOR 0x0004

#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_LINK 0x00000020
#define CFM_WEIGHT 0x00400000
#define CFM_BACKCOLOR 0x04000000
#define CFM_CHARSET 0x08000000
#define CFM_OFFSET 0x10000000
#define CFM_FACE 0x20000000
#define CFM_COLOR 0x40000000
#define CFM_SIZE 0x80000000
#define CFM_EFFECTS (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFE_PROTECTED | CFM_LINK)

#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_STRIKEOUT 0x00000008
#define CFE_PROTECTED 0x00000010
#define CFE_LINK 0x00000020
#define CFE_AUTOBACKCOLOR 0x04000000
#define CFE_AUTOCOLOR 0x40000000

#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_WORD 0x0002
#define SCF_ALL 0x0004

#define PFM_STARTINDENT 0x00000001
#define PFM_RIGHTINDENT 0x00000002
#define PFM_OFFSET 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFM_OFFSETINDENT 0x80000000

#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3

#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SF_UNICODE 0x0010
#define SFF_SELECTION 0x8000

#define GTL_DEFAULT 0
#define GTL_USECRLF 1
#define GTL_PRECISE 2
#define GTL_CLOSE 4
#define GTL_NUMCHARS 8
#define GTL_NUMBYTES 16

#define GT_DEFAULT 0
#define GT_USECRLF 1
#define GT_SELECTION 2

#define ST_DEFAULT 0
#define ST_KEEPUNDO 1
#define ST_SELECTION 2

#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_OBJECT 0x0002
#define SEL_MULTICHAR 0x0004

#ifndef CP_UNICODE
#define CP_UNICODE 1200u
#endif

struct CHARFORMATA {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;  // twips
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  char szFaceName[LF_FACESIZE];
};
using CHARFORMAT = CHARFORMATA;

struct CHARFORMAT2A : CHARFORMATA {
  WORD wWeight;
  SHORT sSpacing;
  COLORREF crBackColor;
  DWORD lcid;
  DWORD dwReserved;
  SHORT sStyle;
  WORD wKerning;
  BYTE bUnderlineType;
  BYTE bAnimation;
  BYTE bRevAuthor;
  BYTE bReserved1;
};
using CHARFORMAT2 = CHARFORMAT2A;

struct PARAFORMAT {
  UINT cbSize;
  DWORD dwMask;
  WORD wNumbering;
  WORD wEffects;
  LONG dxStartIndent;  // twips
  LONG dxRightIndent;
  LONG dxOffset;
  WORD wAlignment;
  SHORT cTabCount;
  LONG rgxTabs[32];
};
using PARAFORMAT2 = PARAFORMAT;

struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;  // -1: to the end
};

struct TEXTRANGEA {
  CHARRANGE chrg;
  LPSTR lpstrText;  // room for the UTF-8 text and its NUL
};
using TEXTRANGE = TEXTRANGEA;

struct FINDTEXTA {
  CHARRANGE chrg;
  LPCSTR lpstrText;
};
using FINDTEXT = FINDTEXTA;

struct GETTEXTLENGTHEX {
  DWORD flags;
  UINT codepage;  // CP_UNICODE (1200) counts UTF-16 units, anything else UTF-8 bytes
};

struct GETTEXTEX {
  DWORD cb;
  DWORD flags;
  UINT codepage;
  LPCSTR lpDefaultChar;
  BOOL* lpUsedDefChar;
};

struct SETTEXTEX {
  DWORD flags;
  UINT codepage;
};

// Called until it gives no more bytes (stream in) or until every byte is
// taken (stream out); a non-zero return stops the stream with that error.
using EDITSTREAMCALLBACK = DWORD(CALLBACK*)(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done);
struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

struct ENLINK {
  NMHDR nmhdr;
  UINT msg;  // the mouse or cursor message over the link
  WPARAM wParam;
  LPARAM lParam;
  CHARRANGE chrg;
};

struct REQRESIZE {
  NMHDR nmhdr;
  RECT rc;  // the control's rectangle at the height the whole text needs
};

struct SELCHANGE {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp;
};

struct MSGFILTER {
  NMHDR nmhdr;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

namespace plat {

// Inserts a picture object (one character, drawn as `bitmap` at its own size)
// in place of the selection. The control keeps its own copy of the bitmap;
// `userValue` stays with the object. False when `edit` is not a rich edit or
// the bitmap is not valid.
bool RichEditInsertPicture(HWND edit, HBITMAP bitmap, DWORD userValue);

// The pictures in the text, in order: position and user value.
struct RichEditPicture {
  LONG position = 0;
  DWORD userValue = 0;
  SIZE size{};
};
std::vector<RichEditPicture> RichEditPictures(HWND edit);

}  // namespace plat
