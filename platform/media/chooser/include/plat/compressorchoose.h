// The compressor chooser: a modal dialog of our own, "Video Compression",
// listing the codec manager's compressors by description, with the quality
// (0..100, times 100 in lQ), a key frame every N frames (ICMF_CHOOSE_KEYFRAME)
// and a data rate in kilobytes per second (ICMF_CHOOSE_DATARATE); without
// ICMF_CHOOSE_ALLCOMPRESSORS and with an input format (a BITMAPINFO) only the
// compressors that take it are listed. No preview is drawn here.
//
// On OK the record is filled and marked valid, with the chosen compressor
// opened to compress and its state set to the chosen values; the same state
// is copied into lpState. ICCompressorFree closes the compressor and frees
// that copy. A record whose cbSize is not sizeof(COMPVARS) is refused (FALSE)
// without a dialog. LoadLibrary("MSVFW32.DLL") gives this library, whose only
// entries are these two.
#pragma once

#include "plat/vfw.h"

#define PLAT_IDC_CHOOSE_COMPRESSOR 1001
#define PLAT_IDC_CHOOSE_QUALITY 1002
#define PLAT_IDC_CHOOSE_KEYFRAME_ON 1003
#define PLAT_IDC_CHOOSE_KEYFRAME 1004
#define PLAT_IDC_CHOOSE_DATARATE_ON 1005
#define PLAT_IDC_CHOOSE_DATARATE 1006

extern "C" {

BOOL ICCompressorChoose(HWND owner, UINT flags, LPVOID inputFormat, LPVOID data, PCOMPVARS vars, LPSTR title);
void ICCompressorFree(PCOMPVARS vars);

}  // extern "C"
