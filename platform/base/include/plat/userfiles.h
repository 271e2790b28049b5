// The suite's per-user folders and files: the registry, the secret key, the
// settings, the logs and the run-time folder. They resolve from the user's
// home (from the password database when HOME is unset), never from a shared
// folder; folders are made 0700 and files 0600 whatever the umask; a file is
// replaced through a temporary file made exclusively in its own folder
// (never through a link) and renamed. A folder that is a link, or that belongs
// to another user, is not used: the program takes a private fallback folder
// and says so in its log.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace plat {

// The user's home folder: $HOME when it is an absolute path, else the password database's.
std::string UserHomeFolder();
// "<$XDG_CONFIG_HOME or home/.config>/palomet", made private; a private
// fallback folder when it cannot be used safely.
std::string UserConfigFolder();

// Makes `path` (and missing parents, 0700) a folder of this user closed to
// others: an existing folder of ours is closed (0700); a link, a file or a
// folder of another user is refused (false, with the reason in `why`).
bool MakePrivateFolder(const std::string& path, std::string* why = nullptr);
// One private folder per process and purpose, made with mkdtemp under the
// system's temporary folder, for when the usual one cannot be used. The
// problem (`why`) and the fallback are written to the platform log once.
std::string PrivateFallbackFolder(const std::string& purpose, const std::string& why);

// Replaces `path` with `content` (0600): a temporary file made exclusively
// beside it, written, synced and renamed over it.
bool WritePrivateFile(const std::string& path, const std::string& content);
// Opens `path` to append (created 0600, an existing file of ours closed to
// others); never through a link. nullptr on failure.
std::FILE* OpenPrivateFileToAppend(const std::string& path);

// Lines about the platform's own problems (unsafe folders, fallbacks). They
// go to standard error until a program hands them to its log.
void SetPlatformLog(std::function<void(const std::string& line)> sink);
void PlatformLog(const std::string& line);

}  // namespace plat
