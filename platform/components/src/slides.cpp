/*
 * Plays the part of a presentation program behind automation objects. The application object hands
 * out a collection, whose kOpen has an external converter turn a file into a PDF in a temporary
 * folder; kSaveAs on the resulting presentation renders that PDF page by page into JPEG files. The
 * running flag, the open presentations and the formats asked for sit in one process-wide
 * Application under a single mutex. After kQuit the application and collection objects answer with
 * an error until CreateApplication sets the flag again.
 */
#include "plat/slides.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "plat/comobj.h"
#include "plat/debugout.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/pdfpages.h"

namespace plat::slides {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSource = "Slides";

// One opened presentation: its file and the PDF it was turned into.
struct PresentationData {
  std::string file;
  std::string folder;  // temporary: the PDF and the converter's profile
  std::string pdf;
  bool closed = false;
};

struct Application {
  std::mutex lock;
  bool running = false;
  std::vector<std::shared_ptr<PresentationData>> open;
  std::vector<int> formatsAsked;
};

Application& App() {
  static Application* app = new Application;  // objects may outlive static destruction
  return *app;
}

void RemoveFolder(const std::string& folder) {
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}

// Marking the data closed and taking it off the list happen under one lock, so a second close
// returns early and the folder is removed once. The removal waits until the lock is free, since
// deleting files can be slow.
void ClosePresentation(const std::shared_ptr<PresentationData>& data) {
  {
    std::lock_guard<std::mutex> hold(App().lock);
    if (data->closed) return;
    data->closed = true;
    auto& open = App().open;
    open.erase(std::remove(open.begin(), open.end(), data), open.end());
  }
  RemoveFolder(data->folder);
}

void QuitApplication() {
  std::vector<std::shared_ptr<PresentationData>> open;
  {
    std::lock_guard<std::mutex> hold(App().lock);
    // A copy is walked because ClosePresentation takes this same lock and erases from App().open,
    // which would upset a loop over the list itself.
    open = App().open;
    App().running = false;
  }
  for (const auto& data : open) ClosePresentation(data);
}

// Details go into exception when the caller passed one, and DISP_E_EXCEPTION tells it to look
// there. The caller then owns both strings.
HRESULT Raise(EXCEPINFO* exception, const std::string& description) {
  OutputDebugString(("[Slides] " + description + "\n").c_str());
  if (exception) {
    *exception = EXCEPINFO{};
    exception->bstrSource = BstrFromUtf8(kSource);
    exception->bstrDescription = BstrFromUtf8(description);
    exception->scode = E_FAIL;
  }
  return DISP_E_EXCEPTION;
}

// Takes whatever VariantChangeType can turn into text, so a number arrives as its digits. The
// converted BSTR is a separate copy and is cleared after use; on failure text is left as it was.
bool TextArgument(DISPPARAMS* params, UINT index, std::string* text) {
  VARIANT* argument = DispatchArgument(params, index);
  if (!argument) return false;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, argument, 0, VT_BSTR))) return false;
  *text = Utf8FromBstr(converted.bstrVal);
  VariantClear(&converted);
  return true;
}

bool NumberArgument(DISPPARAMS* params, UINT index, LONG* number) {
  VARIANT* argument = DispatchArgument(params, index);
  if (!argument) return false;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, argument, 0, VT_I4))) return false;
  *number = converted.lVal;
  return true;
}

std::string ConverterProgram() {
  const char* named = getenv("PLMT_SLIDES_CONVERTER");
  return named && *named ? named : "soffice";
}

DWORD ConversionLimitMs() {
  const char* named = getenv("PLMT_SLIDES_LIMIT_MS");
  if (!named || !*named) return kDefaultLimitMs;
  // Text without a leading number parses as 0 and, like a negative value, gives the default;
  // "1500ms" counts as 1500.
  const long value = std::strtol(named, nullptr, 10);
  return value > 0 ? static_cast<DWORD>(value) : kDefaultLimitMs;
}

