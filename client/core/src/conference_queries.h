// What the client core's dialogs ask of the conference session. Without a
// conference controller the user is outside any conference.
#pragma once

#include "ConferenceController.h"
#include "GlobalSettings.h"

inline bool HasConferenceController() { return GetConferenceController() != nullptr; }

// The conference room window is open.
inline bool IsInConference() {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->GetRoomWindow() != nullptr;
}

// The controller rates the local user a lecturer.
inline bool IsSelfLecturerNow() {
  ConferenceController* controller = GetConferenceController();
  return controller && controller->IsLecturer(TheSettings().id.c_str());
}
