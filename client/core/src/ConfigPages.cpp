/*
 * Moves the user's options between the shared settings object and the controls of nine dialog
 * pages. The common base registers the templates when a page is constructed and runs the page's
 * Load once its window exists; Store reads the controls back into the settings. Store relies on
 * what Load put there, so it must not run on a page that was never loaded. Changes stay in the
 * controls until Store, and folder buttons alter just the text of their edit field. The codec
 * lists of page 2 depend on a name lister that has to be set before that page loads.
 */
#include "ConfigPages.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "GlobalSettings.h"
#include "ProcessControl.h"
#include "ServerOptions.h"
#include "SidePanelService.h"
#include "conference_queries.h"
#include "config_page_ids.h"
#include "plat/controls.h"

using namespace config_ids;

namespace {

// While this is null the codec lists stay empty and page 2 keeps the stored codec names.
CompressorNameLister g_compressorNames = nullptr;

// Sent to the edit control as the limit for typing; it does not shorten a name that is already
// stored.
constexpr int kAliasMaxChars = 20;

// Appends in the given order. Several settings store the list position itself, so reordering or
// inserting entries changes the meaning of saved values. Fill a list before selecting in it.
void FillList(CWnd& page, int id, std::initializer_list<const char*> entries) {
  for (const char* entry : entries) page.SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
}

// Site codes whose page 1 hides the login options.
bool HidesLoginOptions(int site) {
  // The ranges leave out 51, 53 and 65. Site 53 keeps its login options, and page 1 loads the
  // automatic login for it; site 57 falls in the first range and hides them.
  if (site == 50 || site == 52 || (site >= 54 && site <= 64) || (site >= 66 && site <= 95)) return true;
  for (int listed : {99, 100, 101, 105, 109, 113, 114, 117, 120})
    if (site == listed) return true;
  return false;
}

// Page 2's resolution list: index -> stored size; index 0 and any other give 160 x 120.
struct Resolution {
  // The settings hold width and height, not the list position, so both must match for an entry to
  // be selected.
  int width, height;
  const char* text;
};
// Entry 0 is the fallback of both Load and Store and must stay first. The others may move, since
// the size is what gets saved.
constexpr std::array<Resolution, 4> kResolutions{{{160, 120, "160 x 120"},
                                                  {176, 144, "176 x 144"},
                                                  {320, 240, "320 x 240"},
                                                  {640, 480, "640 x 480"}}};

// Fills a codec list with the names and selects the stored one (case
// ignored), else the first. True when the stored name was found.
bool FillCodecList(CWnd& page, int id, bool video, const std::string& stored) {
  std::vector<std::string> names;
  if (g_compressorNames) g_compressorNames(video, names);
  int found = -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    page.SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].c_str()));
    // The first match wins when names repeat. With the names "A" and "B" and a stored "b", found
    // becomes 1.
    if (found < 0 && strcasecmp(names[i].c_str(), stored.c_str()) == 0) found = static_cast<int>(i);
  }
  // With no match the first entry is selected for display only; the false result tells the page
  // not to take it for the user's choice.
  if (!names.empty()) page.SendDlgItemMessage(id, CB_SETCURSEL, found < 0 ? 0 : found, 0);
  return found >= 0;
}

