// Document files, their programs and printing.
#include "DocFileHelper.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <initializer_list>

#include "plat/files.h"
#include "plat/printers.h"
#include "plat/registry.h"

namespace {

// Each program has a subkey here named after its executable, and the default value of that subkey
// holds the path. That is why the reads below pass an empty value name.
constexpr const char* kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr const char* kImagePrinterKey = "SOFTWARE\\ActMask Image Virtual Printer SDK";

// Extensions are listed without the dot. The array sizes must match the entries: a size left too
// large fills the rest with null pointers, which the comparison in ExtensionIn would then read.
constexpr std::array<const char*, 18> kPictures = {"bmp", "gif", "jpg", "jpeg", "png", "ico", "tif", "tiff", "tga",
                                                   "pcx", "wbmp", "wmf", "emf", "jp2", "jpc", "pnm", "pgm", "ppm"};
constexpr std::array<const char*, 13> kDocuments = {"doc", "docx", "xls", "xlsx", "ppt", "pptx", "hwp",
                                                    "txt", "gul", "pdf", "rtf", "dwg", "swf"};
constexpr std::array<const char*, 7> kMedia = {"avi", "mp4", "flv", "f4v", "fla", "mp3", "wmv"};

// Case is ignored, so Report.PDF matches pdf. A name without an extension matches no list.
template <class List>
bool ExtensionIn(const std::string& name, const List& list) {
  const std::string ext = CDocFileHelper::ExtensionOf(name);
  return !ext.empty() &&
         std::any_of(list.begin(), list.end(), [&](const char* e) { return strcasecmp(ext.c_str(), e) == 0; });
}

bool ExtensionIs(const std::string& name, std::initializer_list<const char*> list) {
  return ExtensionIn(name, list);
}

// Reads a value of up to 1023 bytes; a longer one fails like a missing one. The output is assigned
// only on success.
bool ReadValue(HKEY root, const std::string& path, const char* value, std::string& out, DWORD* type = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char data[1024] = {};
  DWORD bytes = sizeof data - 1;
  DWORD kind = 0;
  const bool ok = RegQueryValueEx(key, value, nullptr, &kind, reinterpret_cast<BYTE*>(data), &bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!ok) return false;
  // A string's size normally counts its terminating null, so REG_SZ is cut at the first null.
  // Other kinds keep their raw bytes: a DWORD arrives as four characters.
  out.assign(data, kind == REG_SZ ? ::strnlen(data, bytes) : bytes);
  if (type) *type = kind;
  return true;
}

// Tests only that the path exists, so a folder passes too.
bool FileExists(const std::string& path) {
  return !path.empty() && ::access(plat::ResolvePath(path).c_str(), F_OK) == 0;
}

// The program path of a registry value: quotes removed, "%ProgramFiles%"
// replaced by the program-files folder with a trailing separator.
std::string ProgramPath(std::string value) {
  value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
  const std::string token = "%ProgramFiles%";
  if (const std::size_t at = value.find(token); at != std::string::npos) {
    std::string folder = plat::GetKnownFolder(CSIDL_PROGRAM_FILES);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    value.replace(at, token.size(), folder);
  }
  return value;
}

struct HwpKey {
  const char* path;
  const char* value;
  const char* program;  // the program of the folder named, or null for a full path
};
// The order is part of the behaviour: FindHwpProgram takes the first entry that names an existing
// file, and FindHwpInstallIndex returns the position itself. Inserting or moving an entry changes
// both.
constexpr std::array<HwpKey, 10> kHwpKeys = {{
    {"SOFTWARE\\HNC\\Shared", "HNC Path", "%s\\Hwp\\hwp.exe"},
    {"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_normal", "FilePath", nullptr},
    {"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_office", "FilePath", nullptr},
    {"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_pdf", "FilePath", nullptr},
    {"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_normal", "FilePath", nullptr},
    {"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_office", "FilePath", nullptr},
    {"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_pdf", "FilePath", nullptr},
    {"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2007", "FilePath", nullptr},
    {"SOFTWARE\\HNC\\Shared\\Install Information\\Hwp2004", "Path", "%shwp.exe"},
    {"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp80", "FilePath", nullptr},
}};

// The program a Hangul key names, "" when it names no existing file.
std::string HwpProgramOf(const HwpKey& key) {
  std::string value;
  if (!ReadValue(HKEY_LOCAL_MACHINE, key.path, key.value, value)) return {};
  std::string program = value;
  // The placeholder is filled in by joining strings. A value of C:\HNC with %s\Hwp\hwp.exe gives
  // C:\HNC\Hwp\hwp.exe, while %shwp.exe relies on the value ending in a separator. Entries without
  // a pattern hold the full path already.
  if (key.program) {
    const std::string pattern = key.program;
    program = pattern.substr(0, 2) == "%s" ? value + pattern.substr(2) : pattern;
  }
  return FileExists(program) ? program : std::string();
}

// Accepts both separators, and gives back the whole text when there is none.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDocFileHelper::~CDocFileHelper() {
  // Closing the handle does not stop an installer that is still running.
  if (installer_) CloseHandle(installer_);
}

