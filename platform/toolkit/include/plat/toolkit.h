// The UI toolkit over the class framework: a dialog base with a background
// colour, desktop pop-up windows that stack from the bottom-right corner and
// report their closing, a property sheet with a navigation pane, URL link,
// colour and check-box buttons, a folder browser, and the look settings
// (visual manager, tool-tip parameters) that this platform accepts and ignores.
#pragma once

#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/afxctrl.h"
#include "plat/afxgdi.h"
#include "plat/afxmenu.h"

// ---------------------------------------------------------------------------
// Look settings: accepted, nothing changes.
class CTkVisualManager : public CObject {
  DECLARE_DYNCREATE(CTkVisualManager)
 public:
  static void SetDefaultManager(CRuntimeClass* manager);
  static CTkVisualManager* GetInstance();
};

struct CTkToolTipParams {
  BOOL m_bBoldLabel = FALSE;
  BOOL m_bDrawDescription = TRUE;
  BOOL m_bDrawIcon = TRUE;
  BOOL m_bRoundedCorners = FALSE;
  BOOL m_bDrawSeparator = FALSE;
  BOOL m_bBalloonTooltip = FALSE;
  BOOL m_bVisualManagerTheme = FALSE;
  int m_nMaxDescrWidth = 0;
  int m_nGradientAngle = -1;
  COLORREF m_clrFill = CLR_DEFAULT;
  COLORREF m_clrFillGradient = CLR_DEFAULT;
  COLORREF m_clrText = CLR_DEFAULT;
  COLORREF m_clrBorder = CLR_DEFAULT;
};
// The tool-tip look for all controls (kept, not used for drawing).
void TkSetToolTipParams(const CTkToolTipParams* params);
// Workspace set-up and clean-up of the toolkit (the registry key is kept).
void TkInitWorkspace(LPCTSTR registryKey = nullptr);
void TkCleanUp();

// ---------------------------------------------------------------------------
// Dialog base: a dialog whose background, statics and check boxes take one colour.
class CTkDialog : public CDialog {
  DECLARE_DYNAMIC(CTkDialog)
 public:
  CTkDialog() = default;
  explicit CTkDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
  ~CTkDialog() override;
  void SetBackgroundColor(COLORREF colour, BOOL repaint = TRUE);
  COLORREF GetBackgroundColor() const { return m_background; }
  void EnableVisualManagerStyle(BOOL enable = TRUE, BOOL nonClient = FALSE) {
    (void)enable;
    (void)nonClient;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF m_background = CLR_NONE;
  HBRUSH m_brush = nullptr;
};

// ---------------------------------------------------------------------------
// Desktop pop-up windows.
class CTkPopupWindow;

// The content of a pop-up: a dialog made from a template inside the pop-up.
class CTkPopupDlg : public CTkDialog {
  DECLARE_DYNCREATE(CTkPopupDlg)
 public:
  CTkPopupDlg() = default;
  CTkPopupWindow* GetParentPopup() const { return m_pParentPopup; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CTkPopupWindow;
  CTkPopupWindow* m_pParentPopup = nullptr;
};

// The message sent (SendMessage) to a pop-up's owner when the pop-up closes,
// with lParam = the CTkPopupWindow*. Registered under the toolkit's own name.
extern const UINT TKM_ON_CLOSEPOPUPWINDOW;

// A small window with a caption bar and a close box over a content dialog.
// Placed at the given screen point, or (-1, -1) at the bottom-right corner of
// the screen above the pop-ups already shown there. It slides in (animation
// type 2; 1 unfolds, 3 fades; 0 shows at once), closes by itself after the
// auto-close time (0: never), by its close box or by WM_CLOSE; then its owner
// gets TKM_ON_CLOSEPOPUPWINDOW, the window is destroyed and the object,
// made with new, deletes itself.
class CTkPopupWindow : public CWnd {
  DECLARE_DYNCREATE(CTkPopupWindow)
 public:
  enum AnimationType { NO_ANIMATION = 0, UNFOLD = 1, SLIDE = 2, FADE = 3 };
  CTkPopupWindow() = default;
  ~CTkPopupWindow() override;

  void SetAnimationType(int type) { m_animation = type; }
  void SetAnimationSpeed(UINT stepMs) { m_stepMs = stepMs; }
  void SetTransparency(BYTE alpha) { m_alpha = alpha; }
  void SetAutoCloseTime(UINT ms) { m_autoCloseMs = ms; }
  int GetAnimationType() const { return m_animation; }
  UINT GetAnimationSpeed() const { return m_stepMs; }
  BYTE GetTransparency() const { return m_alpha; }
  UINT GetAutoCloseTime() const { return m_autoCloseMs; }

