// The image printer's settings key, shared by its installer and its driver.
#pragma once

#include <string>

namespace imageprinter {

inline constexpr const char* kPrinterName = "ActMask Virtual Printer";
inline constexpr const char* kSettingsKey = "SOFTWARE\\ActMask Image Virtual Printer SDK";
inline constexpr const char* kTagTitle = "ActMask Virtual Printer Result";

struct Settings {
  std::string tagTitle;      // HKLM "TagWndTitle"
  std::string outputFolder;  // HKCU "OutputFolder"
  bool doubleSize = false;   // HKCU "ResizingMode" 1
};

bool ReadSettings(Settings& out);
// Registers the printer with `driver` and writes the settings.
bool Install(const std::string& driver, const std::string& outputFolder);

}  // namespace imageprinter
