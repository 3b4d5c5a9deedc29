#pragma once
// File failures in words a user reads: which file, and why, in a sentence.

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace dreva::shell::files {

/// The cause given for anything that is not a regular file.
inline constexpr std::string_view kNotARegularFile = "它不是普通文件（而是文件夹、管道、套接字或设备）";

/// The cause of a failed system call on a file, as a short sentence.
std::string cause_of(int error_number);

/// "无法<action> <path>：<cause>".
Error file_failure(std::string_view action, std::string_view path, std::string_view cause);

/// Opens a regular file for reading without ever waiting: a FIFO, a device or a socket is
/// refused before anything blocks on it. The descriptor is blocking again when answered.
Result<int> open_regular_file(const std::string& real_path, std::string_view shown_path);

}  // namespace dreva::shell::files
