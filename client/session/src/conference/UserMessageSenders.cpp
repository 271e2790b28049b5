// The senders of CUserMessageChannel: one per code and target form, each
// formatting its payload (items each followed by ',') and sending request 60
// as me. The status report (code 41) is built here from the device facades.
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "ServerLink.h"
#include "UserMessageChannel.h"
#include "UserMessageServices.h"

namespace {

// Items, each followed by ','.
std::string Items(std::initializer_list<int> numbers) {
  std::string text;
  // Items({3, 7}) gives "3,7,". The last number has its comma too, so more text can be appended
  // directly, as codes 31 and 41 do.
  for (int number : numbers) text += std::to_string(number) + ',';
  return text;
}

// A null id becomes one empty target, not an empty list.
std::vector<std::string> One(const char* targetId) { return {targetId ? targetId : ""}; }

// The resolution code of a capture size in the status report.
int ResolutionCode(int width, int height) {
  if (width == 176 && height == 144) return 1;
  if (width == 320 && height == 240) return 2;
  // Both sizes share code 3, so the code alone does not tell them apart; a size not listed here
  // reports 0.
  if ((width == 640 && height == 480) || (width == 1280 && height == 720)) return 3;
  return 0;
}

}  // namespace

// The single target form is the list form with one entry, so both take the same path to the server
// link.
bool CUserMessageChannel::SendText(int code, const char* targetId, const std::string& payload) {
  return SendTextToList(code, One(targetId), payload);
}

// Every text code ends up here. My own id is read from the settings at each call, and a zero
// result of the request becomes false.
bool CUserMessageChannel::SendTextToList(int code, const std::vector<std::string>& targetIds,
                                         const std::string& payload) {
  return TheServerLink().SendUserMessageRequest(code, TheSettings().id.c_str(), targetIds, payload.c_str()) != 0;
}

// The raw form passes no sender id and adds no separators: the bytes go out as given, so a payload
// that must name its sender has to contain the id itself.
bool CUserMessageChannel::SendData(int code, const char* targetId, const void* bytes, int length) {
  return TheServerLink().SendUserDataMessageRequest(code, One(targetId), bytes, length) != 0;
}

