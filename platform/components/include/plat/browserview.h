// The embedded web view: a child window that fetches a page over HTTP and
// shows its address, title and text. Pages are not rendered as a browser
// would and scripts do not run; a script's request to open a window is
// reported as a new-window event. Events are raised on the window's thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "plat/win.h"

namespace plat {

class BrowserView;

// How much of a page a view keeps by default; a larger page is stopped and an
// error page shown.
inline constexpr std::size_t kDefaultMaxPageBytes = 4u << 20;

// What the owner of a view hears about its navigation.
class BrowserEvents {
 public:
  virtual ~BrowserEvents() = default;
  // Before a navigation starts; setting *cancel stops it.
  virtual void OnBeforeNavigate(BrowserView& /*view*/, const std::string& /*url*/, bool* /*cancel*/) {}
  // The page asks for a new window at `url`; setting *cancel refuses it.
  virtual void OnNewWindow(BrowserView& /*view*/, const std::string& /*url*/, bool* /*cancel*/) {}
  // The server answered: the address is the one reached (after redirects);
  // the document is still loading.
  virtual void OnNavigateComplete(BrowserView& /*view*/, const std::string& /*url*/) {}
  // The whole page has arrived and its document is ready.
  virtual void OnDocumentComplete(BrowserView& /*view*/, const std::string& /*url*/) {}
};

class BrowserView {
 public:
  BrowserView();
  // Destroys the window and every window the page opened; a fetch still
  // running is abandoned.
  ~BrowserView();
  BrowserView(const BrowserView&) = delete;
  BrowserView& operator=(const BrowserView&) = delete;

  // The view as a window (child or pop-up by `style`); false when it cannot be made.
  bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  HWND GetHwnd() const { return hwnd_; }
  void SetEvents(BrowserEvents* events) { events_ = events; }

  // Starts fetching an http or https address (or "about:blank"); returns at once.
  void Navigate(const std::string& url);
  void Stop();
  void Refresh();
  bool IsBusy() const { return busy_; }

  // The most bytes of a page this view keeps (kDefaultMaxPageBytes unless set);
  // windows its pages open get the same.
  void SetMaxPageBytes(std::size_t bytes) { maxPageBytes_ = bytes; }

  // Silent views show no script error boxes (none are shown here either).
  void SetSilent(bool silent) { silent_ = silent; }
  bool GetSilent() const { return silent_; }

  // The address of the current page, its title and its text.
  std::string GetLocationURL() const { return location_; }
  std::string GetLocationName() const { return title_; }
  std::string GetText() const { return text_; }
  // True once the current page has fully arrived.
  bool HasDocument() const { return documentReady_; }

  // Windows this view opened for its pages (pop-ups that were not refused).
  // They report to the same events, so OnNewWindow decides at every level.
  const std::vector<std::unique_ptr<BrowserView>>& OpenedWindows() const { return opened_; }

  // Window procedure plumbing.
  struct Fetch;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint();
  void OnFetchStage(int stage);

  HWND hwnd_ = nullptr;
  BrowserEvents* events_ = nullptr;
  std::shared_ptr<Fetch> fetch_;
  std::string location_, title_, text_, pending_;
  bool busy_ = false;
  bool silent_ = false;
  bool documentReady_ = false;
  std::size_t maxPageBytes_ = kDefaultMaxPageBytes;
  std::vector<std::unique_ptr<BrowserView>> opened_;
};

// The title, readable text and pop-up addresses of an HTML page (also used by tests).
struct HtmlSummary {
  std::string title;
  std::string text;
  std::vector<std::string> windowOpens;  // addresses of window.open('...') calls
};
HtmlSummary SummariseHtml(const std::string& html);
// `reference` resolved against `base` ("/x" on "http://h/a/b" gives "http://h/x").
std::string ResolveUrl(const std::string& base, const std::string& reference);

}  // namespace plat
