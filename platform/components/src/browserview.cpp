#include "plat/browserview.h"

#include "curl_common.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>

#include "plat/gdi.h"

namespace plat {

namespace {

constexpr UINT kFetchMessage = WM_APP + 0x2A1;
constexpr const char* kClassName = "PlatBrowserView";
constexpr int kStageNavigated = 1;
constexpr int kStageDone = 2;

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string DecodeEntities(const std::string& text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [name, value] : entities) {
        if (text.compare(i, std::strlen(name), name) == 0) {
          out += value;
          i += std::strlen(name);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// Runs of white space become one blank; ends trimmed.
std::string CollapseSpace(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void FindWindowOpens(const std::string& script, std::vector<std::string>* out) {
  for (std::size_t at = script.find("window.open("); at != std::string::npos;
       at = script.find("window.open(", at + 1)) {
    std::size_t p = at + 12;
    while (p < script.size() && std::isspace(static_cast<unsigned char>(script[p]))) ++p;
    if (p >= script.size() || (script[p] != '\'' && script[p] != '"')) continue;
    const std::size_t close = script.find(script[p], p + 1);
    if (close != std::string::npos) out->push_back(script.substr(p + 1, close - p - 1));
  }
}

}  // namespace

HtmlSummary SummariseHtml(const std::string& html) {
  HtmlSummary summary;
  const std::string lower = Lower(html);
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      text += html[i++];
      continue;
    }
    const std::size_t close = html.find('>', i);
    if (close == std::string::npos) break;
    std::string tag = lower.substr(i + 1, close - i - 1);
    const std::size_t nameEnd = tag.find_first_of(" \t\r\n/");
    const std::string name = tag.substr(0, nameEnd);
    i = close + 1;
    if (name == "script" || name == "style" || name == "title") {
      const std::size_t end = lower.find("</" + name, i);
      const std::string inner = html.substr(i, end == std::string::npos ? std::string::npos : end - i);
      if (name == "script") FindWindowOpens(inner, &summary.windowOpens);
      if (name == "title" && summary.title.empty()) summary.title = CollapseSpace(DecodeEntities(inner));
      if (end == std::string::npos) break;
      i = lower.find('>', end);
      i = i == std::string::npos ? html.size() : i + 1;
      continue;
    }
    if (name == "br" || name == "p" || name == "/p" || name == "div" || name == "/div" || name == "li" ||
        name == "tr" || name == "h1" || name == "/h1" || name == "h2" || name == "/h2") {
      text += '\n';
    }
  }
  // Lines of the page's text, each with its blanks collapsed.
  std::string lines;
  std::size_t start = 0;
  const std::string decoded = DecodeEntities(text);
  while (start <= decoded.size()) {
    const std::size_t end = std::min(decoded.find('\n', start), decoded.size());
    const std::string line = CollapseSpace(decoded.substr(start, end - start));
    if (!line.empty()) lines += (lines.empty() ? "" : "\n") + line;
    start = end + 1;
  }
  summary.text = lines;
  return summary;
}

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  CURLU* url = curl_url();
  std::string result = reference;
  if (url && curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) result = text;
    curl_free(text);
  }
  curl_url_cleanup(url);
  return result;
}

// One fetch, shared by the view and its worker thread. The worker posts its
// stages to the view's window with the fetch's number.
struct BrowserView::Fetch {
  HWND target = nullptr;
  LPARAM number = 0;
  std::string url;
  std::atomic<bool> abandoned{false};
  std::mutex mutex;
  bool navigatedPosted = false;
  std::string reached;  // address after redirects
  std::string body;
  std::size_t maxBodyBytes = kDefaultMaxPageBytes;
  bool failed = false;
  bool tooLarge = false;  // the body passed maxBodyBytes: the fetch was stopped

  static size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto* self = static_cast<Fetch*>(context);
    if (self->abandoned) return 0;
    if (size * count > self->maxBodyBytes - self->body.size()) {
      self->tooLarge = true;
      return 0;  // ends the transfer
    }
    self->body.append(data, size * count);
    return size * count;
  }
  static int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Fetch*>(context)->abandoned ? 1 : 0;
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* context) {
    // The blank line that ends a final response's headers: the page is reached.
    auto* self = static_cast<Fetch*>(context);
    if (size * count == 2 && data[0] == '\r' && self->currentCurl) {
      long status = 0;
      curl_easy_getinfo(self->currentCurl, CURLINFO_RESPONSE_CODE, &status);
      if (status < 300 || status >= 400) {
        char* reached = nullptr;
        curl_easy_getinfo(self->currentCurl, CURLINFO_EFFECTIVE_URL, &reached);
        self->Post(kStageNavigated, reached ? reached : self->url.c_str());
      }
    }
    return size * count;
  }

  void Post(int stage, const std::string& reachedUrl) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stage == kStageNavigated) {
        if (navigatedPosted) return;
        navigatedPosted = true;
      }
      reached = reachedUrl;
    }
    if (!abandoned) PostMessage(target, kFetchMessage, WPARAM(stage), number);
  }

  void Run() {
    if (url == "about:blank") {
      Post(kStageNavigated, url);
      Post(kStageDone, url);
      return;
    }
    CURL* curl = curl_easy_init();
    currentCurl = curl;
    CURLcode code = CURLE_FAILED_INIT;
    if (curl) {
      SetWebTransferOptions(curl, url.c_str());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
      curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
      code = curl_easy_perform(curl);
    }
    std::string reachedUrl = url;
    if (curl) {
      char* effective = nullptr;
      if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) reachedUrl = effective;
      currentCurl = nullptr;
      curl_easy_cleanup(curl);
    }
    failed = code != CURLE_OK;
    Post(kStageNavigated, reachedUrl);
    Post(kStageDone, reachedUrl);
  }

  CURL* currentCurl = nullptr;
};