bool CUserMessageChannel::SendUserMessage1(const char* targetId, int room) { return SendText(1, targetId, Items({room})); }
bool CUserMessageChannel::SendUserMessage1To(const std::vector<std::string>& targetIds, int room) {
  return SendTextToList(1, targetIds, Items({room}));
}
// OnInvitation answers with 2 when no room call can be taken and with 3 when the room is busy.
bool CUserMessageChannel::SendUserMessage2(const char* targetId, int result) {
  return SendText(2, targetId, Items({result}));
}
// The receiving handler acts on the code and the sender alone and does not read the number; the
// same holds for codes 18 and 19.
bool CUserMessageChannel::SendUserMessage10To(const std::vector<std::string>& targetIds, int number) {
  return SendTextToList(10, targetIds, Items({number}));
}
bool CUserMessageChannel::SendUserMessage11(const char* targetId, int value) {
  return SendText(11, targetId, Items({value}));
}
// OnFileOffer expects the sender id in the first 52 bytes of the offer and drops it if that
// differs from the id inside the packet.
bool CUserMessageChannel::SendUserMessage14Data(const char* targetId, const void* offer, int length) {
  return SendData(14, targetId, offer, length);
}
bool CUserMessageChannel::SendUserMessage16(const char* targetId, int mode) {
  return SendText(16, targetId, Items({mode}));
}
bool CUserMessageChannel::SendUserMessage17To(const std::vector<std::string>& targetIds, int state) {
  return SendTextToList(17, targetIds, Items({state}));
}
bool CUserMessageChannel::SendUserMessage18To(const std::vector<std::string>& targetIds, int number) {
  return SendTextToList(18, targetIds, Items({number}));
}
bool CUserMessageChannel::SendUserMessage19To(const std::vector<std::string>& targetIds, int number) {
  return SendTextToList(19, targetIds, Items({number}));
}
// The word only fills the payload: the handler of code 20 does not look at it, nor does that of
// code 40 at "Request,".
bool CUserMessageChannel::SendUserMessage20To(const std::vector<std::string>& targetIds) {
  return SendTextToList(20, targetIds, "Refresh,");
}
// The array reference fixes the count at four, the number of items the receiving row demands; with
// fewer the message would be dropped.
bool CUserMessageChannel::SendUserMessage21(const char* targetId, const int (&audio)[4]) {
  return SendText(21, targetId, Items({audio[0], audio[1], audio[2], audio[3]}));
}
bool CUserMessageChannel::SendUserMessage21To(const std::vector<std::string>& targetIds, const int (&audio)[4]) {
  return SendTextToList(21, targetIds, Items({audio[0], audio[1], audio[2], audio[3]}));
}
bool CUserMessageChannel::SendUserMessage30(const char* targetId, const std::string& text) {
  return SendText(30, targetId, text + ',');
}
// Room 7 with text "abc" gives "7,abc,". The receiver passes this payload whole to the waiting
// seat reply callback.
bool CUserMessageChannel::SendUserMessage31(const char* targetId, int room, const std::string& text) {
  return SendText(31, targetId, Items({room}) + text + ',');
}
bool CUserMessageChannel::SendUserMessage40(const char* targetId) { return SendText(40, targetId, "Request,"); }
bool CUserMessageChannel::SendUserMessage41(const char* targetId) {
  // The device state is read at the moment of sending, so a report sent after a change shows its
  // outcome.
  return SendText(41, targetId, FormatStatusReport(TheUserMessageServices().ReadDeviceStatus(), TheSettings().GetSiteCode()));
}
bool CUserMessageChannel::SendUserMessage41To(const std::vector<std::string>& targetIds) {
  // One report is formatted for the whole list, so all targets get the same values.
  return SendTextToList(41, targetIds,
                        FormatStatusReport(TheUserMessageServices().ReadDeviceStatus(), TheSettings().GetSiteCode()));
}
// For codes 42 to 45 the caller supplies the inner commas and only the last one is added:
// "50,60,0,1" goes out as "50,60,0,1,". The receiver reads the items by position.
bool CUserMessageChannel::SendUserMessage42(const char* targetId, const std::string& payload) {
  return SendText(42, targetId, payload + ',');
}
bool CUserMessageChannel::SendUserMessage43(const char* targetId, const std::string& payload) {
  return SendText(43, targetId, payload + ',');
}
bool CUserMessageChannel::SendUserMessage44(const char* targetId, const std::string& payload) {
  return SendText(44, targetId, payload + ',');
}
bool CUserMessageChannel::SendUserMessage45(const char* targetId, const std::string& payload) {
  return SendText(45, targetId, payload + ',');
}
bool CUserMessageChannel::SendUserMessage50(const char* targetId, int value) {
  return SendText(50, targetId, Items({value}));
}
bool CUserMessageChannel::SendUserMessage51To(const std::vector<std::string>& targetIds, int value) {
  return SendTextToList(51, targetIds, Items({value}));
}
// The receiver stores the grant under its own id, not under that of the sender.
bool CUserMessageChannel::SendUserMessage60(const char* targetId, int grant) {
  return SendText(60, targetId, Items({grant}));
}
bool CUserMessageChannel::SendUserMessage61(const char* targetId, int value) {
  return SendText(61, targetId, Items({value}));
}
bool CUserMessageChannel::SendUserMessage61To(const std::vector<std::string>& targetIds, int value) {
  return SendTextToList(61, targetIds, Items({value}));
}
// The receiver takes this payload as one string, closing comma included, and does not read it item
// by item.
bool CUserMessageChannel::SendUserMessage62(const char* targetId, const std::string& text) {
  return SendText(62, targetId, text + ',');
}
bool CUserMessageChannel::SendUserMessage63To(const std::vector<std::string>& targetIds, int command, int argument) {
  return SendTextToList(63, targetIds, Items({command, argument}));
}
bool CUserMessageChannel::SendUserMessage64To(const std::vector<std::string>& targetIds, int operation) {
  return SendTextToList(64, targetIds, Items({operation}));
}
bool CUserMessageChannel::SendUserMessage65(const char* targetId, int number) {
  // The relay is switched only after the request went out; a failed send leaves this side as it
  // was.
  if (!SendText(65, targetId, Items({number}))) return false;
  TheUserMessageServices().SetUseExchangeServer(targetId);
  return true;
}
// Gives 1 or 0 as an int, unlike the other senders, which return bool.
int CUserMessageChannel::SendUserMessage70(const char* targetId, int value) {
  return SendText(70, targetId, Items({value})) ? 1 : 0;
}
bool CUserMessageChannel::SendUserMessage71(const char* targetId, int value) {
  return SendText(71, targetId, Items({value}));
}

// The positions are a contract with OnStatusReport, which reads sharing at 7 and the screen size
// at 10 and 11; a new item in front of these would shift them. The three texts come last, so a
// comma inside one cannot move a number.
std::string CUserMessageChannel::FormatStatusReport(const DeviceStatus& status, int siteCode) {
  // Site 46 reports item 7 as 0 even while its desktop is shared.
  const bool sharing = status.sharing && siteCode != 46;
  return Items({status.micVolume, status.speakerVolume, status.micMute, status.speakerMute,
                ResolutionCode(status.captureWidth, status.captureHeight), status.frameRate, status.capturing ? 1 : 0,
                sharing ? 1 : 0, status.desktopResolution, status.desktopFrameRate, status.screenWidth,
                status.screenHeight}) +
         status.cameraText + ',' + status.audioText + ',' + status.captureSizeText + ',';
}

// Goes through the channel so that the relay is switched along with the message.
bool ConferenceController::SendUserMessage65(const char* peerId, int number) {
  return TheUserMessageChannel().SendUserMessage65(peerId, number);
}
