// Text-line files (EXPORT, IMPORT): a record is one line of a text file in the data folder,
// in Windows-1252 on disk and UTF-8 in the buffer. ADD appends a line; SET and NEXT read the
// lines in order; a line longer than the record comes back as several records, so nothing
// of it is lost.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/db/access_impl.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/str.h"

namespace crv::db {

struct LineFile {
  std::FILE* fp = nullptr;
  std::string path;
  bool dirty = false;       // written since the last read
  long readPos = 0;         // where the next line starts
  long lineStart = 0;       // where the line read last starts
  std::string carry;        // the rest of a line longer than the record
};

FileState::FileState() = default;
FileState::~FileState() { lineClose(*this); }

namespace {

const FieldDef* lineField(FileState& s) {
  const FieldDef* f = s.def->fields.empty() ? nullptr : &s.def->fields[0];
  if (f && f->isText() && f->dim == 1) return f;
  setError(Err::InvalidRecord, "A text-line file holds its line in a text field first", s.name);
  return nullptr;
}

bool isAbsolute(std::string_view p) { return !p.empty() && p.front() == '/'; }

std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool fileFailed(FileState& s, int err, const std::string& path) {
  setFileError(err, path);
  if (ERRORCODE() == 0) setError(Err::DriverError, {}, s.name);
  return false;
}

void flushWrites(LineFile& f) {
  if (f.dirty) {
    std::fflush(f.fp);
    f.dirty = false;
  }
}

// Reads the line at f.readPos: false at the end of the file.
bool readLine(LineFile& f, std::string& bytes) {
  flushWrites(f);
  if (std::fseek(f.fp, f.readPos, SEEK_SET) != 0) return false;
  char* buf = nullptr;
  std::size_t cap = 0;
  ssize_t n = getline(&buf, &cap, f.fp);
  if (n < 0) {
    std::free(buf);
    return false;
  }
  bytes.assign(buf, static_cast<std::size_t>(n));
  std::free(buf);
  f.lineStart = f.readPos;
  f.readPos = std::ftell(f.fp);
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return true;
}

// Puts the next piece of `text` (at most the field's characters) into the buffer.
void deliver(FileState& s, const FieldDef& f, std::string text) {
  const auto width = static_cast<std::size_t>(f.size);
  LineFile& lf = *s.line;
  if (utf8Length(text) > width) {
    std::string_view head = utf8Prefix(text, width);
    lf.carry = text.substr(head.size());
    text.resize(head.size());
  } else {
    lf.carry.clear();
  }
  s.def->clearRecord(s.buffer);
  f.io->setText(f.element(s.buffer), text);
  s.hasCurrent = true;
  s.rowId = lf.lineStart + 1;
  s.version = 0;
}

}  // namespace

std::string linePath(const FileState& s) {
  std::string name = s.lineName.empty() ? s.def->lineFile : s.lineName;
  std::string mapped = mapPath(name);
  if (isAbsolute(mapped)) return mapped;
  std::string folder = dataFolder();
  if (s.lineName.empty()) {
    // A scratch file of the data folder is the user's own.
    std::string owner = scratchOwner();
    if (!owner.empty()) {
      folder += '/';
      folder += safeFileName(owner);
    }
  }
  std::optional<std::string> inside = pathInside(folder, mapped);
  return inside ? *inside : std::string();
}

bool NAME(const File& file, std::string_view name) {
  followSetting();
  FileState& s = stateOf(file);
  if (!s.def->isLineFile()) {
    setError(Err::NotSupported, "Only a text-line file takes a name", s.name);
    return false;
  }
  if (s.open) {
    setError(Err::FileAlreadyOpen, "The file is named before it is opened", s.name);
    return false;
  }
  std::string mapped = mapPath(std::string(clipView(name)));
  if (!mapped.empty() && !isAbsolute(mapped) && !pathInside(dataFolder(), mapped)) {
    setError(Err::AccessDenied, "The name leaves the data folder", s.name);
    return false;
  }
  s.lineName = std::string(clipView(name));
  clearError();
  return true;
}

std::string NAME(const File& file) {
  followSetting();
  FileState& s = stateOf(file);
  return s.def->isLineFile() ? linePath(s) : s.def->name;
}

bool lineOpen(FileState& s) {
  if (!lineField(s)) return false;
  std::string path = linePath(s);
  if (path.empty()) {
    setError(Err::AccessDenied, "The name leaves the data folder", s.name);
    return false;
  }
  if (!EXISTS(path)) {
    setError(Err::FileNotFound, {}, s.name);
    return false;
  }
  std::FILE* fp = std::fopen(path.c_str(), "a+b");
  if (!fp) return fileFailed(s, errno, path);
  s.line = std::make_unique<LineFile>();
  s.line->fp = fp;
  s.line->path = path;
  s.hasCurrent = false;
  s.noCurrentError = Err::RecordNotAvailable;
  return true;
}

bool lineCreate(FileState& s) {
  if (!lineField(s)) return false;
  std::string path = linePath(s);
  if (path.empty()) {
    setError(Err::AccessDenied, "The name leaves the data folder", s.name);
    return false;
  }
  makeFolders(parentOf(path));
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return fileFailed(s, errno, path);
  std::fclose(fp);
  if (s.line) {
    s.line->readPos = 0;
    s.line->carry.clear();
    s.line->dirty = false;
  }
  clearError();
  return true;
}

void lineClose(FileState& s) {
  if (!s.line) return;
  if (s.line->fp) std::fclose(s.line->fp);
  s.line.reset();
}

bool lineEmpty(FileState& s) {
  LineFile& f = *s.line;
  flushWrites(f);
  if (ftruncate(fileno(f.fp), 0) != 0) return fileFailed(s, errno, f.path);
  f.readPos = 0;
  f.carry.clear();
  s.hasCurrent = false;
  clearError();
  return true;
}

bool lineSetStart(FileState& s) {
  s.line->readPos = 0;
  s.line->carry.clear();
  clearError();
  return true;
}

bool lineNext(FileState& s) {
  const FieldDef* f = lineField(s);
  if (!f) return false;
  LineFile& lf = *s.line;
  if (!lf.carry.empty()) {
    deliver(s, *f, std::move(lf.carry));
    clearError();
    return true;
  }
  std::string bytes;
  if (!readLine(lf, bytes)) {
    s.hasCurrent = false;
    s.noCurrentError = Err::RecordNotAvailable;
    setError(Err::RecordNotAvailable, {}, s.name);
    return false;
  }
  deliver(s, *f, cp1252ToUtf8(bytes));
  clearError();
  return true;
}

bool lineGet(FileState& s, std::int64_t position) {
  if (position < 1) {
    setError(Err::RecordNotFound, {}, s.name);
    return false;
  }
  s.line->readPos = static_cast<long>(position - 1);
  s.line->carry.clear();
  if (lineNext(s)) return true;
  setError(Err::RecordNotFound, {}, s.name);
  return false;
}

bool lineAdd(FileState& s) {
  const FieldDef* f = lineField(s);
  if (!f) return false;
  std::string text(clipView(f->io->getText(f->element(s.buffer))));
  // One ADD is one line: a line break inside the record would make two.
  for (char& ch : text)
    if (ch == '\r' || ch == '\n') ch = ' ';
  std::string bytes = utf8ToCp1252(text);
  bytes += "\r\n";
  LineFile& lf = *s.line;
  if (std::fwrite(bytes.data(), 1, bytes.size(), lf.fp) != bytes.size()) return fileFailed(s, errno, lf.path);
  lf.dirty = true;
  clearError();
  return true;
}

std::int64_t lineRecords(FileState& s) {
  const FieldDef* f = lineField(s);
  if (!f) return 0;
  LineFile& lf = *s.line;
  flushWrites(lf);
  std::FILE* fp = std::fopen(lf.path.c_str(), "rb");
  if (!fp) {
    fileFailed(s, errno, lf.path);
    return 0;
  }
  std::int64_t records = 0;
  char* buf = nullptr;
  std::size_t cap = 0;
  ssize_t n;
  const auto width = static_cast<std::int64_t>(f->size);
  while ((n = getline(&buf, &cap, fp)) >= 0) {
    std::int64_t len = n;
    if (len > 0 && buf[len - 1] == '\n') --len;
    if (len > 0 && buf[len - 1] == '\r') --len;
    // One byte of the code page is one character.
    records += len <= width ? 1 : (len + width - 1) / width;
  }
  std::free(buf);
  std::fclose(fp);
  clearError();
  return records;
}

}  // namespace crv::db