// Turns `file` into a PDF inside a new temporary folder; the folder is the
// caller's to remove (also on failure, when it was made).
bool ConvertToPdf(const std::string& file, PresentationData* data, std::string* error) {
  std::error_code failed;
  if (!fs::is_regular_file(file, failed)) {
    *error = "The presentation file cannot be opened: " + file;
    return false;
  }
  std::string pattern = (fs::temp_directory_path() / "plmt_slides_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *error = "No temporary folder for the conversion";
    return false;
  }
  // mkdtemp has filled in the X characters in place, so pattern is now the real path. Storing it
  // at once lets the caller remove the folder if a later step fails.
  data->folder = pattern;
  // A profile of its own keeps this run apart from an office program already open under the user's
  // profile, which could otherwise take over the request.
  const std::string profile = data->folder + "/profile";
  const std::string output = data->folder + "/pdf";
  fs::create_directories(output, failed);

  ProcessStart start;
  start.program = ConverterProgram();
  start.args = {"--headless", "--norestore", "-env:UserInstallation=file://" + profile, "--convert-to", "pdf",
                "--outdir", output, file};
  DWORD processId = 0;
  HANDLE process = StartProcess(start, &processId);
  if (!process) {
    *error = "The presentation program cannot be started (" + start.program + ")";
    return false;
  }
  const DWORD waited = WaitForSingleObject(process, ConversionLimitMs());
  if (waited != WAIT_OBJECT_0) {
    // The converter runs in a session of its own: its helpers go with it.
    ::kill(-static_cast<pid_t>(processId), SIGKILL);
    TerminateProcess(process, 1);
    // Waiting without a limit is fine after the kill. It makes sure the process has ended before
    // the caller removes the folder it was writing to.
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    *error = "The conversion of " + fs::path(file).filename().string() + " took too long and was stopped";
    return false;
  }
  CloseHandle(process);
  // The output is named after the input's stem, so "deck.v2.pptx" gives "deck.v2.pdf". The exit
  // code is not read: a PDF that opens and has at least one page counts as success.
  data->pdf = output + "/" + fs::path(file).stem().string() + ".pdf";
  PdfPages pages;
  if (!pages.OpenFile(data->pdf) || pages.PageCount() < 1) {
    *error = "The presentation could not be converted: " + fs::path(file).filename().string();
    return false;
  }
  return true;
}

// Pages count from 0 but files from 1, so page 0 becomes Slide1.jpg. The first failure ends the
// run and leaves the pictures already written in the folder.
bool SavePages(const PresentationData& data, const std::string& folder, std::string* error) {
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (!fs::is_directory(folder, failed)) {
    *error = "The folder cannot be made: " + folder;
    return false;
  }
  PdfPages pages;
  if (!pages.OpenFile(data.pdf)) {
    *error = "The presentation's pages cannot be read";
    return false;
  }
  for (int index = 0; index < pages.PageCount(); ++index) {
    PdfPageBitmap page;
    char name[32];
    std::snprintf(name, sizeof name, "Slide%d.jpg", index + 1);
    if (!pages.RenderPage(index, kPageDpi, &page) ||
        !SaveImageFile((fs::path(folder) / name).string(), ImageFromPdfPage(page), ImageFormat::Jpeg, kJpegQuality)) {
      *error = std::string("The page picture cannot be written: ") + name;
      return false;
    }
  }
  return true;
}

