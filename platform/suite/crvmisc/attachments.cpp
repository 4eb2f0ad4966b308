#include "platform/suite/crvmisc/attachments.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStoreName = "Attachments";
// A row's folder set aside until its delete is known to have been committed.
constexpr std::string_view kAside = ".removed";

// The caller's error state survives the store's own look-ups.
class KeepErrorState {
 public:
  KeepErrorState() : code_(ERRORCODE()), text_(ERROR()), file_(ERRORFILE()), key_(ERRORKEY()) {}
  ~KeepErrorState() {
    if (code_ != 0) setError(code_, text_, file_, key_);
    else clearError();
  }
  KeepErrorState(const KeepErrorState&) = delete;
  KeepErrorState& operator=(const KeepErrorState&) = delete;

 private:
  int code_;
  std::string text_, file_, key_;
};

// The file name part of a path as the user or the data gave it ("\" or "/").
std::string_view baseName(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// The text fits a field without being cut.
template <std::size_t N>
bool fits(const Str<N>&, const std::string& text) {
  Str<N> t;
  t = text;
  return t.str() == text;
}

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- what the tables say ---------------------------------------------------------------------

enum class RowState { Present, Gone, Unknown };

// Buffers of the store's own (static: the table layer keeps a file state per buffer).
IMAGES_Rec& probe() {
  static thread_local IMAGES_Rec rec;
  return rec;
}

// Whether the IMAGES row with this id is in the table, read into probe().
RowState readRow(Long id) {
  IMAGES_Rec& p = probe();
  const db::File f(p);
  const bool wasOpen = db::isOpen(f);
  if (!wasOpen && !OPEN(f)) return RowState::Unknown;
  CLEAR(p);
  p.RecordID = id;
  RowState state = RowState::Present;
  if (!GET(f, p.KEYRECORDID)) state = ERRORCODE() == Err::RecordNotFound ? RowState::Gone : RowState::Unknown;
  if (!wasOpen) CLOSE(f);
  return state;
}

RowState rowState(Long id) {
  KeepErrorState keep;
  return readRow(id);
}

// The company's attachment folder setting (the first SYSTEMS row), read through a buffer of
// our own: the caller's SYS buffer may hold settings being edited.
std::string attachmentFolderSetting() {
  KeepErrorState keep;
  static thread_local SYSTEMS_Rec settings;
  const db::File f(settings);
  const bool wasOpen = db::isOpen(f);
  if (!wasOpen && !OPEN(f)) return {};
  CLEAR(settings);
  SET(f);
  const bool found = NEXT(f);
  if (!wasOpen) CLOSE(f);
  return found ? settings.AttachmentFolder.clip() : std::string();
}

std::string dataFolderPath() {
  std::string d = mapPath(DATAPATH.clip());
  if (d.empty()) d = db::dataFolder();
  if (d.empty()) return {};
  return LONGPATH(d);
}

// ---- the stores --------------------------------------------------------------------------------

// The stores a row's file may be in: the one its path names (a store configured before),
// the current one and the data folder's.
std::vector<std::string> storesFor(std::string_view recordedPath, Long id) {
  std::vector<std::string> roots;
  auto addRoot = [&roots](const std::string& r) {
    if (!r.empty() && std::find(roots.begin(), roots.end(), r) == roots.end()) roots.push_back(r);
  };
  const std::string mapped = mapPath(recordedPath);
  if (!mapped.empty() && mapped.front() == '/') {
    const fs::path p = fs::path(mapped).lexically_normal();
    const fs::path folder = p.parent_path();
    // Trusted only when it reads <store>/<this id>/<name> with nothing that climbs out.
    if (p == fs::path(mapped) && folder.filename() == std::to_string(id) &&
        folder.parent_path().filename() == kStoreName)
      addRoot(folder.parent_path().string());
  }
  addRoot(attachmentStoreFolder());
  addRoot(dataAttachmentStoreFolder());
  return roots;
}

// A real folder (not a link to one elsewhere).
bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// A copy still being written (or left by a process killed while writing it).
bool isTemporaryName(const std::string& name) { return !name.empty() && name[0] == '.' && name.find(".tmp-") != std::string::npos; }

// The stored file of a row's folder: the one the row names when it is there, else its one
// regular file (the newest if there are more; copies being written are never taken).
std::string fileIn(const std::string& folder, std::string_view recordedPath = {}) {
  std::error_code ec;
  if (!recordedPath.empty()) {
    const fs::path named = fs::path(mapPath(recordedPath)).lexically_normal();
    if (named.parent_path() == fs::path(folder).lexically_normal() && !isTemporaryName(named.filename().string()) &&
        fs::is_regular_file(fs::symlink_status(named, ec)))
      return named.string();
  }
  std::string best;
  fs::file_time_type bestTime{};
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::error_code fe;
    if (!fs::is_regular_file(e.symlink_status(fe)) || isTemporaryName(e.path().filename().string())) continue;
    const auto t = e.last_write_time(fe);
    if (best.empty() || t > bestTime) {
      best = e.path().string();
      bestTime = t;
    }
  }
  return best;
}

