// One video place of the conference window: binds a user to a view of the
// video library, registers a remote user with the relay client and the voice
// engine (by the room's talk rules), paints the "Taking picture..." and
// "Recording..." marks and keeps a still picture while the video is paused.
#pragma once

#include <string>

#include "plat/afx.h"

// What the talk rules of a tile ask of the room: the edition and the roles.
// The room window answers from its environment; tests answer from a table.
class VideoTileRoom {
 public:
  virtual ~VideoTileRoom() = default;
  virtual int Site() const = 0;
  virtual int PriorSite() const = 0;  // the edition's original site code
  virtual bool IsSharedScreenRoom() const = 0;
  virtual bool IsRoomPolicySite() const = 0;
  virtual bool IsControlSite() const = 0;
  virtual bool IsSite59Extended() const = 0;
  virtual bool LectureVideoOption() const = 0;
  virtual bool CanPushToTalk() const = 0;
  virtual bool IsLargeRoomMode() const = 0;
  virtual bool IsLecturer(const std::string& id) const = 0;
  virtual bool HasPresenterRight(const std::string& id) const = 0;
  virtual bool InTalkRightList(const std::string& id) const = 0;
  virtual bool IsAppSharingHolder(const std::string& id) const = 0;
  virtual bool IsAppControlHolder(const std::string& id) const = 0;
  virtual bool IsGuest(const std::string& id) const = 0;
  virtual bool IsMonitor(const std::string& id) const = 0;
};

// Whether the room's talk rules let the voice engine mix `id`.
bool TalkRulesAdmitVoice(const VideoTileRoom& room, const std::string& id);

// The connection kind and value a remote view is made with: kind 0 and value
// 10 when the relay exchanges through its server (type 1), the peer is relayed,
// or option E10 is 0; otherwise kind 1 and option E11.
struct ViewConnection {
  int kind = 0;
  int value = 10;
};
ViewConnection ChooseViewConnection(int exchangeType, int serverRelay, int optionE10, int optionE11);

class VideoTile {
 public:
  enum Mark { kTakingPicture = 1, kRecording = 2, kNormal = 3 };

  VideoTile() = default;
  virtual ~VideoTile();
  VideoTile(const VideoTile&) = delete;
  VideoTile& operator=(const VideoTile&) = delete;

  void Assign(int tile, HWND parent, const RECT& video, const RECT& label);
  void SetRects(const RECT& video, const RECT& label);
  // The own camera's view in the tile.
  int SetLocal(const char* userId, const char* alias);
  // A remote user's view: the relay peer first (0 when that fails, with the
  // tile left in use and without a view), then the view and, when the room's
  // talk rules admit the user, the voice. 1 even when the voice is left out.
  int SetRemote(const VideoTileRoom& room, const char* userId, const char* alias, const char* localAddress,
                const char* natAddress, int natPort, int sameNat, int serverRelay);
  void Clear();
  bool HitTest(POINT point) const;
  // 30 pixels taller for the editions whose label sits under the picture.
  RECT GetVideoRect() const;
  void PaintMark(HDC dc) const;
  void SetMark(int mark);
  void PauseVideo(int pause);
  void TakeStillPicture(HWND window, int left, int top, int right, int bottom);
  void DrawStillPicture(HWND window) const;

  int Tile() const { return tile_; }
  HWND Parent() const { return parent_; }
  int InUse() const { return inUse_; }
  int IsLocal() const { return local_; }
  int IsPaused() const { return paused_; }
  int GetMark() const { return mark_; }
  const std::string& UserId() const { return userId_; }
  const std::string& Alias() const { return alias_; }
  const RECT& VideoRect() const { return video_; }
  const RECT& LabelRect() const { return label_; }
  bool HasStillPicture() const { return still_ != nullptr; }

 private:
  void FreeStillPicture();
  void RepaintArea(const RECT& video, const RECT& label) const;

  int tile_ = -1;
  HWND parent_ = nullptr;
  int inUse_ = 0;
  int local_ = 0;
  RECT video_{};
  RECT label_{};
  std::string userId_;
  std::string alias_;
  int mark_ = kNormal;
  int paused_ = 0;
  HDC stillDc_ = nullptr;
  HBITMAP still_ = nullptr;
  HGDIOBJ stillOld_ = nullptr;
  RECT stillRect_{};
};