// Releasing this object does not close the presentation: App().open still holds the data, so the
// temporary folder stays until kClose or quitting.
class PresentationObject final : public DispatchObject<IDispatch> {
 public:
  explicit PresentationObject(std::shared_ptr<PresentationData> data) : data_(std::move(data)) {}
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT*) override {
    if (result) VariantInit(result);
    {
      // The lock is dropped before the switch because branches below take it again and std::mutex
      // is not recursive.
      std::lock_guard<std::mutex> hold(App().lock);
      if (data_->closed) return Raise(exception, "The presentation is closed");
    }
    switch (id) {
      case kSaveAs: {
        std::string path;
        LONG format = 0;
        if (!TextArgument(params, 0, &path) || !NumberArgument(params, 1, &format)) return DISP_E_PARAMNOTOPTIONAL;
        {
          std::lock_guard<std::mutex> hold(App().lock);
          // Noted before the format is checked, so Status also shows the ones that were turned
          // down.
          App().formatsAsked.push_back(format);
        }
        if (format != kFormatJpegPages) return Raise(exception, "Save format " + std::to_string(format) + " is not offered");
        std::string error;
        if (!SavePages(*data_, path, &error)) return Raise(exception, error);
        return S_OK;
      }
      case kSaved: return S_OK;  // nothing is ever changed, so nothing is asked at closing
      case kClose: ClosePresentation(data_); return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  std::shared_ptr<PresentationData> data_;
};

class PresentationsObject final : public DispatchObject<IDispatch> {
 public:
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT*) override {
    if (result) VariantInit(result);
    {
      std::lock_guard<std::mutex> hold(App().lock);
      if (!App().running) return Raise(exception, "The presentation program has ended");
    }
    switch (id) {
      case kCount: {
        if (!result) return E_POINTER;
        std::lock_guard<std::mutex> hold(App().lock);
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(App().open.size());
        return S_OK;
      }
      case kOpen: {
        std::string file;
        if (!TextArgument(params, 0, &file)) return DISP_E_PARAMNOTOPTIONAL;
        auto data = std::make_shared<PresentationData>();
        data->file = file;
        std::string error;
        // Runs without the lock, so other calls can go on while the converter works. A failed
        // conversion may already have made its folder, hence the RemoveFolder.
        if (!ConvertToPdf(file, data.get(), &error)) {
          RemoveFolder(data->folder);
          return Raise(exception, error);
        }
        {
          std::lock_guard<std::mutex> hold(App().lock);
          App().open.push_back(data);
        }
        if (result) {
          result->vt = VT_DISPATCH;
          return CreateComObjectWith<PresentationObject>(data, reinterpret_cast<void**>(&result->pdispVal));
        }
        return S_OK;
      }
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  // Serves classes whose constructor takes an argument. The temporary reference keeps the object
  // alive through QueryInterface, and Release then leaves only the caller's.
  template <typename T, typename Arg>
  static HRESULT CreateComObjectWith(Arg argument, void** object) {
    T* created = new T(std::move(argument));
    created->AddRef();
    const HRESULT hr = created->QueryInterface(IID_IDispatch, object);
    created->Release();
    return hr;
  }
};

class ApplicationObject final : public DispatchObject<IDispatch> {
 public:
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO* exception,
                 UINT*) override {
    if (result) VariantInit(result);
    {
      std::lock_guard<std::mutex> hold(App().lock);
      if (!App().running) return Raise(exception, "The presentation program has ended");
    }
    switch (id) {
      // The collection keeps no state of its own, so each request can get a new object and they
      // all show the same App().open.
      case kPresentations:
        if (!result) return E_POINTER;
        result->vt = VT_DISPATCH;
        return CreateComObject<PresentationsObject>(IID_IDispatch, reinterpret_cast<void**>(&result->pdispVal));
      case kQuit: QuitApplication(); return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
};

HRESULT CreateApplication(REFIID iid, void** object) {
  {
    std::lock_guard<std::mutex> hold(App().lock);
    App().running = true;  // starts it, or finds the one that runs
  }
  return CreateComObject<ApplicationObject>(iid, object);
}

const ComClassRegistration registration({kSlidesClsid, kSlidesProgId, CreateApplication});

}  // namespace

SlidesStatus Status() {
  std::lock_guard<std::mutex> hold(App().lock);
  SlidesStatus status;
  status.running = App().running;
  for (const auto& data : App().open) status.presentations.push_back(data->file);
  status.formatsAsked = App().formatsAsked;
  return status;
}

void ResetForTest() {
  // QuitApplication takes the lock itself, so it has to run before the guard below.
  QuitApplication();
  std::lock_guard<std::mutex> hold(App().lock);
  App().formatsAsked.clear();
}

}  // namespace plat::slides
