// The compressor chooser dialog and the release of its record (see
// plat/compressorchoose.h).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/compressorchoose.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/resource.h"
#include "plat/text.h"
#include "plat/win.h"

namespace {

// Builds a modal dialog in memory, runs it and turns the user's choice into an opened, configured
// compressor held by the caller's record. ICCompressorChoose lists the compressors, presets a
// ChooserState from the record and lends that state to ChooserProc for the life of the dialog.
// InitDialog copies the state into the controls, and ReadDialog copies it back on OK. The record
// is changed only after the compressor has opened and accepted its state, so a cancel or a failure
// leaves it as it was. ICCompressorFree releases what a successful choice stored.
struct Choice {
  DWORD handler = 0;
  std::string description;
};

struct ChooserState {
  UINT flags = 0;
  std::vector<Choice> compressors;
  // An index into compressors that doubles as the combo box position; 0 is valid because the
  // dialog is not shown for an empty list.
  int selected = 0;
  // In the dialog's units: quality 0..100, kilobytes per second.
  UINT quality = 75;
  bool keyFrameOn = false;
  UINT keyFrameEvery = 15;
  bool dataRateOn = false;
  UINT dataRate = 300;
};

// Defaults of a record that is not marked valid.
constexpr LONG kDefaultQuality = 7500;

// Enumerates by index until ICInfo fails. A compressor that cannot be opened for a query counts as
// one that does not take the input format.
std::vector<Choice> ListCompressors(UINT flags, const BITMAPINFO* input) {
  std::vector<Choice> list;
  ICINFO info{};
  for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) {
    if (!(flags & ICMF_CHOOSE_ALLCOMPRESSORS) && input) {
      HIC hic = ICOpen(ICTYPE_VIDEO, info.fccHandler, ICMODE_QUERY);
      // The null output format asks whether the input is accepted at all, whatever the output
      // would be.
      const bool takes = hic && ICCompressQuery(hic, &input->bmiHeader, nullptr) == ICERR_OK;
      // Closed before the skip below, so a rejected compressor does not leave its handle open.
      if (hic) ICClose(hic);
      if (!takes) continue;
    }
    list.push_back(Choice{info.fccHandler, plat::Utf16ToUtf8(std::u16string_view(info.szDescription))});
  }
  return list;
}

void EnableEdit(HWND dlg, int checkId, int editId) {
  EnableWindow(GetDlgItem(dlg, editId), IsDlgButtonChecked(dlg, checkId) == BST_CHECKED);
}

void InitDialog(HWND dlg, const ChooserState& s) {
  HWND combo = GetDlgItem(dlg, PLAT_IDC_CHOOSE_COMPRESSOR);
  // Strings go in list order and the combo box has no CBS_SORT style, so a combo position is also
  // an index into compressors. Sorting the box would make ReadDialog pick the wrong handler.
  for (const Choice& c : s.compressors)
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.description.c_str()));
  SendMessage(combo, CB_SETCURSEL, WPARAM(s.selected), 0);
  SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_QUALITY, s.quality, FALSE);
  // The flags tested here must match those in ChooserDialog, which creates these controls only
  // when the same flag is set.
  if (s.flags & ICMF_CHOOSE_KEYFRAME) {
    CheckDlgButton(dlg, PLAT_IDC_CHOOSE_KEYFRAME_ON, s.keyFrameOn ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_KEYFRAME, s.keyFrameEvery, FALSE);
    EnableEdit(dlg, PLAT_IDC_CHOOSE_KEYFRAME_ON, PLAT_IDC_CHOOSE_KEYFRAME);
  }
  if (s.flags & ICMF_CHOOSE_DATARATE) {
    CheckDlgButton(dlg, PLAT_IDC_CHOOSE_DATARATE_ON, s.dataRateOn ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_DATARATE, s.dataRate, FALSE);
    EnableEdit(dlg, PLAT_IDC_CHOOSE_DATARATE_ON, PLAT_IDC_CHOOSE_DATARATE);
  }
}

// A number of an edit within low..high, or false.
bool ReadNumber(HWND dlg, int id, UINT low, UINT high, UINT* value) {
  BOOL translated = FALSE;
  // Reads unsigned; empty or non-numeric text leaves translated FALSE and is refused, which tells
  // it apart from a typed 0. The caller's value is written only on success.
  const UINT number = GetDlgItemInt(dlg, id, &translated, FALSE);
  if (!translated || number < low || number > high) return false;
  *value = number;
  return true;
}

