// The tests' real-time wait for device threads (plat/media_test.h).
#pragma once

#include "plat/media_test.h"

using plat::media::Eventually;
