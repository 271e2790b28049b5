// The settings file "Config\PLMT.ini" (section "info") of GlobalSettings.
#include <string>

#include "GlobalSettings.h"
#include "password_store.h"
#include "plat/files.h"
#include "plat/ini.h"

namespace {

const char kSection[] = "info";
// Text values are read up to 259 characters, like every settings text.
constexpr DWORD kTextBuffer = 260;
// The protected password is longer than the password; it must read back whole.
constexpr DWORD kPasswordBuffer = 4096;

// Ties a key of the file to a field through a member pointer, so loading and saving run over the
// same table. One of number and text is set and the other is null; both loops test number first. A
// writeOnly row is saved but skipped when loading.
struct SettingsKey {
  const char* key;
  int GlobalSettings::*number;
  std::string GlobalSettings::*text;
  bool writeOnly;
};

constexpr SettingsKey Num(const char* key, int GlobalSettings::*field) { return {key, field, nullptr, false}; }
// The writeOnly rows are the two record server values, which ServerOptions::Parse fills from the
// server's reply; an old copy in the file must not replace them.
constexpr SettingsKey Text(const char* key, std::string GlobalSettings::*field, bool writeOnly = false) {
  return {key, nullptr, field, writeOnly};
}

// Every key in the order the file is written. "pw" and "rspw" are handled on their own.
const SettingsKey kKeys[] = {
    Text("id", &GlobalSettings::id),
    Text("pw", &GlobalSettings::pw),
    Text("alias", &GlobalSettings::alias),
    Text("savefolderss", &GlobalSettings::savefolderss),
    Text("savefoldercr", &GlobalSettings::savefoldercr),
    Text("codecvideocr", &GlobalSettings::codecvideocr),
    Text("codecaudiocr", &GlobalSettings::codecaudiocr),
    Text("downloadfolder", &GlobalSettings::downloadfolder),
    Text("buyerid", &GlobalSettings::buyerid),
    Num("autologin", &GlobalSettings::autologin),
    Num("camindex", &GlobalSettings::camindex),
    Num("camwidth", &GlobalSettings::camwidth),
    Num("camheight", &GlobalSettings::camheight),
    Num("fps", &GlobalSettings::fps),
    Num("micvol", &GlobalSettings::micvol),
    Num("spkvol", &GlobalSettings::spkvol),
    Num("popupblock", &GlobalSettings::popupblock),
    Num("camwidthcr", &GlobalSettings::camwidthcr),
    Num("camheightcr", &GlobalSettings::camheightcr),
    Num("opendownloadfolder", &GlobalSettings::opendownloadfolder),
    Num("opendownloadfile", &GlobalSettings::opendownloadfile),
    Num("capstopappshare", &GlobalSettings::capstopappshare),
    Num("colorappshare", &GlobalSettings::colorappshare),
    Num("rdtype", &GlobalSettings::rdtype),
    Num("GISAutoRun", &GlobalSettings::GISAutoRun),
    Num("pptauto", &GlobalSettings::pptauto),
    Num("hwpauto", &GlobalSettings::hwpauto),
    Num("docautosize", &GlobalSettings::docautosize),
    Num("doctojpeg", &GlobalSettings::doctojpeg),
    Num("docjpegQuality", &GlobalSettings::docjpegQuality),
    Num("docdownhttp", &GlobalSettings::docdownhttp),
    Num("videocapture", &GlobalSettings::videocapture),
    Num("videopreview", &GlobalSettings::videopreview),
    Num("VACLevel", &GlobalSettings::VACLevel),
    Num("RTCMirrorDriver", &GlobalSettings::RTCMirrorDriver),
    Num("RTCResolution", &GlobalSettings::RTCResolution),
    Num("RTCFPS", &GlobalSettings::RTCFPS),
    Num("RTCUseSmoothView", &GlobalSettings::RTCUseSmoothView),
    Num("RTCNeedUpdateConfig", &GlobalSettings::RTCNeedUpdateConfig),
    Num("UseDocPreview", &GlobalSettings::UseDocPreview),
    Num("RecFileAutoSave", &GlobalSettings::RecFileAutoSave),
    Text("RecFileFolder", &GlobalSettings::RecFileFolder),
    Num("RecordFPS", &GlobalSettings::RecordFPS),
    Num("RecordCodec", &GlobalSettings::RecordCodec),
    Num("RecordQuality", &GlobalSettings::RecordQuality),
    Num("RecordCodecType", &GlobalSettings::RecordCodecType),
    Num("RecordCodecHandle", &GlobalSettings::RecordCodecHandle),
    Text("RecordCodecName", &GlobalSettings::RecordCodecName),
    Num("RecordCursor", &GlobalSettings::RecordCursor),
    Num("AudioAGCFunc", &GlobalSettings::AudioAGCFunc),
    Num("AudioDeviceIDIn", &GlobalSettings::AudioDeviceIDIn),
    Num("AudioDeviceIDOut", &GlobalSettings::AudioDeviceIDOut),
    Num("AutoAVCheck", &GlobalSettings::AutoAVCheck),
    Num("UpdatedVprinst20090827", &GlobalSettings::UpdatedVprinst20090827),
    Num("moveduringrecord", &GlobalSettings::moveduringrecord),
    Num("recordmethod", &GlobalSettings::recordmethod),
    Num("avcheckmethod", &GlobalSettings::avcheckmethod),
    Num("usecamcontrol", &GlobalSettings::usecamcontrol),
    Num("orvekusertype", &GlobalSettings::orvekusertype),
    Text("RecordFileServerIP", &GlobalSettings::RecordFileServerIP, true),
    Text("RecordServerFolder", &GlobalSettings::RecordServerFolder, true),
    Num("saveuserid", &GlobalSettings::saveuserid),
    Num("saveuserpassword", &GlobalSettings::saveuserpassword),
    Num("installedrunex", &GlobalSettings::installedrunex),
    Num("installedrunorvek", &GlobalSettings::installedrunorvek),
    Num("hiderecwmessage", &GlobalSettings::hiderecwmessage),
    Num("needcliplauncher2", &GlobalSettings::needcliplauncher2),
    Num("vrchromakeyvalue", &GlobalSettings::vrchromakeyvalue),
    Text("rspw", &GlobalSettings::remoteSupportPassword),
};

// Recognised by the field, not by the key's name. A further password field has to be added here,
// or SaveIni would write it as plain text.
bool IsPassword(const SettingsKey& key) {
  return key.text == &GlobalSettings::pw || key.text == &GlobalSettings::remoteSupportPassword;
}

// The value of a key; false (and `value` unchanged) when missing or empty.
bool ReadValue(const std::string& path, const char* key, DWORD bufferSize, std::string& value) {
  // The size includes the terminating zero, so a buffer of 260 returns at most 259 characters and
  // cuts the rest off.
  std::string buffer(bufferSize, '\0');
  const DWORD length = GetPrivateProfileString(kSection, key, "", buffer.data(), bufferSize, path.c_str());
  // An empty entry counts like a missing one, so a folder saved as empty returns to its default at
  // the next load.
  if (length == 0) return false;
  buffer.resize(length);
  value = buffer;
  return true;
}

bool OutsideRange(int value, int low, int high) { return value < low || value > high; }

}  // namespace

