#include "platform/runtime/ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/runtime/codepage.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"

namespace crv {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// ---- text encoding ----


bool isValidUtf8(std::string_view s) {
  bool ok = true;
  for (std::size_t i = 0; ok && i < s.size();) utf8Next(s, i, &ok);
  return ok;
}

// Settings files copied over from Windows machines are often Windows-1252.
std::string fileText(std::string bytes) {
  return isValidUtf8(bytes) ? bytes : cp1252ToUtf8(bytes);
}

// Case folding for names: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, which
// covers every name the settings files hold.
char32_t foldChar(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x130 || c == 0x131) return c;  // dotted and dotless i have no pair here
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool sameName(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // A broken byte stands for itself, outside the range of characters.
    bool okA = true, okB = true;
    char32_t ca = utf8Next(a, i, &okA), cb = utf8Next(b, j, &okB);
    if (!okA) ca += 0x110000;
    if (!okB) cb += 0x110000;
    if (foldChar(ca) != foldChar(cb)) return false;
  }
  return i == a.size() && j == b.size();
}

// ---- the file as lines ----

enum class Kind { Other, Section, Key };

struct Line {
  std::string text;  // without its line ending
  std::string eol;   // "\n", "\r\n", or "" on a last line without one
  Kind kind = Kind::Other;
  std::string name;   // section or key name
  std::string value;  // a key's value as read
  std::size_t eq = 0;  // where a key line's '=' is
};

struct Document {
  std::string bom;
  std::vector<Line> lines;
  std::string eol = "\n";  // for lines we add: the file's own convention
};

std::string readValue(std::string_view raw) {
  std::string_view v = trim(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

void classify(Line& line) {
  line.kind = Kind::Other;
  line.name.clear();
  line.value.clear();
  const std::string_view s = trim(line.text);
  if (s.empty() || s.front() == ';') return;
  if (s.front() == '[') {
    const auto close = s.find(']', 1);
    line.kind = Kind::Section;
    line.name = std::string(trim(s.substr(1, close == std::string_view::npos ? s.npos : close - 1)));
    return;
  }
  const auto eq = line.text.find('=');
  if (eq == std::string::npos) return;
  const std::string_view name = trim(std::string_view(line.text).substr(0, eq));
  if (name.empty()) return;
  line.kind = Kind::Key;
  line.name = std::string(name);
  line.value = readValue(std::string_view(line.text).substr(eq + 1));
  line.eq = eq;
}

Document parse(const std::string& text) {
  Document doc;
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.bom = "\xEF\xBB\xBF";
    rest.remove_prefix(3);
  }
  bool eolKnown = false;
  while (!rest.empty()) {
    Line line;
    const auto nl = rest.find('\n');
    std::string_view body = nl == std::string_view::npos ? rest : rest.substr(0, nl);
    if (nl != std::string_view::npos) {
      if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
        line.eol = "\r\n";
      } else {
        line.eol = "\n";
      }
      if (!eolKnown) doc.eol = line.eol, eolKnown = true;
      rest.remove_prefix(nl + 1);
    } else {
      rest = {};
    }
    line.text = std::string(body);
    classify(line);
    doc.lines.push_back(std::move(line));
  }
  return doc;
}

std::string serialize(const Document& doc) {
  std::string out = doc.bom;
  for (const Line& line : doc.lines) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

constexpr std::size_t npos = static_cast<std::size_t>(-1);

std::size_t findSection(const Document& doc, std::string_view section) {
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    if (doc.lines[i].kind == Kind::Section && sameName(doc.lines[i].name, section)) return i;
  }
  return npos;
}

std::size_t sectionEnd(const Document& doc, std::size_t header) {
  std::size_t i = header + 1;
  while (i < doc.lines.size() && doc.lines[i].kind != Kind::Section) ++i;
  return i;
}

