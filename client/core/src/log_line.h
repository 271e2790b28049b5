#pragma once

#include <string>

#include "plat/kernel.h"

// The day's log file in `folder` for the local time `time`.
std::string LogFileName(const char* folder, const SYSTEMTIME& time);
// WriteLogLine at a given local time.
void WriteLogLineAt(const char* folder, const char* text, const SYSTEMTIME& time);
