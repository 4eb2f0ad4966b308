#pragma once
// INI files by the Windows private-profile rules, as the procedures' settings files
// ("QYSetup.ini", "NetNotify.ini", ".\crvar.INI", ...) expect them:
//   - sections and keys compare without regard to case; the first matching section, and the
//     first matching key in it, is the one read and written;
//   - "key=" is an empty value, which is not the same as an absent key;
//   - values lose surrounding blanks, then one pair of matching surrounding quotes ('' or "");
//   - lines starting with ';' are comments; lines may end in CRLF or LF;
//   - a missing file reads as empty; a file that is not valid UTF-8 is read as Windows-1252.
// Writers keep everything they do not change byte for byte (comments, order, other keys, the
// file's line endings), replace the file atomically and take an advisory lock on a side file
// (`file` + ".lock") around read-modify-write, so writers in several processes never lose
// each other's updates and readers never see half a file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crv {

// The value, or `defaultValue` when the file, section or key is absent.
std::string GETINI(std::string_view section, std::string_view key, std::string_view defaultValue,
                   std::string_view file);
// The value, or nullopt when the file, section or key is absent.
std::optional<std::string> readIniValue(std::string_view section, std::string_view key,
                                        std::string_view file);

// Sets a key, creating the file and the section when needed. The value is written without
// surrounding blanks (reading drops them anyway); a value in surrounding quotes is written
// quoted once more so it reads back with them; a line break in a value is written as a blank
// (a value is one line, so data can never add keys or sections). Refuses (false, AccessDenied) a section with
// ']' or a line break, and a key that is blank, holds '=' or a line break, or starts with
// ';' or '[', as those could not be read back as written.
bool PUTINI(std::string_view section, std::string_view key, std::string_view value,
            std::string_view file);
// Removes the first matching key of the first matching section; true when it is gone
// (also when it was never there).
bool deleteIniKey(std::string_view section, std::string_view key, std::string_view file);
// Removes the first matching section with all its lines.
bool deleteIniSection(std::string_view section, std::string_view file);

// Section names in file order, each once (first spelling).
std::vector<std::string> iniSections(std::string_view file);
// Key names of the first matching section in file order, each once (first spelling).
std::vector<std::string> iniKeys(std::string_view section, std::string_view file);

}  // namespace crv
