// Icons of a given size from icon and cursor files, animated cursors, bitmaps
// and executables, recognised by their first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/gdi.h"

// Icons from `fileName` starting at `firstIndex` (for executables a negative
// index names a group by its id). With `icons`, up to `count` icons are made
// and their number returned; `ids` (may be null) receives the resource id of
// each. Without `icons`: the number of icon groups of an executable, or 1 when
// another kind of file holds an icon. `icons[0]` is set to none and `ids[0]`
// to -1 before anything else. Environment references (%NAME%) are expanded and
// a bare name is searched like a program. The file's last-access time is kept.
int ExtractFileIcons(const std::string& fileName, int firstIndex, int width, int height, HICON* icons, UINT* ids,
                     int count, UINT loadFlags);

// Replaces every %NAME% by the variable's value (dropped when it is not set).
// 0 when the path was expanded; -1 when it holds no complete pair, a pair is
// not closed or the result would be longer than MAX_PATH - 1 (path unchanged).
int ExpandEnvironmentPath(std::string& path);

// By the last extension, case ignored: ".com" 1, ".bat" 2, ".cmd" 3, ".pif" 4,
// ".lnk" 5, ".ico" 6, ".exe" 7, anything else 0.
int GetExecutableKind(const std::string& fileName);

// The first icon of an icon, cursor or animated-cursor file; index above 0
// gives 0. With `icon` null the icon is made and destroyed. 1 when it loaded.
int LoadIconFile(const std::string& path, int index, int width, int height, HICON* icon, UINT loadFlags);

// A bitmap file made an icon, transparent wherever it has the colour of its
// top-left pixel; index above 0 gives 0. 1 when it loaded.
int LoadBitmapAsIcon(const std::string& path, int index, int width, int height, HICON* icon, UINT loadFlags);

// Icons of the group-icon resources of an executable's bytes; every offset and
// size is checked against `size`. Without `icons`, the number of groups.
int ExtractExecutableIcons(const std::uint8_t* data, std::size_t size, int firstIndex, int width, int height,
                           HICON* icons, UINT* ids, int count, UINT loadFlags);
