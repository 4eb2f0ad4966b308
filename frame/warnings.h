#pragma once
// The numbered file-error warnings of the printed reports, and opening a data file with
// recovery from a locked, missing or damaged file.
//
// The reports do not report through the error object of the window procedures; they show
// one of 38 fixed warnings instead, built from fixed pieces, the thread's current runtime
// error and up to two texts of their own. A few warnings mean the data cannot be used at
// all: they end the program through HALT with a non-zero exit status, so the host (and a
// supervisor watching it) sees a failed run, never a clean one.
#include <string>
#include <string_view>

#include "platform/runtime/types.h"

namespace crv::ar {

// The exit status of a program ended by an unrepairable file.
inline constexpr int FileErrorExitCode = 3;

// The error part of the warnings: the runtime's error text without trailing blanks, then
// " (", the code and ")", at most 150 characters. For a driver error (90) the text is the
// driver's own message, which is what ERROR() holds then.
std::string FileErrorText();

// Shows warning `number` (1 to 38; any other number shows nothing and answers 0) and
// answers the code of the button pressed: OK 1, Yes 2, No 4, Retry 16, Cancel 64. The
// warnings that end the program (1, 3, 4, 5, 22, and 2 answered No) do not return: after
// the warning, HALT(FileErrorExitCode, its ending text) unwinds the thread with
// crv::ui::Halted.
Long WarnFileError(Long number, std::string_view text1, std::string_view text2);
// WarnFileError with `text` as text 1 and an empty text 2.
Long WarnFileErrorText(Long number, std::string_view text);
// WarnFileError with two empty texts.
void WarnFileErrorPlain(Long number);

// A data file as OpenFileChecked sees it: each operation leaves its outcome in the
// thread's runtime error state (ERRORCODE() 0 on success). The table layer adapts its
// files to this; the runtime codes that matter are 2 (missing), 32 (locked), 46 (bad key),
// 47 (not a valid file) and 52 (already open).
class CheckedFile {
 public:
  virtual ~CheckedFile() = default;
  // The name the warnings show.
  virtual std::string Name() const = 0;
  // Opens the file; accessMode 0x42 is shared reading and writing.
  virtual void Open(int accessMode) = 0;
  // A command to the file's driver ("Recover=10": wait for and clear a stale lock).
  virtual void Send(std::string_view command) = 0;
  virtual void Create() = 0;
  // Rebuilds the file's keys.
  virtual void BuildKeys() = 0;
};

struct OpenCheckedOptions {
  // A missing file is created. When false, a missing file ends the program with warning 4.
  bool createWhenMissing = true;
  // When false, a missing file may not be created at all: warning 22 ends the program.
  bool creationAllowed = true;
  int accessMode = 0x42;
};

// Opens the file and answers true; it never returns with the file closed. A locked file
// is recovered and opened again, a missing one created, a damaged key rebuilt when the
// user agrees; every failure it cannot repair ends the program (see WarnFileError).
bool OpenFileChecked(CheckedFile& file, const OpenCheckedOptions& options = {});
// Creates the file and opens it (shared); answers true, or ends the program with warning
// 4 (creation failed) or 5 (the created file would not open).
bool CreateCheckedFile(CheckedFile& file, int accessMode = 0x42);

}  // namespace crv::ar
