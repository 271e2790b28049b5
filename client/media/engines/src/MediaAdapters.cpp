// The program's one instance of each media adapter.
#include "MediaAdapters.h"

#include "CameraControlAdapter.h"

VoiceEngineAdapter& TheVoiceEngineAdapter() {
  static VoiceEngineAdapter adapter;
  return adapter;
}

VideoEngineAdapter& TheVideoEngineAdapter() {
  static VideoEngineAdapter adapter;
  return adapter;
}

// The setters get addresses of function-local statics, built on first use and kept until program
// exit, so the pointers outlast every room.
void InstallMediaAdapters() {
  SetVoiceEngine(&TheVoiceEngineAdapter());
  SetVideoEngine(&TheVideoEngineAdapter());
  SetCameraControl(&TheCameraControlAdapter());
}
