// Background pictures of the skinned windows.

#include "SkinLayout.h"

namespace {

// Picture chosen by family alone; a null name means no picture.
std::string ByFamily(const SkinLayoutState& s, const char* classic, const char* skin, const char* none = nullptr) {
  // Stays null when the family's argument is null; the result is then an empty string, which
  // callers must read as no picture.
  const char* name = nullptr;
  switch (s.Family()) {
    case SkinFamily::Classic: name = classic; break;
    case SkinFamily::Skin: name = skin; break;
    case SkinFamily::None: name = none; break;
  }
  return name ? s.Picture(name) : std::string();
}

// Conference picture of an ordinary meeting by layout type; null for none.
const char* MeetingConferencePicture(const SkinLayoutState& s, int layoutType) {
  // Some types that have a video area picture, such as 3, 6, 41 and 42, have no conference picture
  // and end in the default.
  switch (layoutType) {
    case 2:
    case 30: return "Skins\\Skin\\Conf_Mode_11.bmp";
    case 4: return "Skins\\Skin\\Conf_Mode_13.bmp";
    case 5: return "Skins\\Skin\\Conf_Mode_15.bmp";
    case 7:
    case 8:
    case 9: return "Skins\\Skin\\Conf_Mode_16.bmp";
    case 10: return "Skins\\Skin\\Conf_Mode_119.bmp";
    case 12:
    case 13: return "Skins\\Skin\\Conf_Mode_111.bmp";
    case 17: return "Skins\\Skin\\Conf_Mode_116.bmp";
    case 20: return "Skins\\Skin\\Conf_Mode_19.bmp";
    // Only this type looks at the original site code, and for 133 it borrows the file that
    // VideoAreaPicture uses for type 22.
    case 22: return s.originalSiteCode == 133 ? "Skins\\Skin\\video22.gif" : "Skins\\Skin\\Conf_Mode_21.bmp";
    default: return nullptr;
  }
}

// Conference picture of the class modes by column; null without a column.
const char* ClassConferencePicture(ClassLayoutColumn column) {
  switch (column) {
    case ClassLayoutColumn::L11: return "Skins\\Skin\\Conf_Mode_L11.bmp";
    case ClassLayoutColumn::L12: return "Skins\\Skin\\Conf_Mode_L12.bmp";
    case ClassLayoutColumn::L14: return "Skins\\Skin\\Conf_Mode_L14.bmp";
    case ClassLayoutColumn::L16: return "Skins\\Skin\\Conf_Mode_L16.bmp";
    case ClassLayoutColumn::None: break;
  }
  return nullptr;
}

// Returns false and leaves path untouched for any site code but 45 and 46, so callers can go on to
// their next rule.
bool ClassicConferencePicture(const SkinLayoutState& s, std::string& path) {
  if (s.siteCode == 45) {
    path = s.Picture("Skins\\Conference1.gif");
    return true;
  }
  if (s.siteCode == 46) {
    path = s.Picture("Skins\\Conference2.gif");
    return true;
  }
  return false;
}

std::string VideoAreaPicture(const SkinLayoutState& s, int layoutType, bool multiVideo) {
  const char* name = nullptr;
  switch (layoutType) {
    case 2:
    case 30:
      // The wider condition needs both parts: site 142 without the option still gets video2.gif.
      name = (s.originalSiteCode == 142 && s.optionA32) ? "Skins\\Skin\\video2L.gif" : "Skins\\Skin\\video2.gif";
      break;
    case 3: name = "Skins\\Skin\\video3.gif"; break;
    case 4: name = "Skins\\Skin\\video4.gif"; break;
    // Only type 5 reads multiVideo; when it is set, the type shares the picture of type 7.
    case 5: name = multiVideo ? "Skins\\Skin\\video7.gif" : "Skins\\Skin\\video5.gif"; break;
    case 6: name = "Skins\\Skin\\video6.gif"; break;
    case 7: name = "Skins\\Skin\\video7.gif"; break;
    case 8: name = "Skins\\Skin\\video8.gif"; break;
    case 9: name = "Skins\\Skin\\video9.gif"; break;
    case 10: name = "Skins\\Skin\\video10.gif"; break;
    case 12:
    case 13: name = "Skins\\Skin\\video12.gif"; break;
    case 17: name = "Skins\\Skin\\video17.gif"; break;
    case 20: name = "Skins\\Skin\\video20.gif"; break;
    case 22: name = "Skins\\Skin\\video22.gif"; break;
    case 41: name = "Skins\\Skin\\video41.gif"; break;
    case 42: name = "Skins\\Skin\\video42.gif"; break;
    default: break;
  }
  return name ? s.Picture(name) : std::string();
}

}  // namespace