// The text of a codec list's selection, or the stored name when the list
// shows no choice of the user's.
std::string ChosenCodec(const CConfigPage& page, int id, bool chosen, const std::string& stored) {
  const int index = static_cast<int>(page.SendDlgItemMessage(id, CB_GETCURSEL, 0, 0));
  // Without this test, opening and storing the page would replace a codec missing from this
  // machine's list with whatever entry came first.
  if (!chosen || index < 0) return stored;
  // A negative length is the control's error answer, and the stored name is kept.
  const int length = static_cast<int>(page.SendDlgItemMessage(id, CB_GETLBTEXTLEN, index, 0));
  if (length < 0) return stored;
  // One more than the length leaves room for the terminating zero that the control writes.
  std::string text(length + 1, '\0');
  page.SendDlgItemMessage(id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  // Drops that zero and any surplus, because the control may report a length greater than the text
  // really has.
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

// Affects pages loaded afterwards; lists already filled are not refreshed.
void SetCompressorNameLister(CompressorNameLister lister) { g_compressorNames = lister; }

// ----- common

IMPLEMENT_DYNAMIC(CConfigPage, CTkPropertyPage)

CConfigPage::CConfigPage(UINT templateId) : CTkPropertyPage(templateId) { EnsureConfigPageTemplates(); }

// The base class goes first, then Load, which needs the controls to exist. TRUE leaves the initial
// focus to the dialog.
BOOL CConfigPage::OnInitDialog() {
  CTkPropertyPage::OnInitDialog();
  Load();
  return TRUE;
}

std::string CConfigPage::ItemText(int id) const {
  CString text;
  GetDlgItemText(id, text);
  return static_cast<LPCTSTR>(text);
}

// An id without a control is ignored. Hiding does not clear a control, so Store still reads its
// state.
void CConfigPage::ShowItem(int id, bool show) {
  if (HWND item = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

// A disabled control keeps its value too, and Store still reads it unless the page tests for that
// case.
void CConfigPage::EnableItem(int id, bool enable) {
  if (HWND item = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(item, enable ? TRUE : FALSE);
}

// Gives -1 when nothing is selected, so test the result before using it as a value.
int CConfigPage::ListIndex(int id) const { return static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL, 0, 0)); }

// An index outside the list clears the selection, and ListIndex then gives -1.
void CConfigPage::SetListIndex(int id, int index) { SendDlgItemMessage(id, CB_SETCURSEL, index, 0); }

// Protects a stored value that the list cannot show: 7 in a list of two entries selects nothing,
// and storing the page leaves the 7 alone.
void CConfigPage::KeepListIndex(int id, int& setting) const {
  const int index = ListIndex(id);
  if (index >= 0) setting = index;
}

// The result says whether the click belonged to this button, not whether a folder was picked. On
// cancel the edit keeps its text, yet the command counts as handled and goes no further.
bool CConfigPage::OnFolderButton(WPARAM wParam, int buttonId, int editId) {
  if (HIWORD(wParam) != BN_CLICKED || LOWORD(wParam) != buttonId) return false;
  CString folder;
  const std::string start = ItemText(editId);
  if (TkBrowseForFolder(folder, this, start.c_str())) SetDlgItemText(editId, folder);
  return true;
}

// ----- page 1: personal info

IMPLEMENT_DYNCREATE(CConfigPage1, CConfigPage)

void CConfigPage1::Load() {
  GlobalSettings& settings = TheSettings();
  SendDlgItemMessage(kAlias, EM_LIMITTEXT, kAliasMaxChars, 0);
  SetDlgItemText(kAlias, settings.alias.c_str());
  // The address and size are set only once the link object has taken over the control.
  if (m_editProfileLink.SubclassDlgItem(kEditProfileLink, this)) {
    m_editProfileLink.SetURL(settings.GetEditProfilePageAddress().c_str());
    m_editProfileLink.SizeToContent();
  }
  const int site = settings.GetSiteCode();
  // For other sites the box stays unchecked, and Store then writes autologin as 0.
  if (site == 45 || site == 46 || site == 53) SetChecked(kAutoLogin, settings.autologin != 0);
  if (HidesLoginOptions(site))
    for (int id : {kAutoLogin, kLoginHeading, kLoginRule}) ShowItem(id, false);
}

void CConfigPage1::Store() {
  GlobalSettings& settings = TheSettings();
  const std::string alias = ItemText(kAlias);
  // An empty or one-byte name is ignored and the earlier one kept. The size counts bytes, so a
  // single letter that takes two bytes is accepted.
  if (alias.size() > 1) settings.alias = alias;
  settings.autologin = Checked(kAutoLogin) ? 1 : 0;
}

// ----- page 2: snapshot and movie recording

IMPLEMENT_DYNCREATE(CConfigPage2, CConfigPage)

void CConfigPage2::Load() {
  GlobalSettings& settings = TheSettings();
  SetDlgItemText(kSnapshotFolder, settings.savefolderss.c_str());
  SetDlgItemText(kMovieFolder, settings.savefoldercr.c_str());
  // Each flag starts as "the stored codec was found" and becomes true when the user picks an
  // entry. Store needs it to tell a real choice from the default selection.
  m_videoCodecChosen = FillCodecList(*this, kVideoCodec, true, settings.codecvideocr);
  m_audioCodecChosen = FillCodecList(*this, kAudioCodec, false, settings.codecaudiocr);
  for (const Resolution& resolution : kResolutions)
    SendDlgItemMessage(kResolution, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(resolution.text));
  int selected = 0;
  // Starts at 1 because entry 0 is the default anyway. A stored 320 x 240 selects entry 2; 320 x
  // 200 matches nothing and shows entry 0.
  for (std::size_t i = 1; i < kResolutions.size(); ++i)
    if (settings.camwidthcr == kResolutions[i].width && settings.camheightcr == kResolutions[i].height)
      selected = static_cast<int>(i);
  SetListIndex(kResolution, selected);
}

void CConfigPage2::Store() {
  GlobalSettings& settings = TheSettings();
  settings.savefolderss = ItemText(kSnapshotFolder);
  settings.savefoldercr = ItemText(kMovieFolder);
  settings.codecvideocr = ChosenCodec(*this, kVideoCodec, m_videoCodecChosen, settings.codecvideocr);
  settings.codecaudiocr = ChosenCodec(*this, kAudioCodec, m_audioCodecChosen, settings.codecaudiocr);
  const int index = ListIndex(kResolution);
  // No selection (-1) and entry 0 both end at 160 x 120; index 2 gives 320 x 240.
  const Resolution& resolution = index > 0 && index < static_cast<int>(kResolutions.size()) ? kResolutions[index]
                                                                                            : kResolutions[0];
  settings.camwidthcr = resolution.width;
  settings.camheightcr = resolution.height;
}

BOOL CConfigPage2::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (OnFolderButton(wParam, kSnapshotBrowse, kSnapshotFolder) || OnFolderButton(wParam, kMovieBrowse, kMovieFolder))
    return TRUE;
  // The list sends this notice for a selection by the user, not for the one Load makes by message,
  // so the flag marks a true choice.
  if (code == CBN_SELCHANGE && id == kVideoCodec) m_videoCodecChosen = true;
  else if (code == CBN_SELCHANGE && id == kAudioCodec) m_audioCodecChosen = true;
  else return CConfigPage::OnCommand(wParam, lParam);
  return TRUE;
}

// ----- page 3: download

IMPLEMENT_DYNCREATE(CConfigPage3, CConfigPage)

void CConfigPage3::Load() {
  GlobalSettings& settings = TheSettings();
  SetDlgItemText(kDownloadFolder, settings.downloadfolder.c_str());
  SetChecked(kOpenFolder, settings.opendownloadfolder != 0);
  SetChecked(kOpenFile, settings.opendownloadfile != 0);
}

// The switches are written as 0 or 1, whatever nonzero value was loaded.
void CConfigPage3::Store() {
  GlobalSettings& settings = TheSettings();
  settings.downloadfolder = ItemText(kDownloadFolder);
  settings.opendownloadfolder = Checked(kOpenFolder) ? 1 : 0;
  settings.opendownloadfile = Checked(kOpenFile) ? 1 : 0;
}

BOOL CConfigPage3::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The base class sees the command only when it was not a click on the browse button.
  return OnFolderButton(wParam, kDownloadBrowse, kDownloadFolder) || CConfigPage::OnCommand(wParam, lParam);
}

// ----- page 4: application sharing of the measurement program

IMPLEMENT_DYNCREATE(CConfigPage4, CConfigPage)

void CConfigPage4::Load() {
  GlobalSettings& settings = TheSettings();
  SetChecked(kCameraStop, settings.capstopappshare != 0);
  FillList(*this, kShareColours, {"FULL COLOR", "256 COLOR"});
  // The setting is the list position: 0 is full colour, 1 is 256 colours.
  SetListIndex(kShareColours, settings.colorappshare);
}

void CConfigPage4::Store() {
  GlobalSettings& settings = TheSettings();
  settings.capstopappshare = Checked(kCameraStop) ? 1 : 0;
  KeepListIndex(kShareColours, settings.colorappshare);
}

// ----- page 5: the measurement program

IMPLEMENT_DYNCREATE(CConfigPage5, CConfigPage)

void CConfigPage5::Load() {
  // Any stored value other than 0 selects the second program, and Store then saves it as 1.
  const bool first = TheSettings().rdtype == 0;
  SetChecked(kProgramFirst, first);
  SetChecked(kProgramSecond, !first);
}

void CConfigPage5::Store() {
  GlobalSettings& settings = TheSettings();
  // Type, path and window title are written together so that they describe the same program. A new
  // program needs all three, and a branch of its own.
  if (Checked(kProgramFirst)) {
    settings.rdtype = 0;
    settings.MeasurementProgramPath = "C:\\Program Files\\Polimaster\\PoliIdentify Software\\PoliIdentify.exe";
    settings.MeasurementProgramTitle = "PoliIdentify Software Desktop / Laptop Edition";
  } else {
    settings.rdtype = 1;
    settings.MeasurementProgramPath = "C:\\Program Files\\ICx Radiation\\Interceptor\\interceptorTMSync.exe";
    settings.MeasurementProgramTitle = "interceptorTM sync, ICx Radiation";
  }
}

// ----- page 6: miscellaneous options

IMPLEMENT_DYNCREATE(CConfigPage6, CConfigPage)

namespace {
constexpr int kJpegQualityMin = 50;
constexpr int kJpegQualityMax = 100;

// Whether "view document in original size" may be changed now.
bool MayChangeDocumentSize() {
  // The tests run from general to particular. Outside the conference program's control the option
  // is free; otherwise the user must be in a conference and be the lecturer, and the side panel
  // must have no contents. A missing panel counts as having none.
  if (!HasConferenceController()) return true;
  if (!IsInConference()) return false;
  if (!IsSelfLecturerNow()) return false;
  const SidePanelService* panel = GetSidePanelService();
  return !(panel && panel->HasContents());
}
}  // namespace

void CConfigPage6::Load() {
  GlobalSettings& settings = TheSettings();
  // This setting, hwpauto and docautosize are stored the other way round: 0 shows as checked.
  // Store inverts them again, so change both places together.
  SetChecked(kPptPrinter, settings.pptauto == 0);
  SetChecked(kHwpPrinter, settings.hwpauto == 0);
  SetChecked(kDocPreview, settings.UseDocPreview != 0);
  SetChecked(kDocOriginalSize, settings.docautosize == 0);
  SetChecked(kDocHttp, settings.docdownhttp != 0);
  SetChecked(kAudioAgc, settings.AudioAGCFunc != 0);
  SetChecked(kAvCheckWizard, settings.AutoAVCheck != 0);
  // The setting is 11 when checked and 10 when not. Another value, such as 0, shows as unchecked
  // and is stored as 10.
  SetChecked(kAvCheckMethod, settings.avcheckmethod == 11);
  SetChecked(kDocJpeg, settings.doctojpeg != 0);
  // The range must come before the position, which the slider holds within its current range. A
  // stored quality of 30 appears as 50, and Store then saves 50.
  SendDlgItemMessage(kJpegQuality, TBM_SETRANGE, TRUE, MAKELPARAM(kJpegQualityMin, kJpegQualityMax));
  SendDlgItemMessage(kJpegQuality, TBM_SETPOS, TRUE, settings.docjpegQuality);
  ShowQuality();
  // Reads the jpeg box, so it must follow the line that sets it.
  EnableItem(kJpegQuality, Checked(kDocJpeg));
  const ServerOptions& options = TheServerOptions();
  // Server options can take these two boxes off the page. Their settings are still loaded above
  // and stored unchanged.
  if (options.GetDeviceCheckAtRoomEntry() == 0) ShowItem(kAvCheckWizard, false);
  if (options.GetOptionA5() == 0) ShowItem(kDocHttp, false);
  EnableItem(kDocOriginalSize, MayChangeDocumentSize());
}

void CConfigPage6::ShowQuality() {
  // Taken from the slider, not from the settings, so the number agrees with the position the
  // slider actually accepted.
  SetDlgItemInt(kJpegQualityNumber, static_cast<UINT>(SendDlgItemMessage(kJpegQuality, TBM_GETPOS, 0, 0)), FALSE);
}

void CConfigPage6::Store() {
  GlobalSettings& settings = TheSettings();
  settings.pptauto = Checked(kPptPrinter) ? 0 : 1;
  settings.hwpauto = Checked(kHwpPrinter) ? 0 : 1;
  settings.UseDocPreview = Checked(kDocPreview) ? 1 : 0;
  settings.docautosize = Checked(kDocOriginalSize) ? 0 : 1;
  settings.docdownhttp = Checked(kDocHttp) ? 1 : 0;
  settings.AudioAGCFunc = Checked(kAudioAgc) ? 1 : 0;
  settings.AutoAVCheck = Checked(kAvCheckWizard) ? 1 : 0;
  settings.avcheckmethod = Checked(kAvCheckMethod) ? 11 : 10;
  settings.doctojpeg = Checked(kDocJpeg) ? 1 : 0;
  settings.docjpegQuality = static_cast<int>(SendDlgItemMessage(kJpegQuality, TBM_GETPOS, 0, 0));
}

BOOL CConfigPage6::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED || LOWORD(wParam) != kDocJpeg) return CConfigPage::OnCommand(wParam, lParam);
  // The box has already toggled when the click notice arrives, so this reads the new state.
  EnableItem(kJpegQuality, Checked(kDocJpeg));
  return TRUE;
}

