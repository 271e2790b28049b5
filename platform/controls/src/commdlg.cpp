// The standard dialogs: open/save file, font, colour, folder and print.
#include "plat/commdlg.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "ctl_common.h"
#include "plat/files.h"
#include "plat/text.h"

// Runs each dialog as a modal, in-memory template and carries the answer back into the caller's
// record. An exported function builds the controls with Builder, puts a small state struct on its
// own stack, and passes its address through Run to a dialog procedure, which fetches it again with
// StateOf on each message. Choices are checked on OK, and an entry that fails leaves the dialog
// open. File errors go through a per-thread code, while folder results are heap objects the caller
// releases with ILFree. Print device contexts are remembered in a mutex-guarded map so their
// output path can be looked up later.
struct PlatItemIdList {
  std::string path;
};

namespace plat::ctl {
namespace {

namespace fs = std::filesystem;

// Kept per thread, so dialogs on two threads do not overwrite each other's code. The dialog entry
// points clear it first, which lets a caller tell a cancelled file dialog (FALSE and 0) from a
// failed one (FALSE and a code).
thread_local DWORD tLastError = 0;

// ----- building dialogs (geometry in dialog units)
struct Builder {
  DialogResource d;
  Builder(const std::string& caption, short cx, short cy) {
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    d.caption = caption;
    d.cx = cx;
    d.cy = cy;
  }
  // Returns the builder itself so that calls can be chained. Items are stored in call order, which
  // is also the order the Tab key follows in a dialog, so moving an Add call changes keyboard
  // navigation.
  Builder& Add(const char* cls, UINT id, DWORD style, short x, short y, short cx, short cy, const std::string& text = "") {
    d.items.push_back(DialogItemResource{cls, id, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | style), 0, x, y, cx, cy, text});
    return *this;
  }
  // Places both buttons from the right edge, so d.cx must be set already. With a width of 280, OK
  // spans 170 to 220 and Cancel 224 to 274, leaving a margin of 6. OK is the default button, so
  // Enter triggers it.
  Builder& Buttons(short y, const char* okText = "OK") {
    Add(WC_BUTTON, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, static_cast<short>(d.cx - 110), y, 50, 14, okText);
    return Add(WC_BUTTON, IDCANCEL, WS_TABSTOP, static_cast<short>(d.cx - 56), y, 50, 14, "Cancel");
  }
};

// Blocks until the procedure calls EndDialog. That is why callers may pass the address of a local
// struct as state and read it as soon as this returns. Callers compare the result with IDOK, so a
// dialog that could not be created is handled like a cancelled one.
INT_PTR Run(const Builder& b, HWND owner, DLGPROC proc, void* state) {
  return DialogBoxIndirectParam(nullptr, &b.d, owner, proc, reinterpret_cast<LPARAM>(state));
}

// WM_INITDIALOG carries the pointer given to Run; it is parked in the window's user slot for later
// messages. Messages that arrive before it find null, which is why every procedure returns FALSE
// on a null state. T must be the type that was passed to Run, as nothing checks the cast.
template <class T>
T* StateOf(HWND dlg, UINT msg, LPARAM lParam) {
  if (msg == WM_INITDIALOG) SetWindowLongPtr(dlg, DWLP_USER, lParam);
  return reinterpret_cast<T*>(GetWindowLongPtr(dlg, DWLP_USER));
}

std::string ItemText(HWND dlg, int id) { return WindowTextOf(GetDlgItem(dlg, id)); }

std::string ListText(HWND list, int index) {
  // The length excludes the terminator, while LB_GETTEXT writes one, hence the extra byte that is
  // trimmed off afterwards. A bad index gives LB_ERR, which is negative, and ends as an empty
  // string.
  const LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The error_code overload keeps a missing or unreadable path from throwing through the dialog
// procedure; such a path simply counts as not a folder.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// An absolute name replaces the folder, so users can type full paths. For example, "/a" and "b"
// give "/a/b", "/" and "b" give "/b", and "/a" with "/etc/x" gives "/etc/x".
std::string Join(const std::string& folder, const std::string& name) {
  if (name.empty()) return folder;
  if (name[0] == '/') return name;
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Sub-folders and (when `patterns` is given) matching files of a folder, sorted.
void ListFolder(const std::string& folder, const std::vector<std::string>* patterns, std::vector<std::string>* folders,
                std::vector<std::string>* files) {
  std::error_code ec;
  // Uses the non-throwing forms throughout: a folder that cannot be opened yields no entries, and
  // an error midway ends the walk with what was found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Names starting with a dot are left out, folders and files alike.
    if (name.empty() || name[0] == '.') continue;
    // A separate error variable is used here because the loop condition tests ec; an entry whose
    // type cannot be read must not end the whole listing.
    std::error_code typeError;
    if (it->is_directory(typeError)) {
      folders->push_back(name);
    } else if (patterns && files) {
      // One matching pattern is enough, and any_of stops there, so a file that matches several
      // patterns is listed once.
      if (std::any_of(patterns->begin(), patterns->end(), [&](const std::string& p) { return WildcardMatch(p, name); }))
        files->push_back(name);
    }
  }
  std::sort(folders->begin(), folders->end());
  if (files) std::sort(files->begin(), files->end());
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The test is <= so that text ending in a separator still gets a last, empty part, which is then
  // dropped. "*.c; *.h;" gives "*.c" and "*.h".
  while (start <= text.size()) {
    const std::size_t end = text.find(separator, start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (!part.empty()) out.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// ======================================================================
// Open and save

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;
};

struct FileDialog {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::vector<FileFilter> filters;
  // Zero-based index into filters, whereas the caller's nFilterIndex counts from one; the
  // conversion happens on the way in and on the way out.
  int filter = 0;
  std::string folder;
  std::vector<std::string> chosen;  // full paths
  std::string typedPattern;         // a pattern typed in the name box, over the filter
};

// The filter is a run of NUL-terminated pairs closed by an empty string. "Text\0*.txt;*.md\0\0"
// becomes one filter named "Text" with two patterns. The caller must supply that final empty
// string, since it is the only thing that stops the walk.
std::vector<FileFilter> ParseFilters(LPCSTR filter) {
  std::vector<FileFilter> out;
  if (!filter) return out;
  const char* p = filter;
  while (*p) {
    FileFilter f;
    f.description = p;
    p += f.description.size() + 1;
    // A description with no pattern after it ends the list and is not added.
    if (!*p) break;
    f.patterns = Split(p, ';');
    p += std::strlen(p) + 1;
    out.push_back(f);
  }
  return out;
}

// Names typed in the name box: one name, or several in double quotes.
std::vector<std::string> ParseNames(const std::string& text) {
  std::vector<std::string> names;
  // Without quotes the whole text is one name, so a name with spaces inside needs no quoting. Only
  // trailing spaces are removed.
  if (text.find('"') == std::string::npos) {
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty()) names.push_back(t);
    return names;
  }
  std::size_t at = 0;
  // Each pass takes one quoted pair and resumes after its closing quote. Text between pairs is
  // ignored, an empty pair is skipped, and an unmatched last quote ends the scan with the names
  // found so far.
  while ((at = text.find('"', at)) != std::string::npos) {
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string::npos) break;
    if (end > at + 1) names.push_back(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return names;
}

// Rebuilds the list from the state, so callers change folder, filter or typedPattern first and
// then call this. A typed pattern wins over the selected filter, and with neither in force "*" is
// used.
void FillFileList(HWND dlg, FileDialog* s) {
  HWND list = GetDlgItem(dlg, PLAT_IDC_FILE_LIST);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> folders, files;
  std::vector<std::string> patterns{"*"};
  if (!s->typedPattern.empty()) {
    patterns = {s->typedPattern};
  } else if (s->filter >= 0 && s->filter < static_cast<int>(s->filters.size())) {
    patterns = s->filters[s->filter].patterns;
  }
  ListFolder(s->folder, &patterns, &folders, &files);
  // The root has no parent, so it gets no way up. Brackets mark folders because the list stores
  // plain text only; IsFolderEntry depends on this form.
  if (s->folder != "/") SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
  for (const std::string& f : folders) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("[" + f + "]").c_str()));
  for (const std::string& f : files) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  SetDlgItemText(dlg, PLAT_IDC_FILE_FOLDER, s->folder.c_str());
}

// Moves only when the target is a folder, otherwise the state and the list stay as they were.
// Canonicalising removes the ".." left by going up: "/home/u/.." becomes "/home", so the path does
// not grow with each step.
void GoTo(HWND dlg, FileDialog* s, const std::string& folder) {
  std::error_code ec;
  std::string canonical = fs::weakly_canonical(folder, ec).string();
  if (ec || canonical.empty()) canonical = folder;
  if (!IsFolder(canonical)) return;
  s->folder = canonical;
  FillFileList(dlg, s);
}

bool IsFolderEntry(const std::string& entry) { return entry.size() >= 2 && entry.front() == '[' && entry.back() == ']'; }

// Copies the selected files into the name box, which is where AcceptNames reads the choice.
// Several names are quoted as "a.txt" "b.txt", the form ParseNames splits again.
void OnListSelection(HWND dlg) {
  HWND list = GetDlgItem(dlg, PLAT_IDC_FILE_LIST);
  std::vector<std::string> names;
  const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // Asking item by item works for both single and extended selection lists, so this needs no
    // knowledge of which kind was built. Errors are negative and count as not selected.
    if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
    const std::string entry = ListText(list, i);
    if (!IsFolderEntry(entry)) names.push_back(entry);
  }
  // When only folders are selected, whatever is in the name box is kept.
  if (names.empty()) return;
  std::string text;
  if (names.size() == 1) {
    text = names[0];
  } else {
    for (const std::string& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
  }
  SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, text.c_str());
}

// The dot must come after the last slash, so "/a.b/notes" has no extension while "/a/notes.txt"
// has one.
bool HasExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Checks the typed names and fills s->chosen; false keeps the dialog open.
bool AcceptNames(HWND dlg, FileDialog* s) {
  const std::vector<std::string> names = ParseNames(ItemText(dlg, PLAT_IDC_FILE_NAME));
  if (names.empty()) return false;
  const DWORD flags = s->ofn->Flags;
  // A single name may be a command rather than a choice: a folder is opened and a wildcard pattern
  // filters the list. Both return false so the dialog stays up. The folder test comes first, so an
  // existing folder is entered even if its name contains "*" or "?".
  if (names.size() == 1) {
    const std::string path = ResolvePath(Join(s->folder, names[0]));
    if (IsFolder(path)) {
      GoTo(dlg, s, path);
      SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, "");
      return false;
    }
    if (names[0].find_first_of("*?") != std::string::npos) {
      // A pattern typed in the name box filters the list.
      s->typedPattern = names[0];
      FillFileList(dlg, s);
      return false;
    }
  }
  // Several names are refused without a message unless the caller asked for multiple selection.
  if (names.size() > 1 && !(flags & OFN_ALLOWMULTISELECT)) return false;
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    std::string path = ResolvePath(Join(s->folder, name));
    // The default extension is added only to a name without one that does not already exist:
    // "notes" with "txt" becomes "notes.txt", but an existing file "notes" is kept as typed. This
    // must run before the checks below, so that they test the final path.
    if (s->ofn->lpstrDefExt && *s->ofn->lpstrDefExt && !HasExtension(path) && !Exists(path))
      path += std::string(".") + (s->ofn->lpstrDefExt[0] == '.' ? s->ofn->lpstrDefExt + 1 : s->ofn->lpstrDefExt);
    paths.push_back(path);
  }
  // All paths must pass before s->chosen is touched, so a refusal at the second file leaves no
  // half-filled choice behind.
  for (const std::string& path : paths) {
    const std::string parent = fs::path(path).parent_path().string();
    // OFN_FILEMUSTEXIST also triggers the folder test, so a missing folder gets its own message
    // instead of "File not found".
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(parent.empty() ? "/" : parent)) {
      MessageBox(dlg, (path + "\nThe path does not exist.\nCheck the path and try again.").c_str(),
                 ItemText(dlg, 0).c_str(), MB_OK | MB_ICONWARNING);
      return false;
    }
    if ((flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
      MessageBox(dlg, (path + "\nFile not found.\nCheck the file name and try again.").c_str(), "Open",
                 MB_OK | MB_ICONWARNING);
      return false;
    }
    // Asked per existing file and only when saving. Any answer but Yes returns to the dialog, so
    // the user can pick another name.
    if (s->save && (flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
        MessageBox(dlg, (path + " already exists.\nDo you want to replace it?").c_str(), "Confirm Save As",
                   MB_YESNO | MB_ICONWARNING) != IDYES)
      return false;
  }
  s->chosen = paths;
  return true;
}