// The profile functions need a full path; a bare file name would be looked for in the Windows
// folder.
std::string GlobalSettings::GetIniPath() const { return GetAppDataFolder() + "\\Config\\PLMT.ini"; }

// Works in a fixed order: folder defaults, then the entries of the file over them, then range
// corrections, and last the values derived from the results. Calling it again replaces the folder
// fields with their defaults before reading.
void GlobalSettings::LoadIni() {
  const std::string path = GetIniPath();
  const std::string documents = plat::GetKnownFolder(CSIDL_PERSONAL);
  const std::string documentsApp = documents + "\\" + GetAppFolderName();
  // The folder defaults must be set before the loop, because ReadValue leaves a field alone when
  // its entry is missing.
  savefolderss = documentsApp + "\\Snapshoot";
  savefoldercr = documentsApp + "\\camrec";
  RecFileFolder = documentsApp + "\\Record";
  downloadfolder = documents;

  for (const SettingsKey& key : kKeys) {
    if (key.writeOnly) continue;
    if (key.number) {
      // The field's present value is passed as the default, so a missing key changes nothing. The
      // function returns an unsigned number, and the cast restores negative ones: "-1" arrives as
      // 4294967295 and becomes -1 again.
      this->*key.number = static_cast<int>(GetPrivateProfileInt(kSection, key.key, this->*key.number, path.c_str()));
    } else if (IsPassword(key)) {
      // The stored form goes into a local string first, so the field receives only what
      // StoredPassword makes of it and keeps its value when there is no entry.
      std::string stored;
      // A plain password of an older file is used and protected at the next write.
      if (ReadValue(path, key.key, kPasswordBuffer, stored)) this->*key.text = StoredPassword(stored);
    } else {
      // The result can be ignored, since false means that the field still holds its default.
      ReadValue(path, key.key, kTextBuffer, this->*key.text);
    }
  }

  // Values out of range go to a fixed default, not to the nearest bound: an fps of 60 becomes 5,
  // while 1 and 30 stay. The same holds for the checks below.
  if (OutsideRange(fps, 1, 30)) fps = 5;
  if (OutsideRange(camwidthcr, 160, 1280)) camwidthcr = 320;
  if (OutsideRange(camheightcr, 120, 720)) camheightcr = 240;
  if (OutsideRange(videocapture, 0, 2)) videocapture = 0;
  // Copied after the correction, so it lies within 0 to 2 and does not follow later changes of
  // videocapture.
  videocaptureAtStart = videocapture;
  if (OutsideRange(orvekusertype, 0, 4)) orvekusertype = 0;
  // Path and title must be chosen as a pair: process control finds the program by the file name in
  // the path and then compares the whole window title. Neither is a key of the file, so both
  // follow rdtype at each load and must come after the loop that reads it.
  if (rdtype != 0) {
    MeasurementProgramPath = "C:\\Program Files\\ICx Radiation\\Interceptor\\interceptorTMSync.exe";
    MeasurementProgramTitle = "interceptorTM sync, ICx Radiation";
  } else {
    MeasurementProgramPath = "C:\\Program Files\\Polimaster\\PoliIdentify Software\\PoliIdentify.exe";
    MeasurementProgramTitle = "PoliIdentify Software Desktop / Laptop Edition";
  }
  iniLoaded_ = true;
}

// Writes each row of the table, the writeOnly ones included, in table order. Values go out as the
// fields hold them, without the range checks of LoadIni.
void GlobalSettings::SaveIni() {
  const std::string path = GetIniPath();
  for (const SettingsKey& key : kKeys) {
    // Created anew for each key, so an empty password, which skips ProtectPassword, is written as
    // an empty entry and not with the text of the key before.
    std::string value;
    if (key.number) {
      value = std::to_string(this->*key.number);
    } else if (IsPassword(key)) {
      // Never stored in the clear: when protection fails the value is emptied.
      const std::string& secret = this->*key.text;
      if (!secret.empty() && !ProtectPassword(secret, value)) value.clear();
    } else {
      value = this->*key.text;
    }
    // An empty string still replaces the old entry; a null pointer would instead delete the key.
    WritePrivateProfileString(kSection, key.key, value.c_str(), path.c_str());
  }
}