BOOL CConfigPage6::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The slider sends this notice whenever it is drawn, which makes the number follow while the
  // thumb is dragged. The notice still goes on to the base class.
  if (header && header->idFrom == static_cast<UINT_PTR>(kJpegQuality) && header->code == NM_CUSTOMDRAW) ShowQuality();
  return CConfigPage::OnNotify(wParam, lParam, pResult);
}

// ----- page 7: camera

IMPLEMENT_DYNCREATE(CConfigPage7, CConfigPage)

namespace {
// These are the stored values 0 and 2, not list positions; Load and Store translate between the
// two.
constexpr int kCaptureDirectShow = 0;
constexpr int kCaptureVideoForWindows = 2;
}  // namespace

void CConfigPage7::Load() {
  GlobalSettings& settings = TheSettings();
  FillList(*this, kCaptureDriver, {"DirectShow", "Video for window"});
  // Any value but 0 shows as the second driver. A stored 1 therefore becomes 2 at the next Store.
  SetListIndex(kCaptureDriver, settings.videocapture == kCaptureDirectShow ? 0 : 1);
  // Stored the other way round: the box says "don't use", the setting says "use".
  SetChecked(kNoCameraControl, settings.usecamcontrol == 0);
  SetChecked(kPreviewFix, settings.videopreview != 0);
}

