// CDocFileHelper: what the document dialogs need to know about local
// document files and the programs that open and print them: file-kind tests
// by extension, the programs found through App Paths and the Hangul keys,
// the image printer's settings and installer, the default printer, and the
// print command of each document kind. No operation shows a message; each
// reports by its result.
#pragma once

#include <string>
#include <vector>

#include "plat/afx.h"

class CDocFileHelper {
 public:
  CDocFileHelper() = default;
  ~CDocFileHelper();
  CDocFileHelper(const CDocFileHelper&) = delete;
  CDocFileHelper& operator=(const CDocFileHelper&) = delete;

  // The word-processor control's version: none is ever installed here.
  int GetVersion() const { return 0; }

  // Text after the last "." ("" without a dot); the name before its last
  // extension (the whole name when the dot is the first character or absent).
  static std::string ExtensionOf(const std::string& name);
  static std::string NameWithoutExtension(const std::string& name);

  static bool IsSupportedDocument(const std::string& name);
  static bool IsSupportedDocumentOrMedia(const std::string& name);
  static bool IsMedia(const std::string& name);
  static bool IsPicture(const std::string& name);
  static bool IsWordProcessorFile(const std::string& name);
  static bool IsPresentation(const std::string& name);
  static bool IsWordProcessorOrOlder(const std::string& name);
  static bool IsPdf(const std::string& name);
  static bool IsFlashMovie(const std::string& name);
  static bool IsScenario(const std::string& name);

  // Program detection.
  bool IsProgramInstalled(const std::string& name);
  bool GetPrintProgram(const std::string& name, std::string& program);
  bool FindHwpProgram(std::string& program);
  int FindHwpInstallIndex();
  // The program of an App Paths key ("Winword.exe", ...): quotes removed,
  // "%ProgramFiles%" replaced; "" unless that file exists.
  static std::string AppPathProgram(const char* exe);

  // The image printer "ActMask Virtual Printer".
  static constexpr const char* kImagePrinter = "ActMask Virtual Printer";
  bool IsImagePrinterInstalled();
  // Starts the installer with "/VERYSILENT", "/DISABLEPOPS" and
  // "/PASSWORD=" + password as separate arguments, keeping its process.
  bool RunImagePrinterInstaller(const std::string& installer, const std::string& password);
  // -1 while the installer runs (or none was started), else its exit code.
  int InstallerExitCode();
  bool InstallerSucceeded() { return InstallerExitCode() == 0; }
  bool ReadImagePrinterSettings(std::string& windowTitle, std::string& outputFolder);
  bool WriteResizingMode(int flag);

  // The default printer.
  static std::string GetDefaultPrinterName();
  static bool SetDefaultPrinter(const char* name);

  // What printing a document does (PrintDocument carries it out).
  struct PrintPlan {
    enum Kind { kShellPrint, kRun, kWord, kSpreadsheet, kPdfDetached } kind = kShellPrint;
    std::string program;
    std::vector<std::string> args;
  };
  PrintPlan PlanPrint(const std::string& file);
  bool PrintDocument(const std::string& file);

 private:
  HANDLE installer_ = nullptr;
};
