// The room's pictures, prepared at room entry: the media reply (command 851)
// names a title picture (kind 1) and a video-area picture (kind 2); each is
// fetched through the download dialog into "Logos\<owner>" under the local
// application data and handed to the room media list.
//
// The owner id and the file extension come from outside, and both become
// parts of a local path: each is reduced to a plain name (its last path
// component, never "." or ".."), and what leaves no usable name is skipped,
// so no reply can place a file outside the logo folder.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "ConferenceController.h"
#include "DlgSkinDownload.h"
#include "GlobalSettings.h"
#include "RecordList.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerPacket.h"
#include "UserMessageServices.h"
#include "plat/files.h"

namespace {

constexpr int kFolderLevels = 10;

// A file of the folder's name is removed (a link as a link), then the folder
// and its missing parents are created.
bool MakeFolderReady(const std::string& folder) {
  const std::string native = plat::ResolvePath(folder);
  std::error_code error;
  const auto status = std::filesystem::symlink_status(native, error);
  if (!error && status.type() != std::filesystem::file_type::directory &&
      status.type() != std::filesystem::file_type::not_found)
    std::filesystem::remove(native, error);
  return plat::CreateFolderWalk(folder, kFolderLevels);
}

}  // namespace

bool UserMessageServices::DownloadFile(const std::string& source, const std::string& target) {
  CDlgSkinDownload dialog(source, target);
  return dialog.DoModal() == 1;
}

std::string ConferenceController::RoomMediaTarget(const std::string& folder, int kind, const std::string& source) {
  if (kind != 1 && kind != 2) return {};
  const std::string file = plat::PlainFileName(source);
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos) return {};
  const std::string extension = file.substr(dot + 1);
  if (extension.empty()) return {};
  return folder + "\\" + (kind == 1 ? "title." : "video.") + extension;
}

void ConferenceController::FetchRoomMedia() {
  m_roomMedia.clear();
  if (TheServerOptions().GetRoomMediaCount() < 2) return;
  const std::string& ownerId = TheSettings().RoomKey;
  auto buffer = std::make_unique<char[]>(kServerPacketMaxBody);
  int length = 0;
  if (!TheServerLink().SendRoomMediaRequest(ownerId.c_str(), buffer.get(), length)) return;
  UserMessageServices& services = TheUserMessageServices();
  services.RoomMediaLoad(buffer.get(), length);
  const std::string owner = plat::PlainFileName(ownerId);
  if (owner.empty()) return;
  const std::string folder = TheSettings().GetAppDataFolder() + "\\Logos\\" + owner;
  if (!MakeFolderReady(folder)) return;
  ForEachRecord(buffer.get(), length, [&](const char* record, int bytes) {
    const RecordFields fields(record, bytes);
    RoomMedia media{.kind = fields.Number(0), .source = std::string(fields.Text(1)), .localPath = {}};
    const std::string target = RoomMediaTarget(folder, media.kind, media.source);
    if (target.empty()) return;
    if (services.DownloadFile(media.source, target)) {
      media.localPath = target;
      services.RoomMediaLoadImage(media.kind, target);
    }
    m_roomMedia.push_back(std::move(media));
  });
}
