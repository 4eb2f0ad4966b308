#pragma once
// Paths and files of the runtime. The procedures name files the Windows way (".\crvar.INI",
// DATAPATH & "\Export.txt") and build names from data (invoice numbers, job ids, company
// names); everything here accepts those paths, and the helpers for names from data never
// let such a name leave its folder.
//
// Failures return false (or nullopt / 0) and leave their code in the thread's error state
// (ERRORCODE(): FileNotFound, PathNotFound, AccessDenied, else DriverError); success clears it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// ---- a file a user names ----
// The one rule for every file the program writes under a name a user typed in a window (or a
// dialog answered): the name names a plain file of the one folder kept for that kind of file
// (the user's own folder of the company, the company's forms folder), never a place anywhere
// else. Refused, with the reason in the user's words: a blank name, a full path (a leading
// "/", "\" or "~", a drive "C:", a share "\\server"), a ".." part, a hidden part (".x"), a
// control character, a link that leads out of the folder, and what is there but no plain file
// (a folder, a device, a pipe). So a typed name never reaches the company's database, its
// settings, the card processors' files, a key folder or another user's folder, however it is
// spelt; a file of the folder that is not of the kind is never replaced either.
struct NamedFileRule {
  std::string folderWords = "your folder";  // how a refusal names the folder
  std::string example = "Export.txt";       // a good name, shown when none was given
  // The kind's own extensions (".frm"): every name ends in one, the first added when it does not.
  std::vector<std::string> extensions;
  bool subFolders = false;  // "sub/x.txt" names a file in a sub-folder of the folder
  // A file already there is replaced only when this answers true for its contents; empty:
  // any plain file of the folder may be replaced.
  std::function<bool(std::string_view contents)> ownKind;
  std::string notOwnKind = "it is not a file of this kind";  // the refusal when ownKind says no
};

struct NamedFile {
  std::string name;     // as taken: without the blanks around it, the extension added
  std::string path;     // the file in the folder; empty when refused
  std::string refusal;  // why the name cannot be used, in the user's words; empty when it can
  explicit operator bool() const { return refusal.empty(); }
};

// `folder` is the kind's folder (empty: it could not be made, and every name is refused).
NamedFile nameFileIn(std::string_view folder, std::string_view typed, const NamedFileRule& rule = {});

// A file to be read that a user typed or a record keeps, taken as a file of `folder` (a
// company's folder) however it is spelt: named from the folder ("Forms\Statement.frm", either
// separator), or the folder's own full path to it. The rule of nameFileIn with sub-folders
// allowed, and the file must be there as a plain file: refused too are a full path anywhere
// else, and a name that is missing. A caller shows its own refusal, one for every reason, so
// that what a name answers never tells what is on the server.
NamedFile fileToReadIn(std::string_view folder, std::string_view named);

// The whole plain file at `path` when it holds at most `limit` bytes: its size is checked
// before a byte is read, a file that grows past the limit meanwhile is refused, and a device,
// a pipe or a folder is never read (nor waited on). nullopt otherwise, with `failure` (when
// given) set to why: EINVAL not a plain file, EFBIG over the limit, else the system's errno.
std::optional<std::string> readPlainFile(std::string_view path, std::size_t limit, int* failure = nullptr);

// Writes `bytes` as the named file, replacing it whole at once. The name is taken again at the
// write (what lies there may have changed since), and a file already there that the rule's
// ownKind does not recognise is kept. False with `why` in the user's words.
bool writeNamedFile(std::string_view folder, const NamedFile& file, std::string_view bytes,
                    const NamedFileRule& rule, std::string& why);

// A file a save dialog answered (the browser's dialog hands a new folder of its own each
// time): written only as a new plain file under a plain name (the rule above), never over a
// file already there, never through a link, so a dialog's answer never replaces a file of the
// company either. chosenFile takes the answer (refused: a file is there, or the rule refuses
// the name); writeChosenFile takes it again and writes it, false with `why` in the user's words.
NamedFile chosenFile(std::string_view chosen);
bool writeChosenFile(std::string_view chosen, std::string_view bytes, std::string& why);

// A folder of the company kept for one kind of file: made owner-only when missing; empty when it
// cannot be made or when something else (a link, a file) stands in its place.
std::string ownFolder(std::string_view folder);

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
