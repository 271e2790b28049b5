// The software mixer of each sound device (see plat/mmsystem.h): its lines,
// its controls over the device's levels, and the change notices.
#include <algorithm>
#include <cstring>
#include <list>

#include "audio_devices.h"
#include "handle_set.h"
#include "plat/text.h"
#include "plat/win.h"

namespace plat::media {
namespace {

// Line and control ids: the same in every mixer of a direction.
constexpr DWORD kDestinationLine = 0xFFFF0000;
// Zero is a real line id here: a zeroed MIXERLINE asked by line id finds the microphone on an
// input device and no line on an output device.
constexpr DWORD kMicrophoneLine = 0x00000000;
// Volume and mute sit on the speakers line of an output and on the microphone line of an input.
// The ids are unique within a mixer, so a control can be found without naming its line.
constexpr DWORD kVolumeControl = 1;
constexpr DWORD kMuteControl = 2;
constexpr DWORD kMuxControl = 3;

// An open mixer. The shared pointer keeps the device alive while the handle is open; `window`
// stays null when the opener asked for no notices, and NotifyChange skips such entries.
struct MixerHandle {
  std::shared_ptr<AudioDevice> device;
  HWND window = nullptr;
};

// Holds the same MixerHandle pointers as g_open: this set turns a caller's handle into its entry,
// the list lets NotifyChange walk the entries. mixerOpen and mixerClose have to keep the two in
// step.
HandleSet<MixerHandle> g_handles;
// Guards g_open. It is not recursive, so NotifyChange must not be called while it is held.
std::mutex g_openMutex;
std::list<MixerHandle*> g_open;  // for the change notices

// Mixer ids: the outputs' mixers first, then the inputs'.
std::shared_ptr<AudioDevice> DeviceOfMixerId(UINT id) {
  // With two outputs and one input, ids 0 and 1 are the outputs and id 2 becomes input 2 - 2 = 0.
  // The split is counted anew on each call, so ids shift when the number of outputs changes.
  const UINT outputs = UINT(AudioDevices(false).size());
  return id < outputs ? FindAudioDevice(false, id) : FindAudioDevice(true, id - outputs);
}

// The inverse of DeviceOfMixerId: input 0 behind two outputs gives 0 + 2 = 2. A null device, or
// one that has no number, gives -1, which mixerGetID turns into an error.
int MixerIdOf(const std::shared_ptr<AudioDevice>& device) {
  if (!device) return -1;
  const int number = AudioDeviceNumber(device.get());
  if (number < 0) return -1;
  return device->input ? int(AudioDevices(false).size()) + number : number;
}

// Turns what the caller passed, a number or a handle as the type bits of `flags` say, into the
// device behind it. MIXER_OBJECTF_MIXER is zero, so a call without type flags means a mixer id.
// Kinds not listed, such as MIDI and auxiliary devices, give null.
std::shared_ptr<AudioDevice> Resolve(HMIXEROBJ object, DWORD flags) {
  const auto value = reinterpret_cast<UINT_PTR>(object);
  switch (flags & MIXER_OBJECTF_TYPEMASK) {
    case MIXER_OBJECTF_MIXER:
      return DeviceOfMixerId(UINT(value));
    case MIXER_OBJECTF_HMIXER: {
      MixerHandle* h = g_handles.Find(object);
      return h ? h->device : nullptr;
    }
    case MIXER_OBJECTF_WAVEOUT:
      return FindAudioDevice(false, UINT(value));
    case MIXER_OBJECTF_WAVEIN:
      return FindAudioDevice(true, UINT(value));
    case MIXER_OBJECTF_HWAVEOUT:
      return WaveHandleDevice(reinterpret_cast<HANDLE>(object), false);
    case MIXER_OBJECTF_HWAVEIN:
      return WaveHandleDevice(reinterpret_cast<HANDLE>(object), true);
    default:
      return nullptr;
  }
}

// ------------------------------------------------------------------ lines

struct LineSpec {
  DWORD id;
  DWORD source;  // index among the destination's sources; 0 for the destination
  bool isSource;
  DWORD componentType;
  DWORD channels;
  // How many source lines feed a destination: 1 for the recording line, which has the microphone.
  // It has to agree with the isSource entries in LinesOf.
  DWORD connections;
  // Control ids in the order in which mixerGetLineControls hands them out.
  std::vector<DWORD> controls;
  const char* shortName;
  const char* name;
};

// The table the queries are answered from. An output has a destination and no source; an input has
// a destination carrying the MUX and a microphone source carrying volume and mute. The table is
// built anew on each call, so the caller must keep the vector for as long as it uses a LineSpec in
// it.
std::vector<LineSpec> LinesOf(const AudioDevice& d) {
  if (!d.input)
    return {{kDestinationLine, 0, false, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, 0, {kVolumeControl, kMuteControl},
             "Speakers", "Speakers"}};
  return {{kDestinationLine, 0, false, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 1, 1, {kMuxControl}, "Recording",
           "Recording Control"},
          {kMicrophoneLine, 0, true, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, 0, {kVolumeControl, kMuteControl},
           "Microphone", "Microphone"}};
}

void FillLine(const AudioDevice& d, const LineSpec& spec, MIXERLINE* line) {
  // The structure is the caller's question as well as the answer, so its size field is saved
  // across the clearing. The other fields of the question are lost here, which is why FindLine has
  // to run first.
  const DWORD cbStruct = line->cbStruct;
  std::memset(line, 0, sizeof(*line));
  line->cbStruct = cbStruct;
  line->dwDestination = 0;
  line->dwSource = spec.source;
  line->dwLineID = spec.id;
  // The line is reported active whatever its mute or selection state.
  line->fdwLine = MIXERLINE_LINEF_ACTIVE | (spec.isSource ? DWORD(MIXERLINE_LINEF_SOURCE) : 0);
  line->dwComponentType = spec.componentType;
  line->cChannels = spec.channels;
  line->cConnections = spec.connections;
  line->cControls = DWORD(spec.controls.size());
  plat::Utf8CopyTruncated(line->szShortName, sizeof(line->szShortName), spec.shortName);
  plat::Utf8CopyTruncated(line->szName, sizeof(line->szName), spec.name);
  line->Target.dwType = d.input ? MIXERLINE_TARGETTYPE_WAVEIN : MIXERLINE_TARGETTYPE_WAVEOUT;
  const int number = AudioDeviceNumber(&d);
  // A device without a number is reported as 0, since the field is unsigned and cannot carry -1.
  line->Target.dwDeviceID = number < 0 ? 0 : DWORD(number);
  line->Target.vDriverVersion = 0x0100;
  plat::Utf8CopyTruncated(line->Target.szPname, sizeof(line->Target.szPname), d.name);
}

// Picks the line that `asked` describes, reading just the fields the query kind uses. Destination
// 0 is the one destination, so another index matches nothing. Asking for source 0 of destination 0
// gives the microphone on an input and null on an output. The result points into `lines` and lives
// no longer than it.
const LineSpec* FindLine(const std::vector<LineSpec>& lines, const MIXERLINE& asked, DWORD query) {
  for (const LineSpec& spec : lines) {
    switch (query) {
      case MIXER_GETLINEINFOF_DESTINATION:
        if (!spec.isSource && asked.dwDestination == 0) return &spec;
        break;
      case MIXER_GETLINEINFOF_SOURCE:
        if (spec.isSource && asked.dwDestination == 0 && asked.dwSource == spec.source) return &spec;
        break;
      case MIXER_GETLINEINFOF_LINEID:
        if (asked.dwLineID == spec.id) return &spec;
        break;
      case MIXER_GETLINEINFOF_COMPONENTTYPE:
        if (asked.dwComponentType == spec.componentType) return &spec;
        break;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- controls

void FillControl(DWORD id, MIXERCONTROL* c) {
  // Clearing first matters: mixerGetLineControls passes an uninitialised local, and the cases
  // below set just the fields that differ from zero.
  std::memset(c, 0, sizeof(*c));
  c->cbStruct = sizeof(MIXERCONTROL);
  c->dwControlID = id;
  // Uniform means one value for all channels, which is how mixerGetControlDetails and
  // mixerSetControlDetails treat the levels.
  c->fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
  const char* name = "";
  switch (id) {
    case kVolumeControl:
      c->dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
      c->Bounds.dwMinimum = 0;
      // The same limit is checked in mixerSetControlDetails; change both together.
      c->Bounds.dwMaximum = 65535;
      // The number of distinct values from 0 to 65535, hence one more than the maximum.
      c->Metrics.cSteps = 65536;
      name = "Volume";
      break;
    case kMuteControl:
      c->dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
      c->Bounds.dwMaximum = 1;
      name = "Mute";
      break;
    case kMuxControl:
      c->dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
      c->fdwControl |= MIXERCONTROL_CONTROLF_MULTIPLE;
      c->cMultipleItems = 1;  // the microphone
      c->Bounds.dwMaximum = 1;
      name = "Recording Source";
      break;
  }
  plat::Utf8CopyTruncated(c->szShortName, sizeof(c->szShortName), name);
  plat::Utf8CopyTruncated(c->szName, sizeof(c->szName), name);
}

// Every control of the device with its line.
std::vector<std::pair<DWORD, DWORD>> ControlsOf(const AudioDevice& d) {  // (line id, control id)
  std::vector<std::pair<DWORD, DWORD>> all;
  // For an input this gives (kDestinationLine, kMuxControl), (kMicrophoneLine, kVolumeControl),
  // (kMicrophoneLine, kMuteControl).
  for (const LineSpec& spec : LinesOf(d))
    for (DWORD id : spec.controls) all.push_back({spec.id, id});
  return all;
}

// Tells whether the device's own lines carry the control, so the MUX is refused on an output
// although MixerLevels has a field for it.
bool HasControl(const AudioDevice& d, DWORD id) {
  for (const auto& [line, control] : ControlsOf(d))
    if (control == id) return true;
  return false;
}

// Tells the windows of the open mixers on this device that a control changed. The message names
// the control but not its value, so the receiver has to read it back. PostMessage does not wait
// for the window, so a slow receiver does not hold up the lock.
void NotifyChange(const AudioDevice* device, DWORD controlId) {
  std::lock_guard lock(g_openMutex);
  for (MixerHandle* h : g_open)
    if (h->device.get() == device && h->window)
      PostMessage(h->window, MM_MIXM_CONTROL_CHANGE, WPARAM(h), LPARAM(controlId));
}

}  // namespace

// Sets the level from inside the library. The exchange returns the old value in the same step, so
// setting the volume it already has posts nothing.
void SetMixerVolume(AudioDevice& device, DWORD volume) {
  if (device.levels.volume.exchange(volume) != volume) NotifyChange(&device, kVolumeControl);
}

}  // namespace plat::media

using namespace plat::media;

// Each device has its own mixer, so the count is outputs plus inputs, the range DeviceOfMixerId
// divides.
UINT mixerGetNumDevs() { return UINT(AudioDevices(false).size() + AudioDevices(true).size()); }

MMRESULT mixerGetDevCaps(UINT_PTR mixerId, MIXERCAPS* caps, UINT size) {
  if (!caps || size < sizeof(MIXERCAPS)) return MMSYSERR_INVALPARAM;
  auto device = DeviceOfMixerId(UINT(mixerId));
  if (!device) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof(*caps));
  caps->vDriverVersion = 0x0100;
  plat::Utf8CopyTruncated(caps->szPname, sizeof(caps->szPname), device->name);
  // Matches LinesOf, which gives one destination per device, and FindLine, which accepts index 0
  // alone.
  caps->cDestinations = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetID(HMIXEROBJ object, UINT* mixerId, DWORD flags) {
  if (!mixerId) return MMSYSERR_INVALPARAM;
  const int id = MixerIdOf(Resolve(object, flags));
  // The error follows what was passed: a bad handle or a bad number.
  if (id < 0) return (flags & MIXER_OBJECTF_HANDLE) ? MMSYSERR_INVALHANDLE : MMSYSERR_BADDEVICEID;
  *mixerId = UINT(id);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(LPHMIXER out, UINT_PTR id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  (void)instance;
  if (!out) return MMSYSERR_INVALPARAM;
  // The callback kind shares `flags` with the object type, so the two are separated here and in
  // the Resolve call below.
  const DWORD kind = flags & CALLBACK_TYPEMASK;
  // Notices go to windows alone; function, thread and event callbacks are refused before anything
  // is allocated.
  if (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  auto device = Resolve(reinterpret_cast<HMIXEROBJ>(id), flags & ~DWORD(CALLBACK_TYPEMASK));
  if (!device) return MMSYSERR_BADDEVICEID;
  // `callback` is read as a window just for CALLBACK_WINDOW; with CALLBACK_NULL its value is
  // ignored.
  auto* h = new MixerHandle{device, kind == CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr};
  *out = g_handles.Add<HMIXER>(h);
  // From here on the mixer receives notices; its handle has been stored in `out` by then.
  std::lock_guard lock(g_openMutex);
  g_open.push_back(h);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx) {
  MixerHandle* h = g_handles.Find(hmx);
  if (!h) return MMSYSERR_INVALHANDLE;
  {
    // The entry leaves the notice list before its handle is closed, so NotifyChange cannot reach
    // it afterwards. The inner scope releases the lock before the close.
    std::lock_guard lock(g_openMutex);
    g_open.remove(h);
  }
  g_handles.Close(hmx);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfo(HMIXEROBJ object, MIXERLINE* line, DWORD flags) {
  if (!line || line->cbStruct < sizeof(MIXERLINE)) return MMSYSERR_INVALPARAM;
  auto device = Resolve(object, flags & MIXER_OBJECTF_TYPEMASK);
  if (!device) return MMSYSERR_INVALHANDLE;
  const DWORD query = flags & MIXER_GETLINEINFOF_QUERYMASK;
  // Query kinds are numbered upwards, so this refuses the later target-type query as a bad flag.
  // Without it, FindLine's null would report a missing line instead.
  if (query > MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALFLAG;
  // Kept in a local because `spec` points into it until FillLine is done.
  const auto lines = LinesOf(*device);
  const LineSpec* spec = FindLine(lines, *line, query);
  if (!spec) return MIXERR_INVALLINE;
  FillLine(*device, *spec, line);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControls(HMIXEROBJ object, MIXERLINECONTROLS* controls, DWORD flags) {
  // `cbmxctrl` is the caller's distance between array entries; it may be larger than MIXERCONTROL
  // but not smaller, as FillControl writes a whole one.
  if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLS) || !controls->pamxctrl ||
      controls->cbmxctrl < sizeof(MIXERCONTROL))
    return MMSYSERR_INVALPARAM;
  auto device = Resolve(object, flags & MIXER_OBJECTF_TYPEMASK);
  if (!device) return MMSYSERR_INVALHANDLE;
  const auto all = ControlsOf(*device);
  switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL: {
      std::vector<DWORD> ids;
      for (const auto& [line, id] : all)
        if (line == controls->dwLineID) ids.push_back(id);
      // Each line in LinesOf has at least one control, so an empty list means the line id is
      // unknown. A line added without controls would be reported as invalid here.
      if (ids.empty()) return MIXERR_INVALLINE;
      // The caller must ask for the exact number, which mixerGetLineInfo reports in cControls: 2
      // for the microphone line, 1 for the recording line.
      if (controls->cControls != ids.size()) return MMSYSERR_INVALPARAM;
      for (std::size_t i = 0; i < ids.size(); ++i)
        FillControl(ids[i], reinterpret_cast<MIXERCONTROL*>(reinterpret_cast<char*>(controls->pamxctrl) +
                                                            i * controls->cbmxctrl));
      return MMSYSERR_NOERROR;
    }
    // The control id is enough to find it; dwLineID is not looked at.
    case MIXER_GETLINECONTROLSF_ONEBYID:
      if (!HasControl(*device, controls->dwControlID)) return MIXERR_INVALCONTROL;
      FillControl(controls->dwControlID, controls->pamxctrl);
      return MMSYSERR_NOERROR;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
      // Separates the two failures: asking the speakers line for a MUX gives MIXERR_INVALCONTROL,
      // an unknown line gives MIXERR_INVALLINE.
      bool lineFound = false;
      for (const auto& [line, id] : all) {
        if (line != controls->dwLineID) continue;
        lineFound = true;
        // Filled locally to learn its type, so the caller's buffer stays untouched unless a
        // control matches.
        MIXERCONTROL c;
        FillControl(id, &c);
        if (c.dwControlType == controls->dwControlType) {
          *controls->pamxctrl = c;
          return MMSYSERR_NOERROR;
        }
      }
      return lineFound ? MIXERR_INVALCONTROL : MIXERR_INVALLINE;
    }
    default:
      return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerGetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags) {
  if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails) return MMSYSERR_INVALPARAM;
  auto device = Resolve(object, flags & MIXER_OBJECTF_TYPEMASK);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (!HasControl(*device, details->dwControlID)) return MIXERR_INVALCONTROL;
  // A channel count of 0 is treated as 1, so one value is still written.
  const DWORD channels = std::max<DWORD>(details->cChannels, 1);
  // The low four bits hold the query kind; the object type lies in the high bits.
  const DWORD query = flags & 0x0000000F;
  // The MUX has one item, so one text entry is written whatever the channel count. A text query
  // for another control falls through to the flag check below.
  if (details->dwControlID == kMuxControl && query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
    if (details->cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXT)) return MMSYSERR_INVALPARAM;
    auto* item = static_cast<MIXERCONTROLDETAILS_LISTTEXT*>(details->paDetails);
    std::memset(item, 0, sizeof(*item));
    item->dwParam1 = kMicrophoneLine;
    item->dwParam2 = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    plat::Utf8CopyTruncated(item->szName, sizeof(item->szName), "Microphone");
    return MMSYSERR_NOERROR;
  }
  if (query != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  // `cbDetails` is also the step between the values written below: two channels at 4 bytes each
  // fill offsets 0 and 4.
  if (details->cbDetails < sizeof(DWORD)) return MMSYSERR_INVALPARAM;
  const MixerLevels& levels = device->levels;
  DWORD value = 0;
  switch (details->dwControlID) {
    case kVolumeControl: value = levels.volume; break;
    case kMuteControl: value = levels.mute ? 1 : 0; break;
    case kMuxControl: value = levels.selected ? 1 : 0; break;
  }
  // Uniform controls: every channel (and the MUX's one item) reads the same.
  for (DWORD i = 0; i < channels; ++i)
    *reinterpret_cast<DWORD*>(static_cast<char*>(details->paDetails) + i * details->cbDetails) = value;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags) {
  if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
      details->cbDetails < sizeof(DWORD))
    return MMSYSERR_INVALPARAM;
  if ((flags & 0x0000000F) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  auto device = Resolve(object, flags & MIXER_OBJECTF_TYPEMASK);
  if (!device) return MMSYSERR_INVALHANDLE;
  // The switch below has no default, so an id the device lacks has to be stopped here.
  if (!HasControl(*device, details->dwControlID)) return MIXERR_INVALCONTROL;
  const DWORD value = *static_cast<const DWORD*>(details->paDetails);  // uniform: the first channel
  MixerLevels& levels = device->levels;
  bool changed = false;
  switch (details->dwControlID) {
    case kVolumeControl:
      // Refused before the exchange, so a bad value leaves the old volume in place.
      if (value > 65535) return MIXERR_INVALVALUE;
      changed = levels.volume.exchange(value) != value;
      break;
    case kMuteControl:
      // Nonzero values count as on, so writing 5 to a control that is already muted is no change.
      changed = levels.mute.exchange(value != 0) != (value != 0);
      break;
    case kMuxControl:
      changed = levels.selected.exchange(value != 0) != (value != 0);
      break;
  }
  // Sent after the new level is stored, so a window that reads it on receiving the notice does not
  // see the old one. The setter's own window is told too if it opened this mixer with a callback.
  if (changed) NotifyChange(device.get(), details->dwControlID);
  return MMSYSERR_NOERROR;
}
