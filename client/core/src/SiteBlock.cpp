#include "SiteBlock.h"

#include <cstdio>
#include <cstring>

static_assert(offsetof(SiteBlock, AppFolderName) == 68);
static_assert(offsetof(SiteBlock, SiteCode) == 196);
static_assert(offsetof(SiteBlock, DefaultRoomSize) == 200);
static_assert(offsetof(SiteBlock, LoginMode) == 212);
static_assert(offsetof(SiteBlock, CompanyEdition) == 224);
static_assert(offsetof(SiteBlock, ServerAddress) == 260);
static_assert(offsetof(SiteBlock, DocRedrawFlag) == 1384);
static_assert(offsetof(SiteBlock, DocPageWidth) == 1388);
static_assert(offsetof(SiteBlock, DocPageHeight) == 1392);
static_assert(offsetof(SiteBlock, UserIdPrefix) == 1668);
static_assert(offsetof(SiteBlock, UseUserIdPrefix) == 1688);
static_assert(offsetof(SiteBlock, ServerPort) == 1692);
static_assert(offsetof(SiteBlock, RelayServerPort) == 1696);

void SiteBlock::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(SiteBlock)); }

std::string SiteBlock::FieldText(const char* field, std::size_t width) {
  return std::string(field, strnlen(field, width));
}