  // `content` must name a CTkPopupDlg class made with DECLARE_DYNCREATE.
  virtual BOOL Create(CWnd* owner, UINT dialogId, CPoint position = CPoint(-1, -1),
                      CRuntimeClass* content = nullptr);
  CTkPopupDlg* GetContentDialog() const { return m_pContent; }
  CWnd* GetOwnerWindow() const { return m_pOwner; }
  // Where the window ends up after its animation (screen coordinates).
  CRect GetFinalRect() const { return m_final; }
  void ClosePopupWindow();

  // May move the window before it is shown; FALSE cancels the showing.
  virtual BOOL OnBeforeShow(CPoint& position);
  // A control of the content was pressed: the owner gets the command and the
  // pop-up closes. Returning TRUE means handled.
  virtual BOOL ProcessCommand(HWND control);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  void Paint();
  void Step();
  CRect CloseBox() const;
  CTkPopupDlg* m_pContent = nullptr;
  CWnd* m_pOwner = nullptr;
  int m_animation = NO_ANIMATION;
  UINT m_stepMs = 30;
  BYTE m_alpha = 255;
  UINT m_autoCloseMs = 0;
  int m_step = 0;
  bool m_closing = false;
  CRect m_final;
};

// Screen rectangles of the pop-ups now shown, oldest first.
std::vector<CRect> TkOpenPopupRects();

// ---------------------------------------------------------------------------
// Buttons.

// A link: the text drawn underlined in the link colour, a hand over it; a
// click tells the parent (BN_CLICKED) and, with default click processing on,
// opens the address (or the text) through the shell.
class CTkURLLinkButton : public CButton {
  DECLARE_DYNAMIC(CTkURLLinkButton)
 public:
  CTkURLLinkButton();
  void SetURL(LPCTSTR url) { m_url = url ? url : ""; }
  CString GetURL() const { return CString(m_url.c_str()); }
  void SetURLPrefix(LPCTSTR prefix) { m_prefix = prefix ? prefix : ""; }
  void SizeToContent(BOOL vertical = FALSE);
  BOOL m_bMultilineText = FALSE;
  BOOL m_bAlwaysUnderlineText = TRUE;
  BOOL m_bDefaultClickProcess = FALSE;  // when off, only the parent hears of the click
  BOOL m_bVisited = FALSE;

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Draw(HDC dc);
  std::string m_url;
  std::string m_prefix;
};

// A colour picker button: a swatch of the current colour; a click opens a
// palette pop-up with an "Automatic" entry, the colours in columns and an
// "Other..." entry that opens the colour dialog. A choice tells the parent
// with WM_COMMAND (BN_CLICKED) for the button's id.
class CTkColorButton : public CButton {
  DECLARE_DYNAMIC(CTkColorButton)
 public:
  CTkColorButton() = default;
  void SetColor(COLORREF colour);
  COLORREF GetColor() const { return m_colour; }
  void EnableAutomaticButton(LPCTSTR label, COLORREF automatic, BOOL enable = TRUE);
  void EnableOtherButton(LPCTSTR label, BOOL altColorDialog = TRUE, BOOL enable = TRUE);
  void SetColumnsNumber(int columns) { m_columns = columns > 0 ? columns : 1; }
  COLORREF GetAutomaticColor() const { return m_automatic; }
  // The palette (defaults to 40 common colours).
  void SetPalette(const std::vector<COLORREF>& colours) { m_palette = colours; }
  // Opens the palette below the button (also done by a click).
  void ShowPalette();
  // The open palette window (nullptr when closed).
  HWND GetPaletteWindow() const { return m_popup; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend struct TkColorPalette;
  void Choose(COLORREF colour);
  COLORREF m_colour = CLR_DEFAULT;
  COLORREF m_automatic = RGB(0, 0, 0);
  std::string m_automaticLabel;
  std::string m_otherLabel;
  bool m_hasAutomatic = false;
  bool m_hasOther = false;
  int m_columns = 8;
  std::vector<COLORREF> m_palette;
  HWND m_popup = nullptr;
};

// A combo box of the installed font faces (sorted). Selecting a face that
// is not installed adds it (a face name still resolves through the font
// aliases), so a default such as "Arial" can always be shown.
class CTkFontComboBox : public CComboBox {
  DECLARE_DYNAMIC(CTkFontComboBox)
 public:
  CTkFontComboBox() = default;
  // Fills the list with the installed faces; the count.
  int FillFonts();
  BOOL SelectFont(LPCTSTR face);
  // The selected face; "" without a selection.
  CString GetSelFont() const;
};

// A check box drawn with two bitmaps (unchecked, checked) beside its text.
class CTkButton : public CButton {
  DECLARE_DYNAMIC(CTkButton)
 public:
  CTkButton() = default;
  ~CTkButton() override;
  // Bitmap resources for the unchecked and the checked look.
  void SetCheckImages(UINT uncheckedId, UINT checkedId);
  BOOL m_bCheckButton = TRUE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Draw(HDC dc);
  HBITMAP m_unchecked = nullptr;
  HBITMAP m_checked = nullptr;
};

// ---------------------------------------------------------------------------
// Animation: a static that plays a horizontal strip of equal frames on a
// timer (clock time), the transparent colour showing the background.
class CTkAnimCtrl : public CStatic {
  DECLARE_DYNAMIC(CTkAnimCtrl)
 public:
  CTkAnimCtrl() = default;
  ~CTkAnimCtrl() override;
  // The strip from bitmap resource `bitmapId`; frames `frameWidth` wide
  // (0: square frames, as wide as the strip is high).
  BOOL SetBitmap(UINT bitmapId, int frameWidth = 0, COLORREF transparent = RGB(255, 0, 255));
  BOOL SetStrip(HBITMAP strip, int frameWidth = 0, COLORREF transparent = RGB(255, 0, 255));  // takes a copy
  void SetFrameRate(UINT frameMs) { m_frameMs = frameMs > 0 ? frameMs : 1; }
  BOOL Play();
  void Stop();
  BOOL IsPlaying() const { return m_playing; }
  int GetFrameCount() const { return m_frames; }
  int GetFrame() const { return m_frame; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HBITMAP m_strip = nullptr;
  int m_frameWidth = 0;
  int m_frames = 0;
  int m_frame = 0;
  COLORREF m_transparent = RGB(255, 0, 255);
  UINT m_frameMs = 100;
  bool m_playing = false;
};

// ---------------------------------------------------------------------------
// Property sheet with a navigation pane.

#define PSH_DEFAULT 0x00000000
#define PSH_HASHELP 0x00000200
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_NOCONTEXTHELP 0x02000000
#define ID_APPLY_NOW 0x3021
#define IDHELP_SHEET 9

struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HICON hIcon;
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
};

class CTkPropertySheet;

// A page: a dialog template shown in the sheet's page area. Its window is
// made when the page is first shown.
class CTkPropertyPage : public CTkDialog {
  DECLARE_DYNAMIC(CTkPropertyPage)
 public:
  CTkPropertyPage() = default;
  explicit CTkPropertyPage(UINT templateId) : CTkDialog(templateId), m_templateId(templateId) {}
  UINT GetTemplateId() const { return m_templateId; }
  CString GetCaption() const;  // the template's caption
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return TRUE; }
  void OnOK() override {}
  void OnCancel() override {}