std::string CSkinLayout::GetLoginBackgroundPath() const {
  // Passes a picture for the None family too, so the login window has a background even for a site
  // code without a skin. Most other calls leave that argument out and return an empty string.
  return ByFamily(CurrentState(), "Skins\\login.gif", "Skins\\Skin\\login.gif", "Skins\\Skin\\login.gif");
}

std::string CSkinLayout::GetRoomListBackgroundPath() const {
  return ByFamily(CurrentState(), "Skins\\roomlist.gif", "Skins\\Skin\\roomlist.gif");
}

std::string CSkinLayout::GetRoomInfoBackgroundPath(bool highlighted) const {
  if (highlighted) return ByFamily(CurrentState(), "Skins\\roominfo2.gif", "Skins\\Skin\\roominfo2.gif");
  return ByFamily(CurrentState(), "Skins\\roominfo1.gif", "Skins\\Skin\\roominfo1.gif");
}

// The first matching rule wins: the two meeting overrides, then the classic site codes, then the
// Skin family's table. The return value and path are separate answers, since true can come back
// with path unchanged, so the caller should clear path beforehand.
bool CSkinLayout::GetConfRoomBackgroundPath(std::string& path) const {
  const SkinLayoutState s = CurrentState();
  // These overrides come before any family test. A site code of 45 outside class mode with
  // editionFlag1 set therefore gets Conf_Mode.bmp, not Conference1.gif.
  if (!s.IsClassMode()) {
    if (s.IsSite59Extended()) {
      path = s.Picture("Skins\\Skin\\Conf_Mode_100.bmp");
      return true;
    }
    if (s.editionFlag1) {
      path = s.Picture("Skins\\Skin\\Conf_Mode.bmp");
      return true;
    }
  }
  if (ClassicConferencePicture(s, path)) return true;
  if (s.Family() != SkinFamily::Skin) return false;
  // Class mode goes through ClassColumn, which may take its type from optionD4, while a meeting
  // uses the room's layoutType directly. A Skin meeting of type 5 gives Conf_Mode_15.bmp, and a
  // class of type 5 gives the L14 picture.
  const char* name = s.IsClassMode() ? ClassConferencePicture(s.ClassColumn()) : MeetingConferencePicture(s, s.layoutType);
  if (name) {
    path = s.Picture(name);
    return true;
  }
  // SiteCode 75 runs its class rooms without a picture.
  return s.IsClassMode() && s.siteCode == 75;
}

// Answers for a type given by the caller instead of the room's own. In class mode the argument is
// mapped to a column directly, so optionD4 has no say here.
bool CSkinLayout::GetConfRoomBackgroundPathForType(int layoutType, bool singleVideo, std::string& path) const {
  const SkinLayoutState s = CurrentState();
  // Tested before the family, so a single video gets this picture whatever the site code.
  if (singleVideo) {
    path = s.Picture("Skins\\Skin\\Conf_Mode.bmp");
    return true;
  }
  if (ClassicConferencePicture(s, path)) return true;
  if (s.Family() != SkinFamily::Skin) return false;
  if (s.IsClassMode()) {
    // A class type without a column keeps the window without a picture.
    if (const char* name = ClassConferencePicture(ClassLayoutColumnOf(layoutType))) path = s.Picture(name);
    // True even when no picture was chosen, in which case path still holds what the caller put
    // there.
    return true;
  }
  // Type 9 is refused here, although GetConfRoomBackgroundPath gives it Conf_Mode_16.bmp for a
  // meeting.
  const char* name = layoutType == 9 ? nullptr : MeetingConferencePicture(s, layoutType);
  if (!name) return false;
  path = s.Picture(name);
  return true;
}

