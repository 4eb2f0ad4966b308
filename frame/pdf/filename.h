#pragma once
// One file path held as its four parts, so the PDF output can fill in what a typed or
// generated name leaves out (folder, extension) and join the parts again.
//
// Paths come in the Windows form the procedures build ("C:\Data\Aging.pdf") and in this
// machine's form ("/srv/acme/Aging.pdf"), often mixed (DATAPATH & "\Invoice.pdf"): both "\"
// and "/" separate folders. A directory part, when present, ends with its separator.
#include <string>
#include <string_view>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

class FileNameClass {
 public:
  // Bits of FLAGS: which parts are present.
  static constexpr UShort Wildcards = 1;  // set only by SetPath
  static constexpr UShort HasExt = 2;
  static constexpr UShort HasName = 4;
  static constexpr UShort HasDir = 8;
  static constexpr UShort HasDrv = 16;

  UShort FLAGS = 0;
  Str<2> DRIVE;        // a letter and a colon, or empty
  Str<255> DIRECTORY;  // empty, or ends with a separator
  Str<255> NAME;       // without the extension
  Str<255> EXT;        // empty, or begins with "."

  void Clear();
  // Splits the path into its parts and answers FLAGS. With treatAsDirectory the whole path
  // is a directory. A path whose parts do not fit their fields is not split: all parts stay
  // empty and FLAGS is 0, rather than holding a path cut somewhere in its middle.
  UShort SetPath(std::string_view path, bool treatAsDirectory = false);
  // Drive, directory, name and extension joined; at most 259 characters.
  std::string GetPath() const;

  // 0 accepted, 255 refused: empty, or a letter followed by ":".
  int SetDrive(std::string_view drive);
  // 0 accepted, -1 refused: empty, or beginning with "." or a separator and ending with one.
  int SetDirectory(std::string_view directory);
  void SetName(std::string_view name);
  // 0 accepted, -1 refused: empty, or beginning with ".".
  int SetExtension(std::string_view extension);

  std::string GetDrive() const { return DRIVE.str(); }
  std::string GetDirectory() const { return DIRECTORY.str(); }
  std::string GetName() const { return NAME.str(); }
  std::string GetExtension() const { return EXT.str(); }
  bool HasDrive() const { return !DRIVE.str().empty(); }
  bool HasDirectory() const { return !DIRECTORY.str().empty(); }
  bool HasExtension() const { return !EXT.str().empty(); }

 private:
  void setBit(UShort bit, bool on) { FLAGS = on ? (FLAGS | bit) : (FLAGS & ~bit); }
};

}  // namespace crv::ar
