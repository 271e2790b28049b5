// Sound: wave input and output and one software mixer per device.
//
// Devices are those of SDL's audio driver (in SDL's order), followed by the
// synthetic devices a test adds (plat/media_test.h). Wave-in devices and
// wave-out devices are numbered separately from 0; WAVE_MAPPER is device 0
// (a test may point the wave-out mapper elsewhere, plat/media_test.h).
//
// A wave handle moves sound in blocks of 10 ms on a thread of its own, paced
// by the platform clock (real time unless a test installs a manual clock):
//  - waveIn: after waveInStart, each block is appended to the first queued
//    buffer; a full buffer is marked WHDR_DONE with dwBytesRecorded and handed
//    back (WIM_DATA). waveInStop hands back the partly filled buffer;
//    waveInReset hands back every queued buffer. Buffers return in the order
//    they were added.
//  - waveOut: written buffers play one after the other; each played buffer is
//    marked WHDR_DONE and handed back (WOM_DONE). waveOutPause holds play-out,
//    waveOutRestart resumes it, waveOutReset hands every buffer back at once.
//  - notices go to a function (called on the handle's thread), a window or a
//    thread (posted MM_WIM_* / MM_WOM_* messages), an event, or nowhere.
// The mixer of a wave-out device has one destination, the speakers, with a
// volume and a mute control; the mixer of a wave-in device has one
// destination, wave-in, with a selection (MUX) control over one source, the
// microphone, which has a volume and a mute control. The controls act on the
// samples: out-going samples are scaled by the speaker volume, in-coming ones
// by the microphone volume, and muted or unselected lines carry silence.
// A change of a control is posted as MM_MIXM_CONTROL_CHANGE to every mixer
// handle of that device opened with a callback window. Mixer ids: the
// wave-out devices' mixers first, then the wave-in devices'.
//
// Names in the capability records are cut to their fields on a character
// boundary.
#pragma once

#include "plat/types.h"

using MMRESULT = UINT;
using MMVERSION = UINT;
PLAT_DECLARE_HANDLE(HWAVEIN);
PLAT_DECLARE_HANDLE(HWAVEOUT);
PLAT_DECLARE_HANDLE(HMIXER);
PLAT_DECLARE_HANDLE(HMIXEROBJ);
using LPHWAVEIN = HWAVEIN*;
using LPHWAVEOUT = HWAVEOUT*;
using LPHMIXER = HMIXER*;

#define MAXPNAMELEN 32
#define MAXERRORLENGTH 256
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64

#define WAVE_MAPPER (UINT(-1))

// Results.
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_BADERRNUM 9
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34
#define MIXERR_INVALLINE 1024
#define MIXERR_INVALCONTROL 1025
#define MIXERR_INVALVALUE 1026

// Open flags and callback kinds.
#define CALLBACK_TYPEMASK 0x00070000L
#define CALLBACK_NULL 0x00000000L
#define CALLBACK_WINDOW 0x00010000L
#define CALLBACK_THREAD 0x00020000L
#define CALLBACK_FUNCTION 0x00030000L
#define CALLBACK_EVENT 0x00050000L
#define WAVE_FORMAT_QUERY 0x0001

// Notices.
#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD
#define MM_WIM_OPEN 0x3BE
#define MM_WIM_CLOSE 0x3BF
#define MM_WIM_DATA 0x3C0
#define MM_MIXM_LINE_CHANGE 0x3D0
#define MM_MIXM_CONTROL_CHANGE 0x3D1
#define WOM_OPEN MM_WOM_OPEN
#define WOM_CLOSE MM_WOM_CLOSE
#define WOM_DONE MM_WOM_DONE
#define WIM_OPEN MM_WIM_OPEN
#define WIM_CLOSE MM_WIM_CLOSE
#define WIM_DATA MM_WIM_DATA

#define WAVE_FORMAT_PCM 1

#pragma pack(push, 2)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;
#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_BEGINLOOP 0x00000004
#define WHDR_ENDLOOP 0x00000008
#define WHDR_INQUEUE 0x00000010

// Formats a device takes (every PCM combination of 11/22/44 kHz, mono or
// stereo, 8 or 16 bits); other rates such as 8 and 16 kHz are taken too.
#define WAVE_FORMAT_1M08 0x00000001
#define WAVE_FORMAT_4S16 0x00000800
#define WAVE_FORMATS_ALL 0x00000FFF
#define WAVECAPS_VOLUME 0x0004
#define WAVECAPS_LRVOLUME 0x0008

struct WAVEINCAPS {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};
static_assert(sizeof(WAVEINCAPS) == 48);
using WAVEINCAPSA = WAVEINCAPS;

struct WAVEOUTCAPS {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
};
static_assert(sizeof(WAVEOUTCAPS) == 52);
using WAVEOUTCAPSA = WAVEOUTCAPS;