std::string CSkinLayout::GetVideoBackgroundPath(int layoutType, bool multiVideo) const {
  // Both the type and the flag come from the caller; the snapshot supplies only the folder, the
  // original site code and optionA32.
  return VideoAreaPicture(CurrentState(), layoutType, multiVideo);
}

std::string CSkinLayout::GetVideoLayoutBackgroundPath() const {
  // The room's own picture exists for these types only (30 has none here).
  const SkinLayoutState s = CurrentState();
  switch (s.layoutType) {
    case 2: case 4: case 8: case 10: case 12: case 17: case 20: case 22:
      // The false has no effect on the result, because multiVideo matters for type 5 alone and
      // that type is not listed.
      return VideoAreaPicture(s, s.layoutType, false);
    default:
      return {};
  }
}

std::string CSkinLayout::GetLectureVideoBackgroundPath() const {
  const SkinLayoutState s = CurrentState();
  // The classic family has one picture for all class types, so this is settled before a column is
  // worked out.
  if (s.Family() == SkinFamily::Classic) return s.Picture("Skins\\Conf_Mode_L11_Video.bmp");
  if (s.Family() == SkinFamily::None) return {};
  ClassLayoutColumn column = s.ClassColumn();
  // For original site code 135 in lecture mode, the L11 column is shown with the L12 picture. The
  // change is local to this getter, and other columns are unaffected.
  if (column == ClassLayoutColumn::L11 && s.originalSiteCode == 135 && s.IsLectureMode()) column = ClassLayoutColumn::L12;
  switch (column) {
    case ClassLayoutColumn::L11: return s.Picture("Skins\\Skin\\Conf_Mode_L11_Video.bmp");
    case ClassLayoutColumn::L12: return s.Picture("Skins\\Skin\\Conf_Mode_L12_Video.bmp");
    case ClassLayoutColumn::L14: return s.Picture("Skins\\Skin\\Conf_Mode_L14_Video.bmp");
    case ClassLayoutColumn::L16: return s.Picture("Skins\\Skin\\Conf_Mode_L16_Video.bmp");
    case ClassLayoutColumn::None: break;
  }
  return {};
}

std::string CSkinLayout::GetLectureVideoExBackgroundPath() const {
  // No family or mode is checked, so the path is returned even where the other getters would
  // return an empty string.
  return CurrentState().Picture("Skins\\Skin\\Conf_Mode_L14_Video_Ex.bmp");
}

std::string CSkinLayout::GetUserBoxBackgroundPath() const {
  const SkinLayoutState s = CurrentState();
  if (s.Family() != SkinFamily::Skin) return {};
  if (!s.IsClassMode()) return s.Picture("Skins\\Skin\\User_Box.gif");
  // Must come before the switch: with the edition flag set, a class gets the L11 box even if its
  // type maps to another column or to none.
  if (s.editionFlag1) return s.Picture("Skins\\Skin\\User_Box_L11.gif");
  switch (s.ClassColumn()) {
    case ClassLayoutColumn::L11: return s.Picture("Skins\\Skin\\User_Box_L11.gif");
    case ClassLayoutColumn::L12: return s.Picture("Skins\\Skin\\User_Box_L12.gif");
    case ClassLayoutColumn::L14: return s.Picture("Skins\\Skin\\User_Box_L14.gif");
    case ClassLayoutColumn::L16: return s.Picture("Skins\\Skin\\User_Box_L16.gif");
    case ClassLayoutColumn::None: break;
  }
  return {};
}

std::string CSkinLayout::GetTextBoxBackgroundPath() const {
  const SkinLayoutState s = CurrentState();
  if (s.Family() == SkinFamily::Classic) return s.Picture("Skins\\confunt.gif");
  if (s.Family() == SkinFamily::None) return {};
  // Outside class mode the layout type plays no part. Unlike the user box, this getter does not
  // look at editionFlag1.
  if (!s.IsClassMode()) return s.Picture("Skins\\Skin\\Text_Box.gif");
  switch (s.ClassColumn()) {
    case ClassLayoutColumn::L11: return s.Picture("Skins\\Skin\\Text_Box_L11.gif");
    case ClassLayoutColumn::L12: return s.Picture("Skins\\Skin\\Text_Box_L12.gif");
    case ClassLayoutColumn::L14:
    // L14 and L16 share one text box picture, although their user boxes differ.
    case ClassLayoutColumn::L16: return s.Picture("Skins\\Skin\\Text_Box_L14.gif");
    case ClassLayoutColumn::None: break;
  }
  return {};
}

