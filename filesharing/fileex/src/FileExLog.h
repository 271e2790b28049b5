// The error log of the file-operations library: one line per failure in
// "Log/Error.log" under the folder of the running program, as
// "[YYYY/MM/DD, hh:mm:ss] [Palomet File Client] message". A line that cannot
// be written (no such folder) is dropped.
#pragma once

#include <string>

namespace fileex {

enum class LogKind { User = 1, Error = 2, Debug = 3 };

void WriteLog(LogKind kind, const std::string& message);

}  // namespace fileex