// Takes what follows the last dot: archive.tar.gz gives gz, and a name ending in a dot gives an
// empty string.
std::string CDocFileHelper::ExtensionOf(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CDocFileHelper::NameWithoutExtension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool CDocFileHelper::IsSupportedDocument(const std::string& name) {
  return ExtensionIn(name, kPictures) || ExtensionIn(name, kDocuments);
}
bool CDocFileHelper::IsSupportedDocumentOrMedia(const std::string& name) {
  return IsSupportedDocument(name) || IsMedia(name);
}
bool CDocFileHelper::IsMedia(const std::string& name) { return ExtensionIn(name, kMedia); }
bool CDocFileHelper::IsPicture(const std::string& name) { return ExtensionIn(name, kPictures); }
bool CDocFileHelper::IsWordProcessorFile(const std::string& name) { return ExtensionIs(name, {"hwp"}); }
bool CDocFileHelper::IsPresentation(const std::string& name) { return ExtensionIs(name, {"ppt", "pptx"}); }
bool CDocFileHelper::IsWordProcessorOrOlder(const std::string& name) { return ExtensionIs(name, {"hwp", "gul"}); }
bool CDocFileHelper::IsPdf(const std::string& name) { return ExtensionIs(name, {"pdf"}); }
bool CDocFileHelper::IsFlashMovie(const std::string& name) { return ExtensionIs(name, {"swf"}); }
bool CDocFileHelper::IsScenario(const std::string& name) { return ExtensionIs(name, {"vrs"}); }

// Unlike the test in IsProgramInstalled, this cleans the value through ProgramPath first, so a
// quoted path or one with %ProgramFiles% can be found.
std::string CDocFileHelper::AppPathProgram(const char* exe) {
  std::string value;
  if (!ReadValue(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + exe, "", value)) return {};
  const std::string program = ProgramPath(value);
  return FileExists(program) ? program : std::string();
}

bool CDocFileHelper::IsProgramInstalled(const std::string& name) {
  // The existence test takes the value unchanged.
  auto installed = [](const char* exe) {
    std::string value;
    return ReadValue(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + exe, "", value) && FileExists(value);
  };
  // Either the Microsoft program or soffice.exe is enough for the office formats.
  if (ExtensionIs(name, {"doc", "docx"})) return installed("Winword.exe") || installed("soffice.exe");
  if (ExtensionIs(name, {"xls", "xlsx"})) return installed("excel.exe") || installed("soffice.exe");
  if (ExtensionIs(name, {"ppt", "pptx"})) return installed("powerpnt.exe") || installed("soffice.exe");
  if (ExtensionIs(name, {"hwp"})) {
    std::string program;
    return FindHwpProgram(program);
  }
  // Other extensions are not checked against any program and count as installed.
  return true;
}

// False tells PlanPrint to leave the file to the shell's print verb. True normally comes with a
// program path, except for pdf, where the path stays empty.
bool CDocFileHelper::GetPrintProgram(const std::string& name, std::string& program) {
  program.clear();
  auto office = [&](const char* microsoft) {
    // An installed Microsoft program gives false on purpose: with Word present, report.docx goes
    // to the shell, and soffice.exe is used only when Word is missing.
    if (!AppPathProgram(microsoft).empty()) return false;  // the shell's print verb
    program = AppPathProgram("soffice.exe");
    return !program.empty();
  };
  if (ExtensionIs(name, {"doc", "docx"})) return office("Winword.exe");
  if (ExtensionIs(name, {"xls", "xlsx"})) return office("excel.exe");
  if (ExtensionIs(name, {"ppt", "pptx"})) return office("powerpnt.exe");
  if (ExtensionIs(name, {"hwp", "gul"})) return FindHwpProgram(program);
  if (ExtensionIs(name, {"pdf"})) return true;
  if (ExtensionIs(name, {"txt", "ini", "inf"})) {
    program = AppPathProgram("wordpad.exe");
    return !program.empty();
  }
  return false;
}

// When nothing is found, program ends up empty, because each try overwrites it.
bool CDocFileHelper::FindHwpProgram(std::string& program) {
  for (const HwpKey& key : kHwpKeys) {
    program = HwpProgramOf(key);
    if (!program.empty()) return true;
  }
  return false;
}

// Looks at positions 0 to 8 of the table and returns the first that names an existing file, or -1.
// The last entry is outside this range.
int CDocFileHelper::FindHwpInstallIndex() {
  for (int i = 0; i <= 8; ++i)
    if (!HwpProgramOf(kHwpKeys[static_cast<std::size_t>(i)]).empty()) return i;
  return -1;
}

bool CDocFileHelper::IsImagePrinterInstalled() {
  HANDLE printer = nullptr;
  // Being able to open the printer by name is the test; the handle is not needed further.
  if (!OpenPrinter(kImagePrinter, &printer, nullptr)) return false;
  ClosePrinter(printer);
  return true;
}

bool CDocFileHelper::RunImagePrinterInstaller(const std::string& installer, const std::string& password) {
  // Only one installer is tracked, so the handle of an earlier run is released before it is
  // replaced.
  if (installer_) CloseHandle(installer_), installer_ = nullptr;
  // An argument vector: the password is one argument whatever it holds.
  installer_ = plat::StartProcess({plat::ResolvePath(installer), {"/VERYSILENT", "/DISABLEPOPS", "/PASSWORD=" + password}, ""});
  // True means the installer was started, not that it finished; InstallerExitCode tells when it
  // has.
  return installer_ != nullptr;
}

// Returns -1 when no installer was started, when its code cannot be read and while it is still
// running, so it can be called repeatedly without blocking.
int CDocFileHelper::InstallerExitCode() {
  DWORD code = STILL_ACTIVE;
  if (!installer_ || !GetExitCodeProcess(installer_, &code) || code == STILL_ACTIVE) return -1;
  return static_cast<int>(code);
}

bool CDocFileHelper::ReadImagePrinterSettings(std::string& windowTitle, std::string& outputFolder) {
  std::string mode;
  if (!ReadValue(HKEY_LOCAL_MACHINE, kImagePrinterKey, "TagWndTitle", windowTitle)) return false;
  // The mode is compared as a raw byte: a DWORD of 1 has 1 as its first byte on a little-endian
  // machine, whereas the text "1" would not pass.
  if (!ReadValue(HKEY_LOCAL_MACHINE, kImagePrinterKey, "TransMode", mode) || mode.empty() || mode[0] != 1) return false;
  return ReadValue(HKEY_CURRENT_USER, kImagePrinterKey, "OutputFolder", outputFolder);
}

bool CDocFileHelper::WriteResizingMode(int flag) {
  HKEY key = nullptr;
  // The key is opened, not created, so this fails where the printer software has left no settings
  // for the user.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kImagePrinterKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  // Any nonzero flag is stored as 1.
  const DWORD value = flag ? 1 : 0;
  const bool ok = RegSetValueEx(key, "ResizingMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                      ERROR_SUCCESS &&
                  RegFlushKey(key) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

std::string CDocFileHelper::GetDefaultPrinterName() {
  char name[260] = {};
  DWORD size = sizeof name;
  return GetDefaultPrinter(name, &size) ? std::string(name) : std::string();
}

// The leading colons select the system function; without them the method would call itself. A null
// name gives false.
bool CDocFileHelper::SetDefaultPrinter(const char* name) { return name && ::SetDefaultPrinter(name); }

CDocFileHelper::PrintPlan CDocFileHelper::PlanPrint(const std::string& file) {
  PrintPlan plan;
  std::string program;
  if (!GetPrintProgram(file, program)) return plan;  // the shell's print verb
  // This test comes before the extensions because soffice.exe takes different switches: a docx
  // printed through it needs -pt, not /p.
  if (strcasecmp(FileNameOf(program).c_str(), "soffice.exe") == 0) {
    plan.kind = PrintPlan::kRun;
    plan.program = program;
    plan.args = {"-pt", "Printer", file};
  } else if (ExtensionIs(file, {"txt", "ini", "inf", "ppt", "pptx", "rtf", "hwp"})) {
    plan.kind = PrintPlan::kRun;
    plan.program = program;
    plan.args = {"/p", file};
  } else if (ExtensionIs(file, {"doc", "docx"})) {
    plan.kind = PrintPlan::kWord;
    plan.program = program;
    plan.args = {file};
  } else if (ExtensionIs(file, {"xls", "xlsx"})) {
    plan.kind = PrintPlan::kSpreadsheet;
  } else if (ExtensionIs(file, {"pdf"})) {
    plan.kind = PrintPlan::kPdfDetached;
    plan.program = program;
    plan.args = {"/p", "/h", file};
  }
  return plan;
}

// Carries out the plan without waiting for the printing. Success means that a process was started
// or the shell was asked, not that a page came out.
bool CDocFileHelper::PrintDocument(const std::string& file) {
  const PrintPlan plan = PlanPrint(file);
  auto shellPrint = [&] {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = "print";
    info.lpFile = file.c_str();
    info.nShow = SW_HIDE;
    ShellExecuteEx(&info);
    return true;  // whatever the shell answers
  };
  auto run = [&](const PrintPlan& p) {
    HANDLE process = plat::StartProcess({p.program, p.args, ""});
    if (!process) return false;
    // Releasing the handle leaves the started program running.
    CloseHandle(process);
    return true;
  };
  switch (plan.kind) {
    case PrintPlan::kShellPrint: return shellPrint();
    case PrintPlan::kRun: return run(plan);
    // No word-processor or spreadsheet automation is registered here: the
    // word route falls back to the program with the file, the spreadsheet
    // route fails.
    case PrintPlan::kWord: return run(plan);
    case PrintPlan::kSpreadsheet: return false;
    case PrintPlan::kPdfDetached:
      // PlanPrint leaves the program empty for a pdf, so the file goes on to the shell's print
      // verb.
      if (!plan.program.empty() && run(plan)) return true;
      return shellPrint();
  }
  return false;
}
