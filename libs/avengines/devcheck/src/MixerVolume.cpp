/*
 * Reads, sets and watches one volume control through the Windows mixer functions. Open makes a
 * hidden window, opens the mixer with that window as the receiver of its notices, and has FindLine
 * store the line, the control and its range, which the other methods rely on. A change made
 * anywhere in the system reaches WindowProc, which reads the new value and passes it to the
 * callback. Open starts with Close, and Close drops the callback, so SetCallback has to come after
 * Open.
 */
#include "MixerVolume.h"

#include <vector>

namespace devcheck {

namespace {

struct WindowNames {
  const char* className;
  const char* title;
};

WindowNames NamesOf(CMixerVolume::Kind kind) {
  if (kind == CMixerVolume::Kind::Speaker)
    return {"Master Output Volume Msg Wnd Class", "Master Output Volume Msg Wnd"};
  return {"Input Volume Msg Wnd Class", "Input Volume Msg Wnd"};
}

// The mixer calls take a general object handle; MIXER_OBJECTF_HMIXER in their flags tells them
// that it is an open mixer.
HMIXEROBJ Obj(HMIXER mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }

}  // namespace

LRESULT CALLBACK CMixerVolume::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == MM_MIXM_CONTROL_CHANGE) {
    // Null until Open has stored the object, so messages that arrive while the window is being
    // created find no object. The notice carries only the control's id in lParam, hence the fresh
    // read of the value.
    auto* self = reinterpret_cast<CMixerVolume*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    DWORD value = 0;
    if (self && self->ok_ && DWORD(lParam) == self->controlId_ && self->callback_ && self->GetValue(&value))
      self->callback_(value, self->userData_);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A speaker's volume sits on the destination line itself. A microphone's sits on one of the
// sources that feed the recording destination, so those are searched one by one.
bool CMixerVolume::FindLine(Kind kind) {
  MIXERLINE line{};
  line.cbStruct = sizeof line;
  if (kind == Kind::Speaker) {
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    if (mixerGetLineInfo(Obj(mixer_), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != 0)
      return false;
  } else {
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    if (mixerGetLineInfo(Obj(mixer_), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != 0)
      return false;
    // The recording destination's first source that is a microphone, or of no stated kind.
    const DWORD destination = line.dwDestination;
    const DWORD sources = line.cConnections;
    bool found = false;
    for (DWORD s = 0; s < sources && !found; ++s) {
      MIXERLINE source{};
      source.cbStruct = sizeof source;
      source.dwDestination = destination;
      source.dwSource = s;
      // A source that cannot be queried is passed over and does not end the search.
      if (mixerGetLineInfo(Obj(mixer_), &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != 0) continue;
      if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE ||
          source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED) {
        // From here on the line is the source, so the volume control looked up below is the
        // microphone's and not that of the whole recording.
        line = source;
        found = true;
      }
    }
    if (!found) return false;
  }
  lineId_ = line.dwLineID;
  // At least one channel, so that the value arrays are never empty and GetValue can read its first
  // element.
  channels_ = line.cChannels ? line.cChannels : 1;
  MIXERCONTROL control{};
  control.cbStruct = sizeof control;
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = lineId_;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  // Room for a single control, which is what a query by type for the volume returns.
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  if (mixerGetLineControls(Obj(mixer_), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != 0)
    return false;
  controlId_ = control.dwControlID;
  minimum_ = control.Bounds.lMinimum;
  maximum_ = control.Bounds.lMaximum;
  return true;
}

// A failure part of the way leaves the window, and perhaps the mixer, in place with ok_ false;
// Close or the destructor frees them.
bool CMixerVolume::Open(Kind kind, UINT waveDevice) {
  Close();
  const WindowNames names = NamesOf(kind);
  WNDCLASSA cls{};
  cls.lpfnWndProc = WindowProc;
  cls.lpszClassName = names.className;
  RegisterClassA(&cls);  // a second registration fails harmlessly
  window_ = CreateWindowEx(0, names.className, names.title, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!window_) return false;
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Makes mixerOpen take waveDevice as the number of a wave device and find the mixer that belongs
  // to it.
  const DWORD objectKind = kind == Kind::Speaker ? MIXER_OBJECTF_WAVEOUT : MIXER_OBJECTF_WAVEIN;
  if (mixerOpen(&mixer_, waveDevice, reinterpret_cast<DWORD_PTR>(window_), 0, CALLBACK_WINDOW | objectKind) != 0) {
    mixer_ = nullptr;
    return false;
  }
  ok_ = FindLine(kind);
  return ok_;
}

// May be called at any time, also twice. The mixer is closed before the window that receives its
// notices is destroyed.
void CMixerVolume::Close() {
  ok_ = false;
  callback_ = nullptr;
  if (mixer_) mixerClose(mixer_);
  mixer_ = nullptr;
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

bool CMixerVolume::GetValue(DWORD* value) const {
  if (!ok_) return false;
  // One entry per channel is fetched, although only the first is reported.
  std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channels_);
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = controlId_;
  details.cChannels = channels_;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  details.paDetails = values.data();
  if (mixerGetControlDetails(Obj(mixer_), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != 0)
    return false;
  *value = values[0].dwValue;
  return true;
}

bool CMixerVolume::SetValue(DWORD value) {
  // The range is compared as signed numbers. With a range of 0 to 65535, 70000 is refused, and so
  // is 0xFFFFFFFF, which turns into -1.
  if (!ok_ || LONG(value) < minimum_ || LONG(value) > maximum_) return false;
  std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channels_, MIXERCONTROLDETAILS_UNSIGNED{value});
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = controlId_;
  details.cChannels = channels_;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  details.paDetails = values.data();
  return mixerSetControlDetails(Obj(mixer_), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == 0;
}

void CMixerVolume::SwitchLineOn() {
  if (!ok_) return;
  MIXERLINE line{};
  line.cbStruct = sizeof line;
  line.dwLineID = lineId_;
  // Asked again for the number of controls, which FindLine does not keep; the array below must
  // hold them all.
  if (mixerGetLineInfo(Obj(mixer_), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID) != 0 ||
      line.cControls == 0)
    return;
  std::vector<MIXERCONTROL> all(line.cControls);
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = lineId_;
  controls.cControls = line.cControls;
  controls.cbmxctrl = sizeof(MIXERCONTROL);
  controls.pamxctrl = all.data();
  if (mixerGetLineControls(Obj(mixer_), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL) != 0) return;
  for (const MIXERCONTROL& c : all) {
    const bool mute = c.dwControlType == DWORD(MIXERCONTROL_CONTROLTYPE_MUTE);
    const bool select = c.dwControlType == DWORD(MIXERCONTROL_CONTROLTYPE_MUX);
    if (!mute && !select) continue;
    // The set call expects one value per item and channel. A control with 3 items on 2 channels
    // takes 6 values, but a uniform one takes 3, since one setting serves all its channels.
    const DWORD items = (c.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? c.cMultipleItems : 1;
    const DWORD channels = (c.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : channels_;
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> values(std::size_t(items) * channels,
                                                    MIXERCONTROLDETAILS_BOOLEAN{mute ? 0 : 1});
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = c.dwControlID;
    details.cChannels = channels;
    // Must be 0 for a control without multiple items, even though one value per channel is still
    // passed.
    details.cMultipleItems = (c.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? items : 0;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
    details.paDetails = values.data();
    // The result is not looked at, so a control that refuses does not keep the rest from being
    // set.
    mixerSetControlDetails(Obj(mixer_), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
  }
}

// An empty callback silences the notices, since WindowProc tests it before calling.
void CMixerVolume::SetCallback(Callback callback, DWORD_PTR userData) {
  callback_ = std::move(callback);
  userData_ = userData;
}

}  // namespace devcheck