std::size_t findKey(const Document& doc, std::size_t header, std::string_view key) {
  const std::size_t end = sectionEnd(doc, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (doc.lines[i].kind == Kind::Key && sameName(doc.lines[i].name, key)) return i;
  }
  return npos;
}

void insertLine(Document& doc, std::size_t at, std::string text) {
  if (at > 0 && doc.lines[at - 1].eol.empty()) doc.lines[at - 1].eol = doc.eol;
  Line line;
  line.text = std::move(text);
  line.eol = doc.eol;
  classify(line);
  doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

// A value as a line holds it. Surrounding blanks go, as reading drops them anyway (and
// blank-padded fields would otherwise fill the file with them); a value that is itself
// quoted gets a second pair so reading gives it back with its quotes.
std::string writtenValue(std::string_view value) {
  std::string v(value);
  for (char& c : v) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  v = std::string(trim(v));
  const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
  return quoted ? '"' + v + '"' : v;
}

// ---- files ----

// Read-only operations leave the caller's error state as it was, as reading settings is not
// one of the operations ERRORCODE() reports on.
class ErrorStateKeeper {
 public:
  ErrorStateKeeper() : code_(ERRORCODE()), text_(ERROR()), file_(ERRORFILE()), key_(ERRORKEY()) {}
  ~ErrorStateKeeper() {
    if (code_ == 0) {
      clearError();
    } else {
      setError(code_, text_, file_, key_);
    }
  }
  ErrorStateKeeper(const ErrorStateKeeper&) = delete;
  ErrorStateKeeper& operator=(const ErrorStateKeeper&) = delete;

 private:
  int code_;
  std::string text_, file_, key_;
};

std::optional<Document> load(std::string_view file) {
  ErrorStateKeeper keep;
  auto bytes = readFile(file);
  if (!bytes) return std::nullopt;
  return parse(fileText(std::move(*bytes)));
}

// An exclusive advisory lock on the side file, held for one read-modify-write. The INI file
// itself cannot carry the lock, as every write replaces it with a new file.
class WriterLock {
 public:
  ~WriterLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool acquire(const std::string& iniPath) {
    std::error_code ec;
    // Two spellings of one file (a link, a relative path) must share one lock.
    std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(iniPath, ec), ec);
    const std::string lockPath = (ec ? iniPath : real.string()) + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      setFileError(errno, lockPath);
      return false;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        setFileError(errno, lockPath);
        return false;
      }
    }
    return true;
  }

 private:
  int fd_ = -1;
};

template <class Edit>
bool rewrite(std::string_view file, Edit edit) {
  const std::string path = mapPath(file);
  if (path.empty()) {
    setError(Err::FileNotFound, {}, path);
    return false;
  }
  WriterLock lock;
  if (!lock.acquire(path)) return false;
  std::string before;
  const bool existed = EXISTS(path);
  if (existed) {
    auto bytes = readFile(path);
    if (!bytes) return false;  // unreadable: writing would lose what we could not read
    before = std::move(*bytes);
  }
  Document doc = parse(fileText(before));
  const std::string unchanged = serialize(doc);
  edit(doc);
  const std::string after = serialize(doc);
  // Nothing to change: the file stays as it is, even in its old code page.
  if (after == unchanged) {
    clearError();
    return true;
  }
  return writeFileAtomic(path, after);
}

bool refuse(std::string_view what, std::string_view file) {
  setError(Err::AccessDenied, what, file);
  return false;
}