void CConfigPage7::Store() {
  GlobalSettings& settings = TheSettings();
  settings.videocapture = ListIndex(kCaptureDriver) == 0 ? kCaptureDirectShow : kCaptureVideoForWindows;
  settings.usecamcontrol = Checked(kNoCameraControl) ? 0 : 1;
  settings.videopreview = Checked(kPreviewFix) ? 1 : 0;
}

// ----- page 8: application sharing

IMPLEMENT_DYNCREATE(CConfigPage8, CConfigPage)

void CConfigPage8::Load() {
  GlobalSettings& settings = TheSettings();
  SetChecked(kMirrorDriver, settings.RTCMirrorDriver != 0);
  FillList(*this, kShareResolution, {"16 Color", "64 Color", "256 Color", "65.536 Color"});
  SetListIndex(kShareResolution, settings.RTCResolution);
  FillList(*this, kShareFrameRate,
           {"Maximum", "1 Frame", "2 Frame", "3 Frame", "4 Frame", "5 Frame", "10 프레임", "20 프레임"});
  // The setting holds the list position, not a rate: 6 selects the entry for 10 frames, and 0 is
  // "Maximum".
  SetListIndex(kShareFrameRate, settings.RTCFPS);
  SetChecked(kSmoothView, settings.RTCUseSmoothView != 0);
}