std::string CSkinLayout::GetChatBackgroundPath() const {
  return ByFamily(CurrentState(), "Skins\\text1.gif", "Skins\\Skin\\text1.gif");
}

std::string CSkinLayout::GetRecordPanelBackgroundPath() const {
  const SkinLayoutState s = CurrentState();
  // The special picture needs all three conditions. If one fails, the family's ordinary panel is
  // used, which is empty for the None family.
  if (s.Family() == SkinFamily::Skin && s.originalSiteCode == 135 && s.IsLectureMode())
    return s.Picture("Skins\\Skin\\Recording_Box_2.gif");
  return ByFamily(s, "Skins\\rec_back.bmp", "Skins\\Skin\\Recording_Box.gif");
}

std::string CSkinLayout::GetAudioBoxBackgroundPath() const {
  // The null is for the classic family, which therefore gets an empty string here, as the None
  // family does.
  return ByFamily(CurrentState(), nullptr, "Skins\\Skin\\Audio_Box.gif");
}

bool CSkinLayout::GetVolumeSliderPaths(std::string& trackPath, std::string& thumbPath) const {
  const SkinLayoutState s = CurrentState();
  // On false both output strings are left as they were, so the caller must not use them.
  if (s.Family() == SkinFamily::None) return false;
  trackPath = ByFamily(s, "Skins\\volbar_back.bmp", "Skins\\Button\\Common\\volbar_back.bmp");
  thumbPath = ByFamily(s, "Skins\\volbar_Thumb.bmp", "Skins\\Button\\Common\\volbar_Thumb.bmp");
  return true;
}

std::string CSkinLayout::GetDocControlPanelBackgroundPath() const {
  return ByFamily(CurrentState(), "Skins\\docctrlpanel.bmp", "Skins\\Skin\\docctrlpanel.gif");
}

std::string CSkinLayout::GetWebControlPanelBackgroundPath() const {
  return ByFamily(CurrentState(), "Skins\\urlctrlpanel.gif", "Skins\\Skin\\urlctrlpanel.gif");
}

std::string CSkinLayout::GetVideoBoxBackgroundPath() const {
  // The classic family reuses its web control panel picture for both video boxes; only the Skin
  // family tells the local and remote names apart.
  return ByFamily(CurrentState(), "Skins\\urlctrlpanel.gif", "Skins\\Skin\\Video_Box.gif");
}

std::string CSkinLayout::GetRemoteVideoBoxBackgroundPath() const {
  return ByFamily(CurrentState(), "Skins\\urlctrlpanel.gif", "Skins\\Skin\\Video_Box_Rmt.gif");
}

std::string CSkinLayout::GetCameraControlBackgroundPath() const {
  // Built without a family check, so it names the Skin folder for every site.
  return CurrentState().Picture("Skins\\Skin\\camctrl.gif");
}

std::string CSkinLayout::GetSharedFolderBackgroundPath() const {
  const SkinLayoutState s = CurrentState();
  // Site code 52 gets its own folder picture, and the choice matters only within the Skin family
  // because the other families get an empty string.
  return ByFamily(s, nullptr,
                  s.siteCode == 52 ? "Skins\\Skin\\Server_Doc_Folder1.gif" : "Skins\\Skin\\Server_Doc_Folder2.gif");
}

std::string CSkinLayout::GetPageModeBackgroundPath() const {
  // Only the Skin family has this picture; the same holds for the page tools below.
  return ByFamily(CurrentState(), nullptr, "Skins\\Skin\\ptmode.gif");
}

std::string CSkinLayout::GetPageToolsBackgroundPath() const {
  return ByFamily(CurrentState(), nullptr, "Skins\\Skin\\pttools.gif");
}

// The value is 0xE3E3E3, which is 227 for red, green and blue alike: a light grey. With equal
// parts, the byte order of COLORREF makes no difference.
COLORREF CSkinLayout::GetBackgroundColour() const { return 14935011; }
