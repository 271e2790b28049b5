// The toolkit's dialog base: one background colour for the dialog and its
// statics and check boxes.
#include "plat/toolkit.h"
#include "tk_draw.h"

// Paints a dialog in one colour by answering the erase and control-colour messages with a brush
// the dialog owns. SetBackgroundColor makes or drops that brush, and WindowProc steps in while it
// exists; without one, messages go to CDialog unchanged. FillControlBackground is the control's
// side of the same exchange: it asks the parent for a brush and paints with the answer.
IMPLEMENT_DYNAMIC(CTkDialog, CDialog)

CTkDialog::~CTkDialog() {
  if (m_brush) DeleteObject(m_brush);
}

void CTkDialog::SetBackgroundColor(COLORREF colour, BOOL repaint) {
  if (m_brush) DeleteObject(m_brush);
  m_brush = nullptr;
  m_background = colour;
  // CLR_NONE and CLR_DEFAULT leave m_brush null, which switches the custom painting off.
  if (colour != CLR_NONE && colour != CLR_DEFAULT) m_brush = CreateSolidBrush(colour);
  if (repaint && m_hWnd) Invalidate();
}

LRESULT CTkDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_brush) {
    switch (message) {
      case WM_ERASEBKGND: {
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, m_brush);
        return TRUE;
      }
      case WM_CTLCOLORDLG:
        return reinterpret_cast<LRESULT>(m_brush);
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN: {
        // The derived dialog's own answer wins; otherwise the background colour.
        const LRESULT own = CDialog::WindowProc(message, wParam, lParam);
        if (own) return own;
        ::SetBkColor(reinterpret_cast<HDC>(wParam), m_background);
        return reinterpret_cast<LRESULT>(m_brush);
      }
      default:
        break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

namespace plat::tk {

void FillControlBackground(HWND control, HDC dc, UINT ctlColorMsg) {
  RECT rc;
  ::GetClientRect(control, &rc);
  HWND parent = ::GetParent(control);
  HBRUSH back = parent ? reinterpret_cast<HBRUSH>(::SendMessage(parent, ctlColorMsg, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(control)))
                       : nullptr;
  // Neither brush is deleted here: the parent keeps its own, and the system owns the other.
  FillRect(dc, &rc, back ? back : GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace plat::tk