void CConfigPage8::Store() {
  GlobalSettings& settings = TheSettings();
  // Each value the user changed is stored and asks the sharing host to take
  // the new configuration; unchanged values leave that request as it was.
  auto update = [&](int& setting, int value) {
    // Returning early is what keeps an unchanged page from raising the update request. A checked
    // box compares as 1, so a stored 2 counts as changed.
    if (setting == value) return;
    setting = value;
    settings.RTCNeedUpdateConfig = 1;
  };
  update(settings.RTCMirrorDriver, Checked(kMirrorDriver) ? 1 : 0);
  // Without a selection the index is -1, which must not reach the settings or raise the request.
  if (ListIndex(kShareResolution) >= 0) update(settings.RTCResolution, ListIndex(kShareResolution));
  if (ListIndex(kShareFrameRate) >= 0) update(settings.RTCFPS, ListIndex(kShareFrameRate));
  update(settings.RTCUseSmoothView, Checked(kSmoothView) ? 1 : 0);
}

BOOL CConfigPage8::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED || LOWORD(wParam) != kInstallDriver) return CConfigPage::OnCommand(wParam, lParam);
  // The capture driver's installer, when the program folder has one.
  CProcessControl installer;
  installer.Start(TheSettings().ProgramFolder + "\\VPDriver\\dfmirage.exe", "");
  return TRUE;
}

