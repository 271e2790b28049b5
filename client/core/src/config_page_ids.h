// Control ids of the options pages (shared by their templates and their code).
#pragma once

// Registers the pages' dialog templates (once; every page asks at construction).
void EnsureConfigPageTemplates();

namespace config_ids {
// Page 1
constexpr int kAlias = 1038;
constexpr int kEditProfileLink = 1037;
constexpr int kLoginHeading = 1071;
constexpr int kLoginRule = 1072;
constexpr int kAutoLogin = 1070;
// Page 2
constexpr int kSnapshotFolder = 1039;
// 1040 is also kDownloadBrowse and kRecordBrowse: an id is unique only within its page, so a
// control must be looked up in its own page's window.
constexpr int kSnapshotBrowse = 1040;
constexpr int kMovieFolder = 1041;
constexpr int kMovieBrowse = 1042;
constexpr int kVideoCodec = 1043;
constexpr int kAudioCodec = 1047;
constexpr int kResolution = 1048;
// Page 3
constexpr int kDownloadFolder = 1039;
constexpr int kDownloadBrowse = 1040;
constexpr int kOpenFolder = 1050;
constexpr int kOpenFile = 1051;
// Page 4
constexpr int kCameraStop = 1052;
constexpr int kShareColours = 1053;
// Page 5
constexpr int kProgramFirst = 1074;
// Equal to kPptPrinter of page 6; the two never meet in one template.
constexpr int kProgramSecond = 1075;
// Page 6
constexpr int kPptPrinter = 1075;
constexpr int kHwpPrinter = 1076;
constexpr int kDocPreview = 1077;
constexpr int kDocOriginalSize = 1082;
// The values on this page do not follow the order of declaration, so check the whole page before
// taking a free number.
constexpr int kDocHttp = 1080;
constexpr int kAudioAgc = 1078;
constexpr int kAvCheckWizard = 1081;
// Equal to kCaptureDriver of page 7.
constexpr int kAvCheckMethod = 1083;
constexpr int kDocJpeg = 1079;
constexpr int kJpegQuality = 1123;
constexpr int kJpegQualityNumber = 1124;
// Page 7
constexpr int kCaptureDriver = 1083;
constexpr int kNoCameraControl = 1146;
constexpr int kPreviewFix = 1145;
// Page 8
constexpr int kMirrorDriver = 1113;
constexpr int kInstallDriver = 1115;
constexpr int kShareResolution = 1017;
// Page 9 uses 1018 again as kRecordFps, also a frame rate but a different control.
constexpr int kShareFrameRate = 1018;
constexpr int kSmoothView = 1117;
// Page 9
constexpr int kRecordAutoSave = 1120;
constexpr int kRecordFolder = 1121;
// Same value as the browse buttons of pages 2 and 3.
constexpr int kRecordBrowse = 1040;
constexpr int kRecordFps = 1018;
constexpr int kRecordQuality = 1227;
constexpr int kMoveWhileRecording = 1165;
constexpr int kRecordMethod = 1164;
constexpr int kRecordCursor = 1122;
constexpr int kRecordCodec = 1019;
}  // namespace config_ids