// Takes the dialog's values; false (the dialog stays open) when one is out of range.
bool ReadDialog(HWND dlg, ChooserState* s) {
  const LRESULT selected = SendMessage(GetDlgItem(dlg, PLAT_IDC_CHOOSE_COMPRESSOR), CB_GETCURSEL, 0, 0);
  // The negative test comes first because CB_ERR, returned when nothing is selected, would turn
  // into a huge index once cast to size_t.
  if (selected < 0 || std::size_t(selected) >= s->compressors.size()) return false;
  // Works on a copy, so a value refused halfway leaves the state untouched. Groups that are not
  // shown keep their preset values through this copy.
  ChooserState read = *s;
  read.selected = int(selected);
  if (!ReadNumber(dlg, PLAT_IDC_CHOOSE_QUALITY, 0, 100, &read.quality)) return false;
  if (s->flags & ICMF_CHOOSE_KEYFRAME) {
    read.keyFrameOn = IsDlgButtonChecked(dlg, PLAT_IDC_CHOOSE_KEYFRAME_ON) == BST_CHECKED;
    // The number is checked only while its box is ticked, so a leftover bad value in a disabled
    // edit does not block OK.
    if (read.keyFrameOn && !ReadNumber(dlg, PLAT_IDC_CHOOSE_KEYFRAME, 1, kMaxKeyFrameEvery, &read.keyFrameEvery))
      return false;
  }
  if (s->flags & ICMF_CHOOSE_DATARATE) {
    read.dataRateOn = IsDlgButtonChecked(dlg, PLAT_IDC_CHOOSE_DATARATE_ON) == BST_CHECKED;
    // The limit is divided down to kilobytes, so an accepted number times 1024 stays within
    // kMaxBytesPerSecond.
    if (read.dataRateOn && !ReadNumber(dlg, PLAT_IDC_CHOOSE_DATARATE, 1, kMaxBytesPerSecond / 1024, &read.dataRate))
      return false;
  }
  *s = read;
  return true;
}

INT_PTR CALLBACK ChooserProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state pointer arrives only with WM_INITDIALOG and is kept in the dialog's own slot for
  // later messages. It points at a local of ICCompressorChoose, which outlives the dialog because
  // the call is modal.
  if (msg == WM_INITDIALOG) SetWindowLongPtr(dlg, DWLP_USER, lParam);
  auto* s = reinterpret_cast<ChooserState*>(GetWindowLongPtr(dlg, DWLP_USER));
  // Messages that come before WM_INITDIALOG find no pointer yet and get the default handling.
  if (!s) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      InitDialog(dlg, *s);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case PLAT_IDC_CHOOSE_KEYFRAME_ON:
          // An automatic check box has already toggled itself when its click arrives, so the edit
          // follows the new state.
          EnableEdit(dlg, PLAT_IDC_CHOOSE_KEYFRAME_ON, PLAT_IDC_CHOOSE_KEYFRAME);
          return TRUE;
        case PLAT_IDC_CHOOSE_DATARATE_ON:
          EnableEdit(dlg, PLAT_IDC_CHOOSE_DATARATE_ON, PLAT_IDC_CHOOSE_DATARATE);
          return TRUE;
        case IDOK:
          if (ReadDialog(dlg, s)) EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// The frame has a fixed size, so leaving out an optional group leaves a gap and does not move the
// buttons.
plat::DialogResource ChooserDialog(const std::string& caption, UINT flags) {
  plat::DialogResource d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  d.caption = caption;
  d.cx = 200;
  d.cy = 96;
  auto add = [&](const char* cls, UINT id, DWORD style, short x, short y, short cx, short cy, const char* text = "") {
    d.items.push_back(
        plat::DialogItemResource{cls, id, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | style), 0, x, y, cx, cy, text});
  };
  add(WC_STATIC, 0xFFFF, 0, 6, 8, 60, 10, "Compressor:");
  add(WC_COMBOBOX, PLAT_IDC_CHOOSE_COMPRESSOR, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 6, 124, 80);
  add(WC_STATIC, 0xFFFF, 0, 6, 26, 70, 10, "Compression Quality:");
  add(WC_EDIT, PLAT_IDC_CHOOSE_QUALITY, ES_NUMBER | WS_BORDER | WS_TABSTOP, 80, 24, 30, 12);
  if (flags & ICMF_CHOOSE_KEYFRAME) {
    add(WC_BUTTON, PLAT_IDC_CHOOSE_KEYFRAME_ON, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 42, 70, 12, "Key Frame Every");
    add(WC_EDIT, PLAT_IDC_CHOOSE_KEYFRAME, ES_NUMBER | WS_BORDER | WS_TABSTOP, 80, 42, 30, 12);
    add(WC_STATIC, 0xFFFF, 0, 114, 44, 30, 10, "frames");
  }
  if (flags & ICMF_CHOOSE_DATARATE) {
    add(WC_BUTTON, PLAT_IDC_CHOOSE_DATARATE_ON, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 58, 70, 12, "Data Rate");
    add(WC_EDIT, PLAT_IDC_CHOOSE_DATARATE, ES_NUMBER | WS_BORDER | WS_TABSTOP, 80, 58, 30, 12);
    add(WC_STATIC, 0xFFFF, 0, 114, 60, 30, 10, "KB/sec");
  }
  add(WC_BUTTON, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 76, 50, 14, "OK");
  add(WC_BUTTON, IDCANCEL, WS_TABSTOP, 144, 76, 50, 14, "Cancel");
  return d;
}

