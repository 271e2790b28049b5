/*
 * Downloads one skin file on a worker thread while a small dialog shows the progress. A one-shot
 * timer starts the worker, which posts progress to the bar and at the end a result message that
 * joins the thread and closes the dialog. The data goes to a partial file beside the target and is
 * renamed only when complete. The stop flag is shared by both threads, and the destructor sets it
 * and waits.
 */
#include "DlgSkinDownload.h"

#include <cstdio>
#include <string_view>

#include "GlobalSettings.h"
#include "Log.h"
#include "desktop_centre.h"
#include "plat/controls.h"
#include "plat/files.h"
#include "plat/inetsession.h"
#include "plat/resource.h"

namespace {

constexpr UINT_PTR kStartTimer = 0;
constexpr UINT kStartDelayMs = 500;

PLAT_RESOURCES(SkinDownloadResources) {
  plat::DialogResource d;
  d.id = IDD_SKIN_DOWNLOAD;
  d.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
  d.cx = 200;
  d.cy = 44;
  d.caption = "스킨 확인 중...";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"STATIC", IDC_SKIN_DOWNLOAD_TEXT, WS_VISIBLE, 0, 7, 7, 186, 10, "Downloading..."},
      {PROGRESS_CLASS, IDC_SKIN_DOWNLOAD_PROGRESS, WS_VISIBLE | WS_BORDER, 0, 7, 22, 186, 12, ""},
  };
  plat::RegisterDialog(std::move(d));
}

// The partial file of one download; removed unless it was moved into place.
class PartialFile {
 public:
  explicit PartialFile(std::string target) : target_(std::move(target)), path_(target_ + ".part") {}
  ~PartialFile() {
    if (file_) std::fclose(file_);
    if (created_) std::remove(path_.c_str());
  }
  // The file is created with the first data, so a download that fails earlier leaves nothing on
  // disk.
  bool Append(const char* data, std::size_t size) {
    if (!file_) {
      file_ = plat::CreateFileAnew(path_);  // never through a link planted at that name
      if (!file_) return false;
      created_ = true;
    }
    return std::fwrite(data, 1, size, file_) == size;
  }
  // Closes the file and puts it in the target's place.
  bool Commit() {
    if (!file_) return true;  // an empty body writes nothing
    // Closing writes out buffered data and can fail, so its result decides whether the file may
    // replace the target.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || std::rename(path_.c_str(), target_.c_str()) != 0) return false;
    // Cleared only after the rename; on failure the destructor removes the partial file.
    created_ = false;
    return true;
  }

 private:
  std::string target_;
  std::string path_;
  FILE* file_ = nullptr;
  bool created_ = false;
};

}  // namespace

// Works on the calling thread and returns true only after the whole body was read and committed.
// Either progress callback may be empty.
bool DownloadSkinFile(const std::string& url, const std::string& target, const SkinDownloadProgress& progress,
                      const std::atomic<bool>& stop) {
  std::string error;
  auto source = plat::InternetSession().OpenUrl(url, &error);
  if (!source) {
    WriteLog("Skin download failed: %s (%s)", url.c_str(), error.c_str());
    return false;
  }
  if (source->StatusCode() < 200 || source->StatusCode() > 299) {
    WriteLog("Skin download failed: %s answered %d", url.c_str(), source->StatusCode());
    return false;
  }
  // A negative length counts as 0, so the range is never negative.
  const std::int64_t length = std::max<std::int64_t>(source->ContentLength(), 0);
  if (progress.onRange) progress.onRange(static_cast<int>(length / kSkinDownloadBlockSize));
  // Declared before the loop so that every early return removes what was written.
  PartialFile file(target);
  char block[kSkinDownloadBlockSize];
  int blocks = 0;
  for (;;) {
    // Checked between reads; a read in progress has to return before a stop takes effect.
    if (stop) return false;
    const long count = source->Read(block, sizeof block);
    if (count < 0) {
      WriteLog("Skin download failed: %s (%s)", url.c_str(), source->ErrorText().c_str());
      return false;
    }
    if (count == 0) break;
    // Only the bytes read: the block carries no terminating zero.
    if (std::string_view(block, count).find("Not Found") != std::string_view::npos) return false;
    if (!file.Append(block, count)) return false;
    if (progress.onPosition) progress.onPosition(++blocks);
  }
  return file.Commit();
}

CDlgSkinDownload::CDlgSkinDownload(const std::string& url, const std::string& target, CWnd* parent)
    : CDialog(IDD_SKIN_DOWNLOAD, parent), url_(url), target_(target) {}

CDlgSkinDownload::~CDlgSkinDownload() {
  // The flag must be set before joining, or closing would wait for the rest of the download. A
  // thread still joinable when destroyed would end the program.
  stop_ = true;
  JoinWorker();
}

BOOL CDlgSkinDownload::OnInitDialog() {
  CDialog::OnInitDialog();
  CentreOnDesktop(m_hWnd);
  SetWindowText(TheSettings().GetProgramTitle().c_str());
  SetDlgItemText(IDC_SKIN_DOWNLOAD_TEXT, "Checking skins, please wait....");
  SetTimer(kStartTimer, kStartDelayMs);
  return TRUE;
}

void CDlgSkinDownload::StartWorker() {
  HWND dialog = m_hWnd;
  HWND bar = ::GetDlgItem(m_hWnd, IDC_SKIN_DOWNLOAD_PROGRESS);
  // The worker uses this object's address, target and stop flag, so the object must outlive it. It
  // posts its messages instead of sending them: a sent one would wait for the dialog's thread,
  // which may itself be waiting in JoinWorker.
  worker_ = std::thread([this, dialog, bar] {
    SkinDownloadProgress progress;
    progress.onRange = [bar](int blocks) { ::PostMessage(bar, PBM_SETRANGE32, 0, blocks); };
    progress.onPosition = [bar](int blocks) { ::PostMessage(bar, PBM_SETPOS, blocks, 0); };
    const bool done = DownloadSkinFile(url_, target_, progress, stop_);
    ::PostMessage(dialog, WM_SKIN_DOWNLOAD_DONE, 0, done ? 1 : 0);
  });
}

void CDlgSkinDownload::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

LRESULT CDlgSkinDownload::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam != kStartTimer) break;
      // The timer would repeat, so it is stopped at its first tick.
      KillTimer(kStartTimer);
      if (!worker_.joinable()) StartWorker();
      return 0;
    case WM_SKIN_DOWNLOAD_DONE:
      // The worker has closed (and placed or removed) its file before it posts.
      JoinWorker();
      EndDialog(lParam == 1 ? IDOK : IDCANCEL);
      return 0;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