 private:
  friend class CTkPropertySheet;
  UINT m_templateId = 0;
  CTkPropertySheet* m_pSheet = nullptr;
};

class CTkPropertySheet : public CTkDialog {
  DECLARE_DYNAMIC(CTkPropertySheet)
 public:
  enum Look { LookTabs = 0, LookNavigationBar = 1, LookList = 2 };
  explicit CTkPropertySheet(LPCTSTR caption = "", CWnd* parent = nullptr, UINT selectPage = 0);
  ~CTkPropertySheet() override;

  PROPSHEETHEADERA m_psh{};

  void SetLook(int look, int navigationWidth = 100);
  // Navigation icons: a strip from bitmap resource `bitmapId`, icons `cx` wide.
  BOOL SetIconsList(UINT bitmapId, int cx, COLORREF transparent = RGB(255, 0, 255));
  void EnablePageHeader(int height) { m_headerHeight = height; }
  void AddPage(CTkPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CTkPropertyPage* GetPage(int index) const;
  CTkPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_active; }
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CTkPropertyPage* page);
  int GetNavigationWidth() const { return m_navWidth; }
  int GetLook() const { return m_look; }

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  // OK: the shown page must let go, then every page made so far gets OnOK.
  void OnOK() override;
  void OnCancel() override;
  // After a page became the active one.
  virtual void OnActivatePage(CTkPropertyPage* page) { (void)page; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CRect PageArea() const;
  void PaintHeader(HDC dc);
  std::vector<CTkPropertyPage*> m_pages;
  std::string m_caption;
  int m_active = -1;
  int m_look = LookTabs;
  int m_navWidth = 100;
  int m_headerHeight = 0;
  CImageList m_icons;
  UINT m_templateId = 0;
};

// ---------------------------------------------------------------------------
// Folder browser: asks for a folder (the standard folder dialog). TRUE and
// the folder in `folder` when one was chosen.
BOOL TkBrowseForFolder(CString& folder, CWnd* parent = nullptr, LPCTSTR initialFolder = nullptr,
                       LPCTSTR title = nullptr);
