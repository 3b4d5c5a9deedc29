/*
 * Adapts the file-system service to the commands that the page calls. A handler takes its
 * arguments from the JSON, stops at the first bad one, calls the matching FileSystem method and
 * turns the result into JSON or raw bytes. Handlers share one signature, which lets a single
 * constant table pair them with their command names. The table spells names with a dot
 * ("fs.mkdir") and the argument errors with an underscore ("fs_mkdir"), so a renamed command needs
 * both changed.
 */
#include "shell/files/file_system_commands.hpp"

#include <array>

namespace dreva::shell::files {
namespace {

using nlohmann::json;

// Carries an error over from a result of another type. Call it only after testing that the result
// failed, since it reads error() unconditionally.
template <typename T>
Result<CommandOutput> fail(const Result<T>& result) {
  return Error{result.error()};
}

// For operations with no value to report: success becomes JSON null.
Result<CommandOutput> nothing(const Result<Done>& result) {
  if (!result) return fail(result);
  return CommandOutput{json(nullptr)};
}

Result<CommandOutput> exists(const FileSystem& fs, const CommandInput& in) {
  Result<std::string> path = text_argument(in.args, "fs_exists", "path");
  if (!path) return fail(path);
  Result<bool> found = fs.exists(*path);
  if (!found) return fail(found);
  return CommandOutput{json(*found)};
}

Result<CommandOutput> mkdir(const FileSystem& fs, const CommandInput& in) {
  Result<std::string> path = text_argument(in.args, "fs_mkdir", "path");
  if (!path) return fail(path);
  Result<bool> recursive = option_flag(in.args, "fs_mkdir", "recursive");
  if (!recursive) return fail(recursive);
  Result<unsigned> mode = option_mode(in.args, "fs_mkdir", 0777);
  if (!mode) return fail(mode);
  return nothing(fs.create_dir(*path, *recursive, *mode));
}

Result<CommandOutput> read_dir(const FileSystem& fs, const CommandInput& in) {
  Result<std::string> path = text_argument(in.args, "fs_read_dir", "path");
  if (!path) return fail(path);
  Result<std::vector<DirEntry>> entries = fs.read_dir(*path);
  if (!entries) return fail(entries);
  // Made an array explicitly, so that an empty folder answers [] and not null.
  json list = json::array();
  for (const DirEntry& e : *entries)
    list.push_back({{"name", e.name},
                    {"isDirectory", e.is_directory},
                    {"isFile", e.is_file},
                    {"isSymlink", e.is_symlink}});
  return CommandOutput{std::move(list)};
}

// The key only names the command in argument errors; both read commands return the same undecoded
// bytes.
template <const char* kKey>
Result<CommandOutput> read(const FileSystem& fs, const CommandInput& in) {
  Result<std::string> path = text_argument(in.args, kKey, "path");
  if (!path) return fail(path);
  Result<Bytes> bytes = fs.read_file(*path);
  if (!bytes) return fail(bytes);
  // Picks the raw-bytes alternative of the output; the move avoids copying the whole file.
  return CommandOutput{std::move(*bytes)};
}

Result<CommandOutput> stat(const FileSystem& fs, const CommandInput& in) {
  Result<std::string> path = text_argument(in.args, "fs_stat", "path");
  if (!path) return fail(path);
  Result<FileInfo> info = fs.stat(*path);
  if (!info) return fail(info);
  return CommandOutput{json{{"isFile", info->is_file},
                            {"isDirectory", info->is_directory},
                            {"isSymlink", info->is_symlink},
                            {"size", info->size},
                            {"mtime", info->mtime_ms ? json(*info->mtime_ms) : json(nullptr)}}};
}

Result<CommandOutput> fingerprint(const FileSystem& fs, const CommandInput& in) {
  Result<std::string> path = text_argument(in.args, "fs_fingerprint", "path");
  if (!path) return fail(path);
  Result<Fingerprint> seen = fs.fingerprint(*path);
  if (!seen) return fail(seen);
  // Without a file the other fields would be mere defaults, so they are left out.
  if (!seen->exists) return CommandOutput{json{{"exists", false}}};
  // Numbers the page compares for equality only; as text they survive beyond 2^53.
  return CommandOutput{json{{"exists", true},
                            {"id", std::to_string(seen->device) + ":" + std::to_string(seen->inode)},
                            {"size", seen->size},
                            {"mtime", std::to_string(seen->mtime_ns)},
                            {"hash", seen->hash}}};
}

template <const char* kKey>
Result<CommandOutput> write(const FileSystem& fs, const CommandInput& in) {
  Result<std::string> path = text_argument(in.args, kKey, "path");
  if (!path) return fail(path);
  // An empty body is not an error: the file is replaced by an empty one.
  return nothing(fs.write_file(*path, in.body));
}

Result<CommandOutput> remove(const FileSystem& fs, const CommandInput& in) {
  Result<std::string> path = text_argument(in.args, "fs_remove", "path");
  if (!path) return fail(path);
  // Defaults to false, so a folder with content is removed only when the page asks for that
  // explicitly.
  Result<bool> recursive = option_flag(in.args, "fs_remove", "recursive");
  if (!recursive) return fail(recursive);
  return nothing(fs.remove(*path, *recursive));
}

// Named arrays because a string literal cannot be a template argument; a pointer to an object with
// static storage can.
constexpr char kReadFile[] = "fs_read_file";
constexpr char kReadTextFile[] = "fs_read_text_file";
constexpr char kWriteFile[] = "fs_write_file";
constexpr char kWriteTextFile[] = "fs_write_text_file";

constexpr std::array kCommands{
    FileSystemCommand{"fs.exists", exists},
    FileSystemCommand{"fs.mkdir", mkdir},
    FileSystemCommand{"fs.read_dir", read_dir},
    FileSystemCommand{"fs.read_file", read<kReadFile>},
    FileSystemCommand{"fs.read_text_file", read<kReadTextFile>},
    FileSystemCommand{"fs.stat", stat},
    FileSystemCommand{"fs.fingerprint", fingerprint},
    FileSystemCommand{"fs.write_file", write<kWriteFile>},
    FileSystemCommand{"fs.write_text_file", write<kWriteTextFile>},
    FileSystemCommand{"fs.remove", remove},
};

}  // namespace

// The span views a constant that lives as long as the program, so callers may keep it.
std::span<const FileSystemCommand> file_system_commands() { return kCommands; }

}  // namespace dreva::shell::files
