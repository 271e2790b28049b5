// The live state the skin catalogue answers from.

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "RoomState.h"
#include "ServerOptions.h"
#include "SkinLayout.h"

// Builds a fresh snapshot by value on each call. A getter should take it once and decide from that
// copy, so that its tests all see the same state.
SkinLayoutState CSkinLayout::CurrentState() const {
  const GlobalSettings& settings = TheSettings();
  const ServerOptions& options = TheServerOptions();
  SkinLayoutState s;
  s.programFolder = settings.ProgramFolder;
  s.siteCode = settings.GetSiteCode();
  s.originalSiteCode = settings.OriginalSiteCode;
  s.loginMode = settings.LaunchMode;
  s.extendedOption = settings.ExtendedOption != 0;
  s.editionFlag1 = settings.EditionFlagA != 0;
  s.userType = settings.UserType;
  // Only the length of the text is carried over, not the text.
  s.launchWebAddressLength = static_cast<int>(settings.CompanyContents.size());

  // Outside a conference there is no layout type.
  if (ConferenceController* controller = GetConferenceController()) s.layoutType = controller->GetFreeSeatCount();
  // With no current room, multiVideo keeps its initial value.
  if (const CRoomState* room = GetCurrentRoomState()) s.multiVideo = room->IsMultiVideoMode();

  s.lectureVideoOption = options.GetLectureVideoOption() != 0;
  s.canPushToTalk = options.CanPushToTalk() != 0;
  // Kept as a number, unlike the flags around it, because ClassLayoutType may use it in place of
  // the layout type.
  s.optionD4 = options.D[4];
  s.optionD9 = options.D[9] != 0;
  s.optionD31 = options.D[31] != 0;
  s.optionA32 = options.A[32] != 0;
  s.optionC19 = options.GetOptionC19InConference() != 0;
  s.optionF24 = options.F[24] != 0;
  return s;
}