// The preset of the dialog from a record marked valid.
void Preset(const COMPVARS& vars, ChooserState* s) {
  const bool valid = (vars.dwFlags & ICMF_COMPVARS_VALID) != 0;
  // Falls back to 7500 for an unmarked record or a quality outside the range. The division below
  // drops the remainder: 5000 shows as 50, and 5050 also shows as 50 and comes back as 5000.
  const LONG quality = valid && vars.lQ >= 0 && vars.lQ <= LONG(ICQUALITY_HIGH) ? vars.lQ : kDefaultQuality;
  s->quality = UINT(quality / 100);
  if (!valid) return;
  // A handler that is not in the list, perhaps filtered out by the input format, leaves the first
  // entry selected.
  for (std::size_t i = 0; i < s->compressors.size(); ++i)
    if (s->compressors[i].handler == vars.fccHandler) s->selected = int(i);
  // Zero means the option is off, matching what ICCompressorChoose stores for an unticked box; the
  // edit then keeps its default of 15.
  if (vars.lKey > 0) {
    s->keyFrameOn = true;
    s->keyFrameEvery = UINT(vars.lKey);
  }
  if (vars.lDataRate > 0) {
    s->dataRateOn = true;
    s->dataRate = UINT(vars.lDataRate);
  }
}

}  // namespace

extern "C" {

BOOL ICCompressorChoose(HWND owner, UINT flags, LPVOID inputFormat, LPVOID, PCOMPVARS vars, LPSTR title) {
  // Checked before any other field is read, since a record of another size may have a different
  // layout.
  if (!vars || vars->cbSize != LONG(sizeof(COMPVARS))) return FALSE;
  ChooserState s;
  s.flags = flags;
  s.compressors = ListCompressors(flags, static_cast<const BITMAPINFO*>(inputFormat));
  if (s.compressors.empty()) return FALSE;
  Preset(*vars, &s);
  const plat::DialogResource dialog = ChooserDialog(title && *title ? title : "Video Compression", flags);
  if (DialogBoxIndirectParam(nullptr, &dialog, owner, &ChooserProc, reinterpret_cast<LPARAM>(&s)) != IDOK)
    return FALSE;

  const DWORD handler = s.compressors[std::size_t(s.selected)].handler;
  HIC hic = ICOpen(ICTYPE_VIDEO, handler, ICMODE_COMPRESS);
  if (!hic) return FALSE;
  const LONG quality = LONG(s.quality) * 100;
  const LONG keyFrameEvery = s.keyFrameOn ? LONG(s.keyFrameEvery) : 0;
  const LONG dataRate = s.dataRateOn ? LONG(s.dataRate) : 0;
  // The compressor's state block: version, quality, key frame every N,
  // bytes per second.
  const DWORD state[4] = {kCodecStateVersion, DWORD(quality), DWORD(keyFrameEvery), DWORD(dataRate) * 1024};
  static_assert(sizeof(state) == kCodecStateBytes);
  void* stateCopy = std::malloc(sizeof(state));
  // Nothing in the record has changed yet, so on failure only the new handle and block are undone
  // and an earlier choice stays usable. Freeing a null stateCopy is harmless.
  if (!stateCopy || ICSetState(hic, state, sizeof(state)) == 0) {
    std::free(stateCopy);
    ICClose(hic);
    return FALSE;
  }
  std::memcpy(stateCopy, state, sizeof(state));
  // Must come after the last failure exit and before the new fields are stored: it closes the old
  // handle, frees the old block and clears the valid flag that the next line sets. The record's
  // hic and lpState must therefore be null or left by an earlier choice.
  ICCompressorFree(vars);  // what an earlier choice left in the record
  vars->dwFlags |= ICMF_COMPVARS_VALID;
  vars->hic = hic;
  vars->fccType = ICTYPE_VIDEO;
  vars->fccHandler = handler;
  vars->lQ = quality;
  vars->lKey = keyFrameEvery;
  vars->lDataRate = dataRate;
  vars->lFrame = 0;
  vars->lKeyCount = 0;
  // The record now owns this malloc block, and ICCompressorFree releases it with free.
  vars->lpState = stateCopy;
  vars->cbState = LONG(sizeof(state));
  return TRUE;
}

// Nulls the handle and pointer after releasing them, so a second call finds nothing to release.
// The handler, quality and rates stay in the record but are no longer marked valid.
void ICCompressorFree(PCOMPVARS vars) {
  if (!vars || vars->cbSize != LONG(sizeof(COMPVARS))) return;
  if (vars->hic) ICClose(vars->hic);
  std::free(vars->lpState);
  vars->hic = nullptr;
  vars->lpState = nullptr;
  vars->cbState = 0;
  vars->dwFlags &= ~DWORD(ICMF_COMPVARS_VALID);
}

}  // extern "C"
