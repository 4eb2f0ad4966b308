/*
 * Splits a path into drive, directory, name and extension, lets each part be replaced alone, and
 * joins them again. SetPath resets everything and works out all the flags; each setter trims its
 * text, changes one part and updates that part's flag. A setter that refuses its text returns
 * before touching the field, so the old part stays.
 */
#include "frame/pdf/filename.h"

#include "platform/runtime/strings.h"

namespace crv::ar {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Left-justified and without trailing blanks, as every argument is taken.
std::string justified(std::string_view text) { return CLIP(LEFT(text)); }

// The separator a path already uses, so an added one matches it.
char separatorOf(std::string_view path) {
  const bool back = path.find('\\') != std::string_view::npos;
  const bool forward = path.find('/') != std::string_view::npos;
  // Backslash wins when a path mixes both kinds or has none.
  return forward && !back ? '/' : '\\';
}

}  // namespace

void FileNameClass::Clear() {
  FLAGS = 0;
  DRIVE.clear();
  DIRECTORY.clear();
  NAME.clear();
  EXT.clear();
}

// "C:\Data\Aging.pdf" gives "C:", "\Data\", "Aging" and ".pdf", and FLAGS 2 + 4 + 8 + 16 = 30.
UShort FileNameClass::SetPath(std::string_view pathText, bool treatAsDirectory) {
  std::string path = justified(pathText);
  if (utf8Length(path) > 260) path = std::string(utf8Prefix(path, 260));
  // Without a closing separator the last folder would be split off as a file name: "C:\Data" would
  // give the name "Data".
  if (treatAsDirectory && !path.empty() && !isSeparator(path.back())) path += separatorOf(path);

  // The parts are gathered in locals and measured before any field is set.
  std::string drive, directory, name, ext;
  std::string_view rest = path;
  if (rest.size() >= 2 && isLetter(rest[0]) && rest[1] == ':') {
    drive = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  size_t cut = rest.find_last_of("\\/");
  std::string_view file = rest;
  if (cut != std::string_view::npos) {
    directory = std::string(rest.substr(0, cut + 1));
    file = rest.substr(cut + 1);
  }
  if (file == "." || file == "..") {
    // A folder named by its dots is a directory, never a name with an empty extension.
    directory += std::string(file) + separatorOf(path);
    file = {};
  }
  // Only the last dot counts: "a.b.pdf" gives "a.b" and ".pdf", while ".profile" is all extension
  // with an empty name.
  size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) {
    name = std::string(file.substr(0, dot));
    ext = std::string(file.substr(dot));
  } else {
    name = std::string(file);
  }
  if (!directory.empty() && !isSeparator(directory.back())) directory += separatorOf(path);

  // Also sets FLAGS to 0, which is what the early return below answers.
  Clear();
  if (utf8Length(directory) > DIRECTORY.capacity || utf8Length(name) > NAME.capacity ||
      utf8Length(ext) > EXT.capacity)
    return FLAGS;
  DRIVE = drive;
  DIRECTORY = directory;
  NAME = name;
  EXT = ext;
  setBit(Wildcards, path.find_first_of("*?") != std::string::npos);
  setBit(HasExt, !ext.empty());
  setBit(HasName, !name.empty());
  setBit(HasDir, !directory.empty());
  setBit(HasDrv, !drive.empty());
  return FLAGS;
}

std::string FileNameClass::GetPath() const {
  std::string joined = DRIVE.str() + DIRECTORY.str() + NAME.str() + EXT.str();
  if (utf8Length(joined) > 259) joined = std::string(utf8Prefix(joined, 259));
  return joined;
}

int FileNameClass::SetDrive(std::string_view driveText) {
  const std::string drive = justified(driveText);
  if (!drive.empty() && !(drive.size() >= 2 && isLetter(drive[0]) && drive[1] == ':')) return 255;
  DRIVE = drive;
  setBit(HasDrv, !DRIVE.str().empty());
  return 0;
}

int FileNameClass::SetDirectory(std::string_view directoryText) {
  const std::string directory = justified(directoryText);
  // A lone separator passes both tests, being first and last character at once; "Data\" is refused
  // for its first character.
  if (!directory.empty() &&
      !((directory.front() == '.' || isSeparator(directory.front())) && isSeparator(directory.back())))
    return -1;
  if (utf8Length(directory) > DIRECTORY.capacity) return -1;
  DIRECTORY = directory;
  setBit(HasDir, !directory.empty());
  return 0;
}

// Nothing is split off here: "Aging.pdf" would become the name whole, beside whatever extension is
// already held.
void FileNameClass::SetName(std::string_view nameText) {
  NAME = justified(nameText);
  setBit(HasName, !NAME.str().empty());
}

int FileNameClass::SetExtension(std::string_view extensionText) {
  const std::string ext = justified(extensionText);
  if (!ext.empty() && ext.front() != '.') return -1;
  EXT = ext;
  setBit(HasExt, !ext.empty());
  return 0;
}

}  // namespace crv::ar
