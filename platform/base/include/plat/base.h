// Everything of platform/base in one include.
#pragma once

#include "plat/types.h"
#include "plat/clock.h"
#include "plat/threadjoin.h"
#include "plat/handle.h"
#include "plat/globalmem.h"

#if __has_include("plat/kernel.h")
#include "plat/kernel.h"
#endif
#if __has_include("plat/cstring.h")
#include "plat/cstring.h"
#endif
#if __has_include("plat/text.h")
#include "plat/text.h"
#endif
#if __has_include("plat/files.h")
#include "plat/files.h"
#endif
#if __has_include("plat/ini.h")
#include "plat/ini.h"
#endif
#if __has_include("plat/registry.h")
#include "plat/registry.h"
#endif
#if __has_include("plat/secret.h")
#include "plat/secret.h"
#endif
#if __has_include("plat/sysinfo.h")
#include "plat/sysinfo.h"
#endif