// The folder holding the row's stored file ("" when none).
std::string storedFolder(std::string_view recordedPath, Long id) {
  for (const std::string& root : storesFor(recordedPath, id)) {
    const std::string folder = root + "/" + std::to_string(id);
    if (isFolder(folder) && !fileIn(folder, recordedPath).empty()) return folder;
  }
  return {};
}

// ---- removals waiting for the row's delete ------------------------------------------------------

struct Pending {
  enum class Kind { Removed, Stored };
  Kind kind = Kind::Removed;
  Long id = 0;
  std::string folder;  // the row's folder
  std::string aside;   // Removed: where it waits
  // The database whose IMAGES row decides: a thread that has since opened another company
  // would find no such row there and take a file of a row that is still there.
  std::string database = db::database();
};

std::vector<Pending>& pending() {
  static thread_local std::vector<Pending> list;
  return list;
}

void removeTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Puts a folder set aside back, or drops it when its place has been taken since.
void putBack(const std::string& aside, const std::string& folder) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder, ec))) {
    removeTree(aside);
    return;
  }
  fs::rename(aside, folder, ec);
}

// Sets a row's folder aside; the settling decides its fate.
bool setAside(Long id, const std::string& folder) {
  const std::string aside = folder + std::string(kAside);
  removeTree(aside);  // an earlier one of the same row, never settled
  std::error_code ec;
  fs::rename(folder, aside, ec);
  if (ec) {
    setFileError(ec.value(), folder);
    return false;
  }
  pending().push_back({Pending::Kind::Removed, id, folder, aside});
  return true;
}

// The row's file goes when the row is gone (a cascade's hook, or REMOVEIMAGEFILE).
bool removeFor(Long id, std::string_view recordedPath) {
  if (id <= 0) return false;
  const std::string folder = storedFolder(recordedPath, id);
  if (folder.empty()) return false;
  if (!setAside(id, folder)) return false;
  // Deleted already (a cascade's hook): nothing to wait for. Otherwise the caller's delete
  // follows, and the thread's next settling finds out how it went.
  if (!db::inTransaction() && rowState(id) == RowState::Gone) {
    removeTree(pending().back().aside);
    pending().pop_back();
  }
  return true;
}

// ---- recording the stored path in the row -----------------------------------------------------

bool sameRow(const IMAGES_Rec& a, const IMAGES_Rec& b) {
  return a.RecordID == b.RecordID && UPPER(a.Type.clip()) == UPPER(b.Type.clip()) && a.NumericID == b.NumericID &&
         UPPER(a.StringID.clip()) == UPPER(b.StringID.clip()) && a.FileName.clip() == b.FileName.clip();
}