using WAVECALLBACK = void (*)(HANDLE handle, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCaps(UINT_PTR device, WAVEINCAPS* caps, UINT size);
MMRESULT waveInOpen(LPHWAVEIN out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
MMRESULT waveInClose(HWAVEIN h);
MMRESULT waveInPrepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN h, LPWAVEHDR header, UINT size);
MMRESULT waveInStart(HWAVEIN h);
MMRESULT waveInStop(HWAVEIN h);
MMRESULT waveInReset(HWAVEIN h);
MMRESULT waveInGetID(HWAVEIN h, UINT* device);
MMRESULT waveInGetErrorText(MMRESULT error, LPSTR text, UINT size);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPS* caps, UINT size);
MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT waveOutClose(HWAVEOUT h);
MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR header, UINT size);
MMRESULT waveOutPause(HWAVEOUT h);
MMRESULT waveOutRestart(HWAVEOUT h);
MMRESULT waveOutReset(HWAVEOUT h);
MMRESULT waveOutGetID(HWAVEOUT h, UINT* device);
MMRESULT waveOutGetErrorText(MMRESULT error, LPSTR text, UINT size);

// ------------------------------------------------------------------ mixer

#define MIXER_OBJECTF_HANDLE 0x80000000L
#define MIXER_OBJECTF_MIXER 0x00000000L
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER)
#define MIXER_OBJECTF_WAVEOUT 0x10000000L
#define MIXER_OBJECTF_HWAVEOUT (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEOUT)
#define MIXER_OBJECTF_WAVEIN 0x20000000L
#define MIXER_OBJECTF_HWAVEIN (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEIN)
#define MIXER_OBJECTF_TYPEMASK 0xF0000000L

#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 4
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN 7
#define MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED 0x1000
#define MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE 0x1003
#define MIXERLINE_LINEF_ACTIVE 0x00000001
#define MIXERLINE_LINEF_SOURCE 0x80000000L
#define MIXERLINE_TARGETTYPE_WAVEOUT 1
#define MIXERLINE_TARGETTYPE_WAVEIN 2

#define MIXER_GETLINEINFOF_DESTINATION 0x00000000L
#define MIXER_GETLINEINFOF_SOURCE 0x00000001L
#define MIXER_GETLINEINFOF_LINEID 0x00000002L
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003L
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000FL

#define MIXER_GETLINECONTROLSF_ALL 0x00000000L
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001L
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002L
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000FL

#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000L
#define MIXER_GETCONTROLDETAILSF_LISTTEXT 0x00000001L
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000L

#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001L
#define MIXERCONTROL_CONTROLTYPE_MUTE 0x20010002L
#define MIXERCONTROL_CONTROLTYPE_MUX 0x70010001L
#define MIXERCONTROL_CONTROLF_UNIFORM 0x00000001L
#define MIXERCONTROL_CONTROLF_MULTIPLE 0x00000002L

struct MIXERCAPS {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD fdwSupport;
  DWORD cDestinations;
};
static_assert(sizeof(MIXERCAPS) == 48);
using MIXERCAPSA = MIXERCAPS;

struct MIXERLINE {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  struct {
    DWORD dwType;
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
  } Target;
};
using MIXERLINEA = MIXERLINE;

struct MIXERCONTROL {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  union {
    struct {
      LONG lMinimum;
      LONG lMaximum;
    };
    struct {
      DWORD dwMinimum;
      DWORD dwMaximum;
    };
    DWORD dwReserved[6];
  } Bounds;
  union {
    DWORD cSteps;
    DWORD cbCustomData;
    DWORD dwReserved[6];
  } Metrics;
};
using MIXERCONTROLA = MIXERCONTROL;

struct MIXERLINECONTROLS {
  DWORD cbStruct;
  DWORD dwLineID;
  union {
    DWORD dwControlID;
    DWORD dwControlType;
  };
  DWORD cControls;
  DWORD cbmxctrl;
  MIXERCONTROL* pamxctrl;
};
using MIXERLINECONTROLSA = MIXERLINECONTROLS;

struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;
  union {
    HWND hwndOwner;
    DWORD cMultipleItems;
  };
  DWORD cbDetails;
  LPVOID paDetails;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
};
struct MIXERCONTROLDETAILS_BOOLEAN {
  LONG fValue;
};
struct MIXERCONTROLDETAILS_LISTTEXT {
  DWORD dwParam1;
  DWORD dwParam2;
  CHAR szName[MIXER_LONG_NAME_CHARS];
};
using MIXERCONTROLDETAILS_LISTTEXTA = MIXERCONTROLDETAILS_LISTTEXT;

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCaps(UINT_PTR mixerId, MIXERCAPS* caps, UINT size);
// object: a mixer id, a mixer handle, a wave device number or a wave handle,
// as `flags` says (MIXER_OBJECTF_*).
MMRESULT mixerGetID(HMIXEROBJ object, UINT* mixerId, DWORD flags);
// `id` is a mixer id, a wave device number or a wave handle (pointer-sized,
// so a handle is never cut), as `flags` says.
MMRESULT mixerOpen(LPHMIXER out, UINT_PTR id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER h);
MMRESULT mixerGetLineInfo(HMIXEROBJ object, MIXERLINE* line, DWORD flags);
MMRESULT mixerGetLineControls(HMIXEROBJ object, MIXERLINECONTROLS* controls, DWORD flags);
MMRESULT mixerGetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags);