INT_PTR CALLBACK FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<FileDialog>(dlg, msg, lParam);
  if (!s) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      HWND types = GetDlgItem(dlg, PLAT_IDC_FILE_TYPES);
      for (const FileFilter& f : s->filters)
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
      SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(s->filter), 0);
      const std::string initial = s->ofn->lpstrFile ? std::string(s->ofn->lpstrFile) : std::string();
      // Only the last part of the proposed name is shown, cut at either kind of slash; the folder
      // was already worked out by RunFileDialog.
      const std::size_t slash = initial.find_last_of("/\\");
      SetDlgItemText(dlg, PLAT_IDC_FILE_NAME, slash == std::string::npos ? initial.c_str() : initial.c_str() + slash + 1);
      FillFileList(dlg, s);
      SetFocus(GetDlgItem(dlg, PLAT_IDC_FILE_NAME));
      // FALSE tells the dialog manager that focus has been set here. TRUE would move it to the
      // first tab stop, the list.
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        if (AcceptNames(dlg, s)) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == PLAT_IDC_FILE_TYPES && code == CBN_SELCHANGE) {
        s->filter = static_cast<int>(SendDlgItemMessage(dlg, PLAT_IDC_FILE_TYPES, CB_GETCURSEL, 0, 0));
        // A typed pattern outranks the filter in FillFileList, so it must be cleared or picking a
        // type would have no visible effect.
        s->typedPattern.clear();
        FillFileList(dlg, s);
        return TRUE;
      }
      if (id == PLAT_IDC_FILE_LIST && code == LBN_SELCHANGE) {
        OnListSelection(dlg);
        return TRUE;
      }
      if (id == PLAT_IDC_FILE_LIST && code == LBN_DBLCLK) {
        HWND list = GetDlgItem(dlg, PLAT_IDC_FILE_LIST);
        // The caret index gives the item last acted on in extended selection lists too, where a
        // current selection is not a single item.
        const int index = static_cast<int>(SendMessage(list, LB_GETCARETINDEX, 0, 0));
        const std::string entry = ListText(list, index);
        if (IsFolderEntry(entry)) {
          // Strips the brackets: "[src]" becomes "src", and "[..]" becomes "..", which GoTo
          // resolves to the parent. For a file, AcceptNames works from the name box rather than
          // from entry.
          GoTo(dlg, s, Join(s->folder, entry.substr(1, entry.size() - 2)));
        } else if (!entry.empty() && AcceptNames(dlg, s)) {
          EndDialog(dlg, IDOK);
        }
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Writes the choice into the caller's record; false (and the error) when the buffer is too small.
bool StoreChoice(FileDialog* s) {
  OPENFILENAMEA* ofn = s->ofn;
  std::string block;
  WORD offset = 0;
  // One file is stored as its full path. "/tmp/a.txt" gives an offset of 5, the start of "a.txt".
  if (s->chosen.size() == 1) {
    block = s->chosen[0];
    block.push_back('\0');
    const std::size_t slash = s->chosen[0].find_last_of('/');
    offset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
  } else {
    // Several files are stored as the folder, then the bare names, each ended by NUL. "/tmp/a.txt"
    // and "/tmp/b.txt" give "/tmp", "a.txt", "b.txt", with the offset at 5 where the first name
    // starts.
    const std::string folder = fs::path(s->chosen[0]).parent_path().string();
    block = folder;
    block.push_back('\0');
    offset = static_cast<WORD>(folder.size() + 1);
    for (const std::string& path : s->chosen) {
      block += fs::path(path).filename().string();
      block.push_back('\0');
    }
  }
  // Multiple selection callers read until an empty string, so the block gets a second NUL even if
  // one file was picked. This is added before the size test so that the test covers it.
  if (ofn->Flags & OFN_ALLOWMULTISELECT) block.push_back('\0');
  if (!ofn->lpstrFile || block.size() > ofn->nMaxFile) {
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
      // Tells the caller how much room is needed, low byte first: 300 is stored as 0x2C, 0x01. The
      // value is capped because only two bytes are available.
      const std::size_t needed = std::min<std::size_t>(block.size(), 0xFFFF);
      ofn->lpstrFile[0] = static_cast<char>(needed & 0xFF);
      ofn->lpstrFile[1] = static_cast<char>((needed >> 8) & 0xFF);
    }
    tLastError = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(ofn->lpstrFile, block.data(), block.size());
  ofn->nFileOffset = offset;
  const std::string& first = s->chosen[0];
  const std::size_t dot = first.find_last_of('.');
  // Points just past the dot: 7 for "/tmp/a.txt". It is 0 for several files, or when the last dot
  // lies before the file name, as in "/a.b/notes".
  ofn->nFileExtension =
      s->chosen.size() == 1 && dot != std::string::npos && dot >= offset ? static_cast<WORD>(dot + 1) : 0;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::string title = first.substr(offset < first.size() ? offset : 0);
    // One byte is held back for the terminator, which is written separately since the title is
    // copied without one.
    const std::size_t n = Utf8CutLength(title, ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  if (!s->filters.empty()) ofn->nFilterIndex = static_cast<DWORD>(s->filter + 1);
  return true;
}

// Shared by open and save; save changes the captions and turns on the overwrite question. The
// caller's record is written only by StoreChoice, after OK, so cancelling leaves it as it was.
BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save) {
  tLastError = 0;
  if (!ofn) {
    tLastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  FileDialog s;
  s.ofn = ofn;
  s.save = save;
  s.filters = ParseFilters(ofn->lpstrFilter);
  // Zero or an index past the last filter selects the first one. The comparison also covers an
  // empty filter list, where no index is in range.
  s.filter = ofn->nFilterIndex > 0 && ofn->nFilterIndex <= s.filters.size() ? static_cast<int>(ofn->nFilterIndex - 1) : 0;
  std::string initial = ofn->lpstrFile ? ResolvePath(ofn->lpstrFile) : std::string();
  // The starting folder is the caller's initial directory, else the folder of the proposed file,
  // else the current directory. The last also steps in when the chosen one does not exist.
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    s.folder = ResolvePath(ofn->lpstrInitialDir);
  } else if (initial.find('/') != std::string::npos) {
    s.folder = fs::path(initial).parent_path().string();
  }
  std::error_code ec;
  if (s.folder.empty() || !IsFolder(s.folder)) s.folder = fs::current_path(ec).string();
  const std::string caption = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  // The height of a combo box includes its drop-down part, which is why the type box is 80 high in
  // a row of 12. The labels share one id because no code here looks them up.
  Builder b(caption, 280, 200);
  b.Add(WC_STATIC, 0xFFFF, 0, 6, 8, 40, 10, "Look in:")
      .Add(WC_EDIT, PLAT_IDC_FILE_FOLDER, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 50, 6, 224, 12)
      .Add(WC_LISTBOX, PLAT_IDC_FILE_LIST,
           LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | ((ofn->Flags & OFN_ALLOWMULTISELECT) ? LBS_EXTENDEDSEL : 0),
           6, 24, 268, 110)
      .Add(WC_STATIC, 0xFFFF, 0, 6, 142, 44, 10, "File name:")
      .Add(WC_EDIT, PLAT_IDC_FILE_NAME, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 56, 140, 218, 12)
      .Add(WC_STATIC, 0xFFFF, 0, 6, 160, 48, 10, "Files of type:")
      .Add(WC_COMBOBOX, PLAT_IDC_FILE_TYPES, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 56, 158, 218, 80)
      .Buttons(180, save ? "Save" : "Open");
  const INT_PTR result = Run(b, ofn->hwndOwner, &FileDialogProc, &s);
  if (result != IDOK) return FALSE;
  return StoreChoice(&s) ? TRUE : FALSE;
}

// ======================================================================
// Font

const char* const kFaces[] = {"Arial", "Times New Roman", "Courier New", "굴림", "돋음", "Tahoma", "Verdana"};
// Suggestions only: the size box is editable, so other point sizes can be typed.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

struct FontDialog {
  CHOOSEFONTA* cf = nullptr;
};

// Used in both directions between points and pixels, so a size that is loaded and saved goes
// through the same scale. It falls back to 96 when there is no screen DC or it reports nothing
// usable, which also keeps the later division away from zero.
int PixelsPerInch() {
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

INT_PTR CALLBACK FontDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<FontDialog>(dlg, msg, lParam);
  if (!s) return FALSE;
  CHOOSEFONTA* cf = s->cf;
  switch (msg) {
    case WM_INITDIALOG: {
      HWND faces = GetDlgItem(dlg, PLAT_IDC_FONT_FACE);
      for (const char* face : kFaces) SendMessage(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
      HWND sizes = GetDlgItem(dlg, PLAT_IDC_FONT_SIZE);
      for (int size : kSizes)
        SendMessage(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
      std::string face = "Arial";
      int points = 10;
      if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) {
        const LOGFONTA& lf = *cf->lpLogFont;
        // The face array may be full with no terminator, so the length is bounded by its size.
        if (lf.lfFaceName[0]) face = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
        // The sign of lfHeight only says how the height is measured, so it is dropped. At 96
        // pixels per inch, -13 gives 9.75, rounded to 10 points.
        if (lf.lfHeight != 0) points = std::max(1, MulDiv(std::abs(lf.lfHeight), 72, PixelsPerInch()));
        CheckDlgButton(dlg, PLAT_IDC_FONT_BOLD, lf.lfWeight >= FW_BOLD ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, PLAT_IDC_FONT_ITALIC, lf.lfItalic ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, PLAT_IDC_FONT_UNDERLINE, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, PLAT_IDC_FONT_STRIKEOUT, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
      }
      // The face box accepts only listed entries, so a caller's font that is not in the list is
      // added and then selected; otherwise the box would come up blank.
      if (SendMessage(faces, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face.c_str())) < 0) {
        SendMessage(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
        SendMessage(faces, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face.c_str()));
      }
      SetDlgItemText(dlg, PLAT_IDC_FONT_SIZE, std::to_string(points).c_str());
      if (!(cf->Flags & CF_EFFECTS)) {
        ShowWindow(GetDlgItem(dlg, PLAT_IDC_FONT_UNDERLINE), SW_HIDE);
        ShowWindow(GetDlgItem(dlg, PLAT_IDC_FONT_STRIKEOUT), SW_HIDE);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK) {
        const std::string face = ItemText(dlg, PLAT_IDC_FONT_FACE);
        BOOL ok = FALSE;
        int points = static_cast<int>(GetDlgItemInt(dlg, PLAT_IDC_FONT_SIZE, &ok, FALSE));
        if (!ok || points <= 0 || face.empty()) return TRUE;  // stays open until the entry is sound
        // std::clamp needs its low bound not to exceed the high one. Raising the upper bound to
        // the minimum ensures that: limits of 12 and 0 act as 12 and 12.
        if (cf->Flags & CF_LIMITSIZE) points = std::clamp(points, cf->nSizeMin, std::max(cf->nSizeMin, cf->nSizeMax));
        if (cf->lpLogFont) {
          LOGFONTA& lf = *cf->lpLogFont;
          // Negative means character height rather than cell height. At 96 pixels per inch, 10
          // points give -13, which loads as 10 again. Width 0 lets the font mapper choose the
          // matching width.
          lf.lfHeight = -MulDiv(points, PixelsPerInch(), 72);
          lf.lfWidth = 0;
          lf.lfWeight = IsDlgButtonChecked(dlg, PLAT_IDC_FONT_BOLD) ? FW_BOLD : FW_NORMAL;
          lf.lfItalic = IsDlgButtonChecked(dlg, PLAT_IDC_FONT_ITALIC) ? 1 : 0;
          // Without CF_EFFECTS these boxes are hidden, so the caller's own underline and strikeout
          // values are left alone.
          if (cf->Flags & CF_EFFECTS) {
            lf.lfUnderline = IsDlgButtonChecked(dlg, PLAT_IDC_FONT_UNDERLINE) ? 1 : 0;
            lf.lfStrikeOut = IsDlgButtonChecked(dlg, PLAT_IDC_FONT_STRIKEOUT) ? 1 : 0;
          }
          const std::size_t n = Utf8CutLength(face, sizeof lf.lfFaceName - 1);
          // Clearing the array first supplies the terminator, as at most size minus one bytes are
          // copied, and removes any remains of a longer old name.
          std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
          std::memcpy(lf.lfFaceName, face.data(), n);
        }
        // The record holds tenths of a point, so 10 points are stored as 100.
        cf->iPointSize = points * 10;
        cf->nFontType = SCREEN_FONTTYPE;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// ======================================================================
// Colour

const COLORREF kBasic[16] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(128, 128, 0),
                             RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128),   RGB(192, 192, 192),
                             RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),     RGB(255, 255, 0),
                             RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255),   RGB(255, 255, 255)};

struct ColourDialog {
  CHOOSECOLORA* cc = nullptr;
};

// The three number boxes are the working colour. A swatch click only fills them, and OK reads them
// back, so typed and picked colours take the same route.
void ShowColour(HWND dlg, COLORREF c) {
  SetDlgItemInt(dlg, PLAT_IDC_COLOR_RED, GetRValue(c), FALSE);
  SetDlgItemInt(dlg, PLAT_IDC_COLOR_GREEN, GetGValue(c), FALSE);
  SetDlgItemInt(dlg, PLAT_IDC_COLOR_BLUE, GetBValue(c), FALSE);
}

INT_PTR CALLBACK ColourDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ColourDialog>(dlg, msg, lParam);
  if (!s) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      ShowColour(dlg, (s->cc->Flags & CC_RGBINIT) ? s->cc->rgbResult : RGB(0, 0, 0));
      return TRUE;
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Swatch ids are consecutive, so the distance from the first one is the index into kBasic.
      // The range test keeps other owner-drawn controls away from the table.
      const int index = static_cast<int>(dis->CtlID) - PLAT_IDC_COLOR_BASIC;
      if (index < 0 || index >= 16) return FALSE;
      FillSolid(dis->hDC, dis->rcItem, kBasic[index]);
      FrameSolid(dis->hDC, dis->rcItem, (dis->itemState & ODS_FOCUS) ? kAccent : kBorder);
      SetWindowLongPtr(dlg, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= PLAT_IDC_COLOR_BASIC && id < PLAT_IDC_COLOR_BASIC + 16) {
        ShowColour(dlg, kBasic[id - PLAT_IDC_COLOR_BASIC]);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == IDOK) {
        BOOL r = FALSE, g = FALSE, b = FALSE;
        const UINT red = GetDlgItemInt(dlg, PLAT_IDC_COLOR_RED, &r, FALSE);
        const UINT green = GetDlgItemInt(dlg, PLAT_IDC_COLOR_GREEN, &g, FALSE);
        const UINT blue = GetDlgItemInt(dlg, PLAT_IDC_COLOR_BLUE, &b, FALSE);
        // An empty box fails its flag, and the range is checked because RGB keeps only the low
        // byte: 256 would otherwise turn into 0.
        if (!r || !g || !b || red > 255 || green > 255 || blue > 255) return TRUE;  // stays open
        s->cc->rgbResult = RGB(red, green, blue);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ======================================================================
// Folder

struct FolderDialog {
  BROWSEINFOA* bi = nullptr;
  // Starts as the folder to show, follows the browsing, and holds the final choice after OK.
  std::string folder;
};

void FillFolderList(HWND dlg, FolderDialog* s) {
  HWND list = GetDlgItem(dlg, PLAT_IDC_FOLDER_LIST);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> folders;
  ListFolder(s->folder, nullptr, &folders, nullptr);
  if (s->folder != "/") SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
  for (const std::string& f : folders) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  SetDlgItemText(dlg, PLAT_IDC_FOLDER_PATH, s->folder.c_str());
}

// A path that cannot be resolved or is not a folder is ignored, with no list change and no
// callback. The state and list are updated before the callback, so it sees the dialog already in
// the new folder.
void FolderGoTo(HWND dlg, FolderDialog* s, const std::string& path) {
  std::error_code ec;
  std::string canonical = fs::weakly_canonical(ResolvePath(path), ec).string();
  if (ec || !IsFolder(canonical)) return;
  s->folder = canonical;
  FillFolderList(dlg, s);
  if (s->bi->lpfn) {
    // This item lives on the stack for the length of the call only; the callback must not keep or
    // free it.
    PlatItemIdList item{s->folder};
    s->bi->lpfn(dlg, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&item), s->bi->lParam);
  }
}

INT_PTR CALLBACK FolderDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<FolderDialog>(dlg, msg, lParam);
  if (!s) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      FillFolderList(dlg, s);
      // Sent after the list is filled and the state is stored, so the callback can answer with
      // BFFM_SETSELECTIONA straight away and have it take effect.
      if (s->bi->lpfn) s->bi->lpfn(dlg, BFFM_INITIALIZED, 0, s->bi->lParam);
      return TRUE;
    case BFFM_SETSELECTIONA:
      if (lParam) FolderGoTo(dlg, s, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == PLAT_IDC_FOLDER_LIST && code == LBN_DBLCLK) {
        HWND list = GetDlgItem(dlg, PLAT_IDC_FOLDER_LIST);
        const std::string entry = ListText(list, static_cast<int>(SendMessage(list, LB_GETCARETINDEX, 0, 0)));
        if (!entry.empty()) FolderGoTo(dlg, s, Join(s->folder, entry));
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == IDOK) {
        // A typed path, else the selected sub-folder, else the folder shown.
        std::string chosen = ResolvePath(ItemText(dlg, PLAT_IDC_FOLDER_PATH));
        // An unchanged path means the user did not type one, so the list selection counts. With
        // "/home" shown and "u" selected, the choice is "/home/u". With no selection the index is
        // negative and "/home" itself is chosen.
        if (chosen == s->folder) {
          HWND list = GetDlgItem(dlg, PLAT_IDC_FOLDER_LIST);
          const int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
          if (sel >= 0) chosen = Join(s->folder, ListText(list, sel));
        }
        std::error_code ec;
        // Join leaves an absolute path as it is. Canonicalising turns a selected ".." into the
        // real parent before it is tested and stored.
        chosen = fs::weakly_canonical(Join(s->folder, chosen), ec).string();
        if (ec || !IsFolder(chosen)) return TRUE;
        s->folder = chosen;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ======================================================================
// Print

struct PrintDialog {
  PRINTDLGA* pd = nullptr;
  std::string output;
};

// Guards the map from Outputs; take it before any access there. Both objects are allocated once
// and never destroyed, so they stay usable for code that runs during program exit.
std::mutex& OutputMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<HDC, std::string>& Outputs() {
  static auto* m = new std::map<HDC, std::string>;
  return *m;
}

INT_PTR CALLBACK PrintDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<PrintDialog>(dlg, msg, lParam);
  if (!s) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemText(dlg, PLAT_IDC_PRINT_FILE, s->output.c_str());
      // A caller that leaves the count at 0 sees 1, since OK refuses 0.
      SetDlgItemInt(dlg, PLAT_IDC_PRINT_COPIES, std::max<UINT>(1, s->pd->nCopies), FALSE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK) {
        const std::string output = ItemText(dlg, PLAT_IDC_PRINT_FILE);
        BOOL ok = FALSE;
        const UINT copies = GetDlgItemInt(dlg, PLAT_IDC_PRINT_COPIES, &ok, FALSE);
        if (output.empty() || !ok || copies == 0) return TRUE;
        s->output = ResolvePath(output);
        // Capped before narrowing, because 65536 would become 0 in a WORD.
        s->pd->nCopies = static_cast<WORD>(std::min<UINT>(copies, 0xFFFF));
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace
}  // namespace plat::ctl

using namespace plat::ctl;

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return tLastError; }

// The record is both input and output: the procedure writes the font into it on OK, and cancelling
// leaves it untouched.
BOOL ChooseFontA(LPCHOOSEFONTA cf) {
  tLastError = 0;
  if (!cf) return FALSE;
  FontDialog s{cf};
  Builder b("Font", 220, 120);
  b.Add(WC_STATIC, 0xFFFF, 0, 6, 6, 60, 10, "Font:")
      .Add(WC_COMBOBOX, PLAT_IDC_FONT_FACE, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 18, 120, 90)
      .Add(WC_STATIC, 0xFFFF, 0, 134, 6, 40, 10, "Size:")
      .Add(WC_COMBOBOX, PLAT_IDC_FONT_SIZE, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 134, 18, 40, 90)
      .Add(WC_BUTTON, PLAT_IDC_FONT_BOLD, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 40, 60, 12, "Bold")
      .Add(WC_BUTTON, PLAT_IDC_FONT_ITALIC, BS_AUTOCHECKBOX | WS_TABSTOP, 70, 40, 60, 12, "Italic")
      .Add(WC_BUTTON, PLAT_IDC_FONT_UNDERLINE, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 56, 60, 12, "Underline")
      .Add(WC_BUTTON, PLAT_IDC_FONT_STRIKEOUT, BS_AUTOCHECKBOX | WS_TABSTOP, 70, 56, 60, 12, "Strikeout")
      .Buttons(100);
  return Run(b, cf->hwndOwner, &FontDialogProc, &s) == IDOK;
}

BOOL ChooseColorA(LPCHOOSECOLORA cc) {
  tLastError = 0;
  if (!cc) return FALSE;
  ColourDialog s{cc};
  Builder b("Color", 180, 110);
  // Two rows of eight swatches. Index 9, for example, lands in the second row and second column,
  // at x 26 and y 22. The ids must stay consecutive for the drawing and click code.
  for (int i = 0; i < 16; ++i)
    b.Add(WC_BUTTON, static_cast<UINT>(PLAT_IDC_COLOR_BASIC + i), BS_OWNERDRAW | WS_TABSTOP,
          static_cast<short>(6 + (i % 8) * 20), static_cast<short>(6 + (i / 8) * 16), 16, 12);
  b.Add(WC_STATIC, 0xFFFF, 0, 6, 44, 30, 10, "Red:")
      .Add(WC_EDIT, PLAT_IDC_COLOR_RED, ES_NUMBER | WS_BORDER | WS_TABSTOP, 40, 42, 30, 12)
      .Add(WC_STATIC, 0xFFFF, 0, 6, 58, 30, 10, "Green:")
      .Add(WC_EDIT, PLAT_IDC_COLOR_GREEN, ES_NUMBER | WS_BORDER | WS_TABSTOP, 40, 56, 30, 12)
      .Add(WC_STATIC, 0xFFFF, 0, 6, 72, 30, 10, "Blue:")
      .Add(WC_EDIT, PLAT_IDC_COLOR_BLUE, ES_NUMBER | WS_BORDER | WS_TABSTOP, 40, 70, 30, 12)
      .Buttons(90);
  return Run(b, cc->hwndOwner, &ColourDialogProc, &s) == IDOK;
}

// Returns a new item the caller must release with ILFree, or null when the dialog is cancelled or
// fails.
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA bi) {
  tLastError = 0;
  if (!bi) return nullptr;
  FolderDialog s;
  s.bi = bi;
  std::error_code ec;
  s.folder = bi->pidlRoot ? bi->pidlRoot->path : fs::current_path(ec).string();
  const std::string caption = bi->lpszTitle && *bi->lpszTitle ? bi->lpszTitle : "Browse For Folder";
  Builder b(caption, 220, 170);
  b.Add(WC_EDIT, PLAT_IDC_FOLDER_PATH, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 6, 208, 12)
      .Add(WC_LISTBOX, PLAT_IDC_FOLDER_LIST, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 24, 208, 120)
      .Buttons(150);
  if (Run(b, bi->hwndOwner, &FolderDialogProc, &s) != IDOK) return nullptr;
  // The display name is just the last part of the path. The caller's buffer must hold MAX_PATH
  // bytes, as no size is passed in.
  if (bi->pszDisplayName) {
    const std::string name = fs::path(s.folder).filename().string();
    const std::size_t n = plat::Utf8CutLength(name, MAX_PATH - 1);
    std::memcpy(bi->pszDisplayName, name.data(), n);
    bi->pszDisplayName[n] = '\0';
  }
  return plat::ItemIdListFromPath(s.folder);
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path) {
  if (!list || !path) return FALSE;
  // The buffer is taken to be MAX_PATH bytes with the terminator, so the longest path that fits
  // has MAX_PATH - 1. A longer one gives an empty string and FALSE rather than a cut path.
  if (list->path.size() >= MAX_PATH) {
    path[0] = '\0';
    return FALSE;
  }
  std::memcpy(path, list->path.c_str(), list->path.size() + 1);
  return TRUE;
}

// Pairs with the new in ItemIdListFromPath. Null is accepted, as delete ignores it.
void ILFree(PIDLIST_ABSOLUTE list) { delete list; }

BOOL PrintDlgA(LPPRINTDLGA pd) {
  tLastError = 0;
  if (!pd) return FALSE;
  PrintDialog s;
  s.pd = pd;
  std::error_code ec;
  s.output = (fs::current_path(ec) / "print.png").string();
  // PD_RETURNDEFAULT skips the dialog and goes on with "print.png" in the current directory.
  if (!(pd->Flags & PD_RETURNDEFAULT)) {
    Builder b("Print", 220, 80);
    b.Add(WC_STATIC, 0xFFFF, 0, 6, 8, 50, 10, "Printer:")
        .Add(WC_STATIC, 0xFFFF, 0, 60, 8, 150, 10, "Print to file")
        .Add(WC_STATIC, 0xFFFF, 0, 6, 24, 50, 10, "File:")
        .Add(WC_EDIT, PLAT_IDC_PRINT_FILE, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 22, 154, 12)
        .Add(WC_STATIC, 0xFFFF, 0, 6, 40, 50, 10, "Copies:")
        .Add(WC_EDIT, PLAT_IDC_PRINT_COPIES, ES_NUMBER | WS_BORDER | WS_TABSTOP, 60, 38, 30, 12)
        .Buttons(60, "Print");
    if (Run(b, pd->hwndOwner, &PrintDialogProc, &s) != IDOK) return FALSE;
  }
  pd->Flags |= PD_PRINTTOFILE;
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    pd->hDC = CreateDC("PRINTFILE", "Print to file", s.output.c_str(), nullptr);
    if (!pd->hDC) return FALSE;
    std::lock_guard<std::mutex> lock(OutputMutex());
    // Recorded under the handle so PrintOutputOf can find the file later. Assignment replaces an
    // old entry if the same handle value comes round again.
    Outputs()[pd->hDC] = s.output;
  }
  return TRUE;
}

namespace plat {

COLORREF BasicColour(int index) { return index >= 0 && index < 16 ? ctl::kBasic[index] : CLR_INVALID; }

PIDLIST_ABSOLUTE ItemIdListFromPath(const std::string& path) { return new PlatItemIdList{path}; }

// Copies the path while the lock is held, so the result stays valid if another thread changes the
// map. An unknown handle gives an empty string.
std::string PrintOutputOf(HDC printer) {
  std::lock_guard<std::mutex> lock(ctl::OutputMutex());
  auto it = ctl::Outputs().find(printer);
  return it == ctl::Outputs().end() ? std::string() : it->second;
}

}  // namespace plat