// IMG:FileName := the stored path, in the table and in the buffer. The buffer's other fields
// stay as the caller has them; the thread's IMAGES file keeps the row as read last.
void recordStoredPath(const std::string& path) {
  if (!fits(IMG.FileName, path) || IMG.FileName.clip() == path) return;
  KeepErrorState keep;
  const IMAGES_Rec mine = IMG;
  const bool wasOpen = db::isOpen(IMAGES);
  if (!wasOpen && !OPEN(IMAGES)) return;
  bool written = false;
  if (GET(IMAGES, IMG.KEYRECORDID)) {
    IMG.FileName = path;
    written = PUT(IMAGES);
  }
  if (!wasOpen) CLOSE(IMAGES);
  IMG = mine;
  if (written) IMG.FileName = path;
}

// The stores that exist now: the current one and the data folder's.
std::vector<std::string> existingStores() {
  std::vector<std::string> roots;
  for (const std::string& root : {attachmentStoreFolder(), dataAttachmentStoreFolder()})
    if (!root.empty() && isFolder(root) && std::find(roots.begin(), roots.end(), root) == roots.end())
      roots.push_back(root);
  return roots;
}

// The file IMG:FileName names and the row's folder in the current store, made; nullopt,
// with the error set, when either cannot be had. `fresh`: the row is about to be added, so
// whatever a process killed before its row arrived left under the number is cleared first.
struct Placement {
  std::string source, folder;
};
std::optional<Placement> placementFor(Long id, bool fresh) {
  Placement p{mapPath(IMG.FileName.clip()), {}};
  std::error_code ec;
  if (p.source.empty() || !fs::is_regular_file(p.source, ec)) {
    setError(Err::FileNotFound, {}, p.source);
    return std::nullopt;
  }
  const std::string root = attachmentStoreFolder();
  if (root.empty()) {
    setError(Err::PathNotFound, "The company has no data folder for its attachments");
    return std::nullopt;
  }
  p.folder = root + "/" + std::to_string(id);
  if (fresh && isFolder(p.folder) && rowState(id) == RowState::Gone) removeTree(p.folder);
  if (!makeFolders(p.folder) || !isFolder(p.folder)) {
    if (ERRORCODE() == 0) setError(Err::AccessDenied, {}, p.folder);
    return std::nullopt;
  }
  return p;
}

}  // namespace

// ---- the procedures ---------------------------------------------------------------------------------

bool STOREIMAGEFILE() {
  SettleAttachmentFiles();
  const Long id = IMG.RecordID;
  if (id <= 0) {
    setError(Err::RecordNotFound, "The attachment has no record", "IMAGES");
    return false;
  }
  {
    const RowState state = readRow(id);
    if (state != RowState::Present || !sameRow(probe(), IMG)) {
      setError(Err::RecordNotFound, "The attachment is not in the Images table", "IMAGES");
      return false;
    }
  }
  const auto place = placementFor(id, false);
  if (!place) return false;
  const std::string& source = place->source;
  const std::string& folder = place->folder;
  std::error_code ec;
  // Stored already (the row names its own stored file): nothing to copy.
  const std::string current = fileIn(folder, IMG.FileName.clip());
  if (!current.empty() && fs::equivalent(source, current, ec)) {
    recordStoredPath(current);
    clearError();
    return true;
  }
  const std::string name = safeFileName(baseName(IMG.FileName.clip()));
  const std::optional<std::string> target = pathInside(folder, name);
  if (!target) {
    setError(Err::AccessDenied, "The file name leaves the attachment folder", name);
    return false;
  }
  if (!COPY(source, *target)) return false;
  // A file stored before under another name gives way to the new one.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().string() != *target) {
      std::error_code re;
      fs::remove_all(e.path(), re);
    }
  }
  if (db::inTransaction()) pending().push_back({Pending::Kind::Stored, id, folder, {}});
  recordStoredPath(*target);
  clearError();
  return true;
}