bool hasLineBreak(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> readIniValue(std::string_view section, std::string_view key,
                                        std::string_view file) {
  const auto doc = load(file);
  if (!doc) return std::nullopt;
  const std::size_t header = findSection(*doc, trim(section));
  if (header == npos) return std::nullopt;
  const std::size_t line = findKey(*doc, header, trim(key));
  if (line == npos) return std::nullopt;
  return doc->lines[line].value;
}

std::string GETINI(std::string_view section, std::string_view key, std::string_view defaultValue,
                   std::string_view file) {
  auto value = readIniValue(section, key, file);
  return value ? std::move(*value) : std::string(defaultValue);
}

bool PUTINI(std::string_view section, std::string_view key, std::string_view value,
            std::string_view file) {
  const std::string_view sec = trim(section);
  const std::string_view k = trim(key);
  if (sec.empty() || hasLineBreak(sec) || sec.find(']') != std::string_view::npos) {
    return refuse("Invalid INI Section Name", file);
  }
  if (k.empty() || hasLineBreak(k) || k.find('=') != std::string_view::npos || k.front() == ';' ||
      k.front() == '[') {
    return refuse("Invalid INI Key Name", file);
  }
  const std::string written = writtenValue(value);
  return rewrite(file, [&](Document& doc) {
    const std::size_t header = findSection(doc, sec);
    if (header == npos) {
      if (!doc.lines.empty()) {
        Line& last = doc.lines.back();
        if (last.eol.empty()) last.eol = doc.eol;
        if (!trim(last.text).empty()) insertLine(doc, doc.lines.size(), "");
      }
      insertLine(doc, doc.lines.size(), '[' + std::string(sec) + ']');
      insertLine(doc, doc.lines.size(), std::string(k) + "=" + written);
      return;
    }
    const std::size_t at = findKey(doc, header, k);
    if (at != npos) {
      Line& line = doc.lines[at];
      if (line.value == readValue(written)) return;  // already so: the line stays as it is
      // Keep the key's spelling and the spacing around '='.
      std::string_view after = std::string_view(line.text).substr(line.eq + 1);
      const auto pad = after.find_first_not_of(" \t");
      std::string text = line.text.substr(0, line.eq + 1);
      if (pad != std::string_view::npos) text.append(after.substr(0, pad));
      line.text = text + written;
      classify(line);
      return;
    }
    // A new key goes after the section's last key, ahead of blank lines and comments that
    // lead into the next section.
    std::size_t insertAt = header + 1;
    const std::size_t end = sectionEnd(doc, header);
    for (std::size_t i = header + 1; i < end; ++i) {
      if (doc.lines[i].kind == Kind::Key) insertAt = i + 1;
    }
    insertLine(doc, insertAt, std::string(k) + "=" + written);
  });
}

bool deleteIniKey(std::string_view section, std::string_view key, std::string_view file) {
  return rewrite(file, [&](Document& doc) {
    const std::size_t header = findSection(doc, trim(section));
    if (header == npos) return;
    const std::size_t at = findKey(doc, header, trim(key));
    if (at != npos) doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(at));
  });
}

bool deleteIniSection(std::string_view section, std::string_view file) {
  return rewrite(file, [&](Document& doc) {
    const std::size_t header = findSection(doc, trim(section));
    if (header == npos) return;
    const std::size_t end = sectionEnd(doc, header);
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(header),
                    doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
  });
}

std::vector<std::string> iniSections(std::string_view file) {
  std::vector<std::string> out;
  const auto doc = load(file);
  if (!doc) return out;
  for (const Line& line : doc->lines) {
    if (line.kind != Kind::Section) continue;
    bool seen = false;
    for (const auto& name : out) seen = seen || sameName(name, line.name);
    if (!seen) out.push_back(line.name);
  }
  return out;
}

std::vector<std::string> iniKeys(std::string_view section, std::string_view file) {
  std::vector<std::string> out;
  const auto doc = load(file);
  if (!doc) return out;
  const std::size_t header = findSection(*doc, trim(section));
  if (header == npos) return out;
  const std::size_t end = sectionEnd(*doc, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const Line& line = doc->lines[i];
    if (line.kind != Kind::Key) continue;
    bool seen = false;
    for (const auto& name : out) seen = seen || sameName(name, line.name);
    if (!seen) out.push_back(line.name);
  }
  return out;
}

}  // namespace crv