// ----- page 9: recording

IMPLEMENT_DYNCREATE(CConfigPage9, CConfigPage)

namespace {
constexpr int kRecordQualityMin = 1000;
constexpr int kRecordQualityMax = 10000;
constexpr int kRecordFpsCount = 15;
}  // namespace

void CConfigPage9::Load() {
  GlobalSettings& settings = TheSettings();
  SetChecked(kRecordAutoSave, settings.RecFileAutoSave != 0);
  SetDlgItemText(kRecordFolder, settings.RecFileFolder.c_str());
  for (int fps = 1; fps <= kRecordFpsCount; ++fps) {
    const std::string text = std::to_string(fps);
    SendDlgItemMessage(kRecordFps, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // The entries run from 1 to 15, so the position is the rate less one: 10 frames select position
  // 9, and Store adds the one back. A stored 0 gives -1 and selects nothing.
  SetListIndex(kRecordFps, settings.RecordFPS - 1);
  // Both limits travel in one parameter as 16-bit halves, which 10000 still fits.
  SendDlgItemMessage(kRecordQuality, TBM_SETRANGE, TRUE, MAKELPARAM(kRecordQualityMin, kRecordQualityMax));
  SendDlgItemMessage(kRecordQuality, TBM_SETPOS, TRUE, settings.RecordQuality);
  SetChecked(kMoveWhileRecording, settings.moveduringrecord != 0);
  SetChecked(kRecordMethod, settings.recordmethod != 0);
  SetChecked(kRecordCursor, settings.RecordCursor != 0);
  FillList(*this, kRecordCodec, {"Codec 1", "Codec 2", "", ""});
  // While recording is enabled the file options are locked. Store tests the same setting and
  // leaves both values alone; keep the two in step.
  if (settings.RecordEnabled != 0)
    for (int id : {kRecordAutoSave, kRecordFolder, kRecordBrowse}) EnableItem(id, false);
  const bool recorder = settings.RecorderLoaded != 0;
  // The method can be changed only with a recorder loaded and outside a conference. Without a
  // recorder the box disappears as well.
  EnableItem(kRecordMethod, recorder && !IsInConference());
  if (!recorder) ShowItem(kRecordMethod, false);
}

void CConfigPage9::Store() {
  GlobalSettings& settings = TheSettings();
  if (settings.RecordEnabled == 0) {
    settings.RecFileAutoSave = Checked(kRecordAutoSave) ? 1 : 0;
    settings.RecFileFolder = ItemText(kRecordFolder);
  }
  settings.RecordQuality = static_cast<int>(SendDlgItemMessage(kRecordQuality, TBM_GETPOS, 0, 0));
  // Keeps the earlier rate when nothing is selected.
  if (ListIndex(kRecordFps) >= 0) settings.RecordFPS = ListIndex(kRecordFps) + 1;
  settings.RecordCursor = Checked(kRecordCursor) ? 1 : 0;
  settings.moveduringrecord = Checked(kMoveWhileRecording) ? 1 : 0;
  settings.recordmethod = Checked(kRecordMethod) ? 1 : 0;
}

BOOL CConfigPage9::OnCommand(WPARAM wParam, LPARAM lParam) {
  return OnFolderButton(wParam, kRecordBrowse, kRecordFolder) || CConfigPage::OnCommand(wParam, lParam);
}