namespace {

LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<BrowserView*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (view && message != WM_NCCREATE) return view->HandleMessage(message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterViewClass() {
  static const bool registered = [] {
    InitCurlOnce();
    WNDCLASS wc{};
    wc.lpfnWndProc = ViewProc;
    wc.lpszClassName = kClassName;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Its fetch message carries an address: never from another program.
    plat::KeepClassPrivate(kClassName);
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
}

LPARAM NextFetchNumber() {
  static std::atomic<LPARAM> next{1};
  return next++;
}

}  // namespace

BrowserView::BrowserView() = default;

BrowserView::~BrowserView() {
  Stop();
  opened_.clear();
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool BrowserView::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  RegisterViewClass();
  hwnd_ = CreateWindowEx(0, kClassName, "", style, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                         this);
  return hwnd_ != nullptr;
}

void BrowserView::Navigate(const std::string& url) {
  bool cancel = false;
  if (events_) events_->OnBeforeNavigate(*this, url, &cancel);
  if (cancel || !hwnd_) return;
  Stop();
  auto fetch = std::make_shared<Fetch>();
  fetch->target = hwnd_;
  fetch->number = NextFetchNumber();
  fetch->url = url;
  fetch->maxBodyBytes = maxPageBytes_;
  fetch_ = fetch;
  pending_ = url;
  busy_ = true;
  std::thread([fetch] { fetch->Run(); }).detach();
}

void BrowserView::Stop() {
  if (fetch_) fetch_->abandoned = true;
  fetch_.reset();
  busy_ = false;
}

void BrowserView::Refresh() {
  if (!location_.empty()) Navigate(location_);
}

void BrowserView::OnFetchStage(int stage) {
  std::shared_ptr<Fetch> fetch = fetch_;
  std::string reached;
  {
    std::lock_guard<std::mutex> lock(fetch->mutex);
    reached = fetch->reached;
  }
  if (stage == kStageNavigated) {
    location_ = reached;
    title_.clear();
    text_.clear();
    documentReady_ = false;
    InvalidateRect(hwnd_, nullptr, TRUE);
    if (events_) events_->OnNavigateComplete(*this, reached);
    return;
  }
  // The worker has finished with the fetch; its body is ours to read.
  const HtmlSummary page =
      fetch->tooLarge ? HtmlSummary{"", "The page is too large to display (more than " +
                                            std::to_string(fetch->maxBodyBytes / 1024) + " KB).", {}}
      : fetch->failed ? HtmlSummary{"", "The page cannot be displayed.", {}}
                      : SummariseHtml(fetch->body);
  title_ = page.title;
  text_ = page.text;
  documentReady_ = true;
  busy_ = false;
  fetch_.reset();
  InvalidateRect(hwnd_, nullptr, TRUE);
  if (events_) events_->OnDocumentComplete(*this, reached);
  for (const std::string& target : page.windowOpens) {
    const std::string address = ResolveUrl(reached, target);
    bool cancel = false;
    if (events_) events_->OnNewWindow(*this, address, &cancel);
    if (cancel) continue;
    auto popup = std::make_unique<BrowserView>();
    // The owner's rules hold for the windows a pop-up opens in turn, and its limits too.
    popup->SetEvents(events_);
    popup->SetMaxPageBytes(maxPageBytes_);
    if (popup->Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{40, 40, 640, 520}, nullptr, 0)) {
      popup->Navigate(address);
      opened_.push_back(std::move(popup));
    }
  }
}

void BrowserView::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT client;
  GetClientRect(hwnd_, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  RECT line = {client.left + 4, client.top + 2, client.right - 4, client.top + 20};
  SetTextColor(dc, RGB(0, 0, 160));
  DrawText(dc, location_.c_str(), -1, &line, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  line.top += 18;
  line.bottom += 18;
  SetTextColor(dc, RGB(0, 0, 0));
  DrawText(dc, title_.c_str(), -1, &line, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  RECT body = {client.left + 4, line.bottom + 6, client.right - 4, client.bottom};
  DrawText(dc, text_.c_str(), -1, &body, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  EndPaint(hwnd_, &paint);
}

LRESULT BrowserView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND self = hwnd_;
  switch (message) {
    case kFetchMessage:
      if (fetch_ && fetch_->number == lParam) OnFetchStage(int(wParam));
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      Stop();
      hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProc(self, message, wParam, lParam);
}

}  // namespace plat