bool PlaceAttachmentFile() {
  SettleAttachmentFiles();
  const Long id = IMG.RecordID;
  if (id <= 0) {
    setError(Err::RecordNotFound, "The attachment has no record number", "IMAGES");
    return false;
  }
  const auto place = placementFor(id, true);
  if (!place) return false;
  const std::string& folder = place->folder;
  const std::string name = safeFileName(baseName(IMG.FileName.clip()));
  const std::optional<std::string> target = pathInside(folder, name);
  if (!target || !fits(IMG.FileName, *target)) {
    setError(Err::AccessDenied, "The file name leaves the attachment folder", name);
    return false;
  }
  // COPY writes a hidden temporary file and renames it: the stored name never holds half a file.
  if (!COPY(place->source, *target)) return false;
  // Until the row is known to be in the table, the copy is the row's only if it gets there.
  pending().push_back({Pending::Kind::Stored, id, folder, {}});
  IMG.FileName = *target;
  clearError();
  return true;
}

int RemoveUnreferencedAttachmentFiles() {
  SettleAttachmentFiles();
  if (db::inTransaction()) return 0;
  int removed = 0;
  for (const std::string& root : existingStores()) {
    std::vector<std::string> ids;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec)) {
      const std::string name = e.path().filename().string();
      std::error_code fe;
      if (isDigits(name) && name.size() <= 9 && fs::is_directory(e.symlink_status(fe))) ids.push_back(name);
    }
    for (const std::string& idText : ids) {
      const std::string folder = root + "/" + idText;
      const Long id = static_cast<Long>(std::stol(idText));
      KeepErrorState keep;
      const RowState state = readRow(id);
      if (state == RowState::Unknown) continue;
      if (state == RowState::Gone) {
        removeTree(folder);
        ++removed;
        continue;
      }
      // The row's own file stays; copies half written, and a file the row was about to be
      // switched to when its process died, go.
      std::error_code fe;
      const fs::path named = fs::path(mapPath(probe().FileName.clip())).lexically_normal();
      const bool namesOneHere = named.parent_path() == fs::path(folder).lexically_normal() &&
                                fs::is_regular_file(fs::symlink_status(named, fe));
      std::vector<fs::path> extra;
      for (const auto& e : fs::directory_iterator(folder, ec))
        if (isTemporaryName(e.path().filename().string()) || (namesOneHere && e.path().lexically_normal() != named))
          extra.push_back(e.path());
      for (const fs::path& p : extra) {
        std::error_code re;
        fs::remove_all(p, re);
        ++removed;
      }
    }
  }
  return removed;
}

bool EXTRACTIMAGEFILE() {
  SettleAttachmentFiles();
  PDFFILENAME = "";
  const Long id = IMG.RecordID;
  if (id <= 0) return false;
  std::string folder = storedFolder(IMG.FileName.clip(), id);
  if (folder.empty() && !db::inTransaction()) {
    // Set aside by a removal whose delete never happened (another session, a crash): the
    // row is still there, so its file comes back.
    for (const std::string& root : storesFor(IMG.FileName.clip(), id)) {
      const std::string home = root + "/" + std::to_string(id);
      if (isFolder(home + std::string(kAside)) && rowState(id) == RowState::Present) {
        putBack(home + std::string(kAside), home);
        if (!fileIn(home).empty()) folder = home;
        break;
      }
    }
  }
  if (folder.empty()) {
    setError(Err::FileNotFound, "The attachment has no stored file", "IMAGES");
    return false;
  }
  const std::string stored = fileIn(folder, IMG.FileName.clip());
  const std::string user = safeFileName(USERID.clip().empty() ? std::string("user") : USERID.clip());
  const std::string out = tempFolder() + "/attachments-" + user + "/" + std::to_string(id);
  if (!makeFolders(out)) return false;
  std::string target = out + "/" + fs::path(stored).filename().string();
  if (!fits(PDFFILENAME, target)) {
    const std::string ext = fs::path(stored).extension().string();
    target = out + "/" + std::to_string(id) + (ext.size() <= 11 ? ext : std::string());
  }
  if (!fits(PDFFILENAME, target)) {
    setError(Err::PathNotFound, "The temporary folder's path is too long", target);
    return false;
  }
  if (!COPY(stored, target)) return false;
  PDFFILENAME = target;
  return true;
}

