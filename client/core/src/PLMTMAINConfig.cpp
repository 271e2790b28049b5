/*
 * Builds the options dialog from the pages that the current edition, the settings and the server
 * options allow. A table gives each SiteCode its pages with a condition, ConfigPageNumbers drops
 * those whose condition fails, and the constructor adds the rest to the sheet in that order. The
 * added pages are also kept in m_shown, which OnOK walks to store them. The choice is made once,
 * at construction, so a setting changed later does not alter an open sheet.
 */
#include "PLMTMAINConfig.h"

#include <initializer_list>

#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "conference_queries.h"

namespace {

constexpr const char* kSheetCaption = "Configuration";
constexpr COLORREF kIconTransparent = RGB(255, 0, 255);

// Whether a page set holds the page; F and R pages are added under conditions.
enum class When { Always, RemoteSupport, Recording, NotUserType0 };
struct PageRule {
  int page;
  When when;
};

bool InList(int site, std::initializer_list<int> list) {
  for (int value : list)
    if (value == site) return true;
  return false;
}

// The page set of a SiteCode; empty for the editions without options.
std::vector<PageRule> PageSetOf(int site) {
  using enum When;
  // The order within a set is the order of the pages in the dialog.
  if (site == 45) return {{1, Always}, {3, Always}, {6, Always}, {8, RemoteSupport}, {9, Recording}};
  if (site == 46)
    return {{1, Always}, {2, Always}, {3, Always}, {5, Always}, {6, Always}, {8, RemoteSupport}, {9, Recording}};
  if (InList(site, {50, 52, 53, 54, 55, 57, 58, 62})) return {{3, Always}, {6, Always}, {7, Always}, {9, Recording}};
  // Site 80, for instance, falls in the range 77 to 95: it gets pages 1, 3, 6 and 7, then 8 with
  // remote support on and 9 when recording is allowed.
  if (InList(site, {56, 59, 60, 61, 64, 67, 68, 69, 70, 72, 73, 74, 99, 100, 101, 105, 109, 113, 114, 117, 120}) ||
      (site >= 77 && site <= 95))
    return {{1, Always}, {3, Always}, {6, Always}, {7, Always}, {8, RemoteSupport}, {9, Recording}};
  if (InList(site, {63, 66, 71, 76}))
    return {{3, Always}, {6, Always}, {7, Always}, {8, RemoteSupport}, {9, Recording}};
  // Here page 9 depends on the user type alone; RecordingAllowed is not asked.
  if (site == 75) return {{3, Always}, {6, Always}, {7, Always}, {8, RemoteSupport}, {9, NotUserType0}};
  return {};
}

bool RecordingAllowed(const ServerOptions& options) {
  const int maxRecordingMinutes = options.C[12];
  const bool lecturersOnly = options.D[30] != 0;
  // A limit of zero minutes or less rules recording out for everyone, lecturers included.
  return maxRecordingMinutes > 0 && (!lecturersOnly || IsSelfLecturerNow());
}

}  // namespace

std::vector<int> ConfigPageNumbers(const GlobalSettings& settings, const ServerOptions& options) {
  std::vector<int> pages;
  for (const PageRule& rule : PageSetOf(settings.GetSiteCode())) {
    bool add = true;
    switch (rule.when) {
      case When::Always: break;
      case When::RemoteSupport: add = settings.RemoteSupportEnabled != 0; break;
      case When::Recording: add = RecordingAllowed(options); break;
      case When::NotUserType0: add = settings.UserType != 0; break;
    }
    if (add) pages.push_back(rule.page);
  }
  return pages;
}

IMPLEMENT_DYNAMIC(CPLMTMAINConfig, CTkPropertySheet)

CPLMTMAINConfig::CPLMTMAINConfig(CWnd* owner) : CTkPropertySheet("", owner) {
  SetLook(LookNavigationBar, 100);
  SetIconsList(IDB_CONFIG_NAVIGATION, 32, kIconTransparent);
  EnablePageHeader(20);
  m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
  m_psh.dwFlags &= ~PSH_HASHELP;
  // GetConfigPage returns null outside 1 to 9, so the page table must keep to those numbers.
  for (int number : ConfigPageNumbers(TheSettings(), TheServerOptions())) {
    m_shown.push_back(GetConfigPage(number));
    AddPage(m_shown.back());
  }
  m_icon = static_cast<HICON>(LoadImage(nullptr, MAKEINTRESOURCE(IDI_PROGRAM), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

CPLMTMAINConfig::~CPLMTMAINConfig() = default;

// The pages are members of the sheet, so the pointers stay valid as long as it lives and must not
// be deleted.
CConfigPage* CPLMTMAINConfig::GetConfigPage(int number) {
  CConfigPage* pages[] = {&m_page1, &m_page2, &m_page3, &m_page4, &m_page5, &m_page6, &m_page7, &m_page8, &m_page9};
  return number >= 1 && number <= 9 ? pages[number - 1] : nullptr;
}

BOOL CPLMTMAINConfig::OnInitDialog() {
  // The base call comes first: the buttons and the window changed below have to exist already.
  CTkPropertySheet::OnInitDialog();
  if (m_icon) {
    SendMessage(WM_SETICON, 1 /* big */, reinterpret_cast<LPARAM>(m_icon));
    SendMessage(WM_SETICON, 0 /* small */, reinterpret_cast<LPARAM>(m_icon));
  }
  if (CWnd* help = GetDlgItem(IDHELP_SHEET)) help->ShowWindow(SW_HIDE);
  SetDlgItemText(IDOK, "OK");
  SetDlgItemText(IDCANCEL, "Cancel");
  SetWindowText(kSheetCaption);
  SetActivePage(0);
  return TRUE;
}

// Rewrites the caption at each page change; a page titled "Audio" gives "Configuration -Audio".
void CPLMTMAINConfig::OnActivatePage(CTkPropertyPage* page) {
  CString caption;
  caption.Format("%s -%s", kSheetCaption, static_cast<LPCTSTR>(page->GetCaption()));
  SetWindowText(caption);
}

void CPLMTMAINConfig::OnOK() {
  // Only opened pages have windows; a page never shown keeps its settings.
  for (CConfigPage* page : m_shown)
    if (page->m_hWnd) page->Store();
  // Runs after the pages are stored, since it closes the sheet and their controls are needed for
  // reading the values.
  CTkPropertySheet::OnOK();
}
