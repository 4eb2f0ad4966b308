#pragma once
// Paths and files of the runtime. The procedures name files the Windows way (".\crvar.INI",
// DATAPATH & "\Export.txt") and build names from data (invoice numbers, job ids, company
// names); everything here accepts those paths, and the helpers for names from data never
// let such a name leave its folder.
//
// Failures return false (or nullopt / 0) and leave their code in the thread's error state
// (ERRORCODE(): FileNotFound, PathNotFound, AccessDenied, else DriverError); success clears it.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/datetime.h"

namespace crv {

// "\" becomes "/", doubled separators collapse, a drive prefix ("C:") is dropped, trailing
// blanks (of blank-padded fields) go; relative paths stay relative (".\x" → "./x"); a POSIX
// path comes back unchanged apart from collapsed separators.
std::string mapPath(std::string_view path);

// A file or a folder.
bool EXISTS(std::string_view path);
// Copies a file, replacing the target; when `to` is a folder the copy keeps the file's name.
// The target appears complete or not at all.
bool COPY(std::string_view from, std::string_view to);
// Removes a file (never a folder).
bool REMOVE(std::string_view path);
// Renames or moves a file; refuses to replace an existing target. Works across file systems.
bool RENAME(std::string_view from, std::string_view to);
// The absolute form of a path; an empty path gives the current folder.
std::string LONGPATH(std::string_view path = {});
std::string SHORTPATH(std::string_view path = {});

// The process's current folder, and changing it.
std::string PATH();
bool SETPATH(std::string_view folder);

// Puts the current folder back when it goes out of scope (file dialogs and attachment
// folders move it).
class CurrentFolderSaver {
 public:
  CurrentFolderSaver();
  ~CurrentFolderSaver();
  CurrentFolderSaver(const CurrentFolderSaver&) = delete;
  CurrentFolderSaver& operator=(const CurrentFolderSaver&) = delete;

 private:
  int fd_ = -1;
  std::string path_;
};

// This process's own temporary folder (mode 0700), made on first use and removed with its
// contents when the process exits normally. A forked child gets its own. Throws
// std::system_error when no folder can be made (rather than hand out names at the root).
std::string tempFolder();
// A path in tempFolder() that no earlier call returned and that does not exist yet.
// `extension` may be given with or without its dot; both parts are made safe as file names.
std::string uniqueTempName(std::string_view prefix, std::string_view extension);

// Last write of a file in local time; 0 when the file is missing.
Date fileDate(std::string_view path);
Time fileTime(std::string_view path);

// A file name built from data: separators, control characters and the characters Windows
// reserves become '_', surrounding blanks go, a leading dot becomes '_' (so never "." or
// ".."), invalid UTF-8 becomes '_', never empty, at most 200 bytes (a short extension is
// kept when the name is cut).
std::string safeFileName(std::string_view text);
inline constexpr std::size_t kMaxFileNameBytes = 200;

// folder + "/" + name when name is relative, has no ".." part and does not reach outside the
// folder through a symbolic link; nullopt otherwise. Sub-folders in `name` are allowed.
std::optional<std::string> pathInside(std::string_view folder, std::string_view name);

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(std::string_view folder);

// Replaces a file's contents all at once: a temporary file in the same folder, flushed to
// disk, renamed over the target. On any failure the old contents stay and no temporary file
// is left. An existing file keeps its permissions; a symbolic link keeps pointing at the
// file it names, which is the one replaced.
bool writeFileAtomic(std::string_view path, std::string_view bytes);

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> readFile(std::string_view path);

// Leaves the runtime's error for a failed system call on `path` (an errno value) in the
// thread's error state, for other parts that reach files themselves.
void setFileError(int errnoValue, std::string_view path);

}  // namespace crv