bool REMOVEIMAGEFILE() {
  SettleAttachmentFiles();
  return removeFor(IMG.RecordID, IMG.FileName.clip());
}

// ---- the stores -----------------------------------------------------------------------------------

std::string dataAttachmentStoreFolder() {
  const std::string data = dataFolderPath();
  return data.empty() ? std::string() : data + "/" + std::string(kStoreName);
}

std::string attachmentStoreFolder() {
  const std::string setting = mapPath(attachmentFolderSetting());
  if (setting.empty()) return dataAttachmentStoreFolder();
  if (setting.front() == '/') return LONGPATH(setting) + "/" + std::string(kStoreName);
  const std::string data = dataFolderPath();
  if (data.empty()) return {};
  return data + "/" + setting + "/" + std::string(kStoreName);
}

std::string storedAttachmentFile(long recordId) {
  const std::string folder = storedFolder({}, static_cast<Long>(recordId));
  return folder.empty() ? std::string() : fileIn(folder);
}

void SettleAttachmentFiles() {
  std::vector<Pending>& list = pending();
  if (list.empty() || db::inTransaction()) return;
  std::vector<Pending> left;
  const std::string here = db::database();
  for (Pending& p : list) {
    if (p.database != here) {
      left.push_back(std::move(p));
      continue;
    }
    const RowState state = rowState(p.id);
    if (state == RowState::Unknown) {
      left.push_back(std::move(p));
    } else if (p.kind == Pending::Kind::Removed) {
      if (state == RowState::Gone) {
        removeTree(p.aside);
        removeTree(p.folder);  // put back meanwhile by another session's sweep
      } else {
        putBack(p.aside, p.folder);
      }
    } else if (state == RowState::Gone) {
      removeTree(p.folder);  // stored for a row whose insert was rolled back
    }
  }
  list = std::move(left);
}

int SweepAttachmentStore() {
  SettleAttachmentFiles();
  if (db::inTransaction()) return 0;
  int settled = 0;
  for (const std::string& root : existingStores()) {
    std::vector<std::string> asides;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec)) {
      const std::string name = e.path().filename().string();
      const std::string_view idPart =
          std::string_view(name).substr(0, name.size() - std::min(name.size(), kAside.size()));
      if (name.ends_with(kAside) && isDigits(idPart) && idPart.size() <= 9)
        asides.push_back(name);
    }
    for (const std::string& name : asides) {
      const std::string idText = name.substr(0, name.size() - kAside.size());
      const RowState state = rowState(static_cast<Long>(std::stol(idText)));
      if (state == RowState::Unknown) continue;
      if (state == RowState::Gone) removeTree(root + "/" + name);
      else putBack(root + "/" + name, root + "/" + idText);
      ++settled;
    }
  }
  return settled;
}

std::string attachmentKind(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  const std::string ext = dot == std::string_view::npos ? std::string() : UPPER(path.substr(dot + 1, 2));
  if (ext == "PD") return "PDF";
  if (ext == "TI" || ext == "BM" || ext == "JP" || ext == "GI") return "Bitmap";
  if (ext == "DO") return "DOC";
  if (ext == "PP") return "PPT";
  if (ext == "TX") return "TXT";
  if (ext == "XL") return "XL";
  if (ext == "HT") return "WebPage";
  return "Other";
}

void registerAttachmentHooks() {
  for (const db::TableDef* t : db::allTables()) {
    for (const abc::RelationDef& r : abc::RelationsOf(t->name)) {
      if (UPPER(r.child) != "IMAGES") continue;
      abc::SetRelationHook(r.parent, r.child, [](const void* record) {
        const auto& row = *static_cast<const IMAGES_Rec*>(record);
        removeFor(row.RecordID, row.FileName.clip());
      });
    }
  }
}

}  // namespace crv
