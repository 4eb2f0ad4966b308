/*
 * Finds a company's folder, reads its settings file and connects the program to its database.
 * loadCompany works on paths and text alone and fills a Company; connectCompany then takes that
 * Company, opens the database and adds the company name from the SYSTEMS row. Database addresses
 * pass through resolveDatabase, which yields either a PostgreSQL address or "sqlite:" with a path.
 * The remaining functions settle where the card key may live and which user ids are acceptable.
 * Failures that stop the work are thrown as HostError with a text for the user.
 */
#include "host/company.h"

#include <cstdlib>

#include <algorithm>
#include <cctype>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::host {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed: tolower is undefined for negative values, which UTF-8
  // bytes give where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

fs::path companyRoot(const fs::path& dir) {
  if (dir.empty()) throw HostError("No company folder was given.");
  std::error_code ec;
  fs::path abs = fs::absolute(dir, ec);
  if (ec) throw HostError("The folder " + dir.string() + " cannot be used: " + ec.message());
  abs = abs.lexically_normal();
  // "/srv/acme/" has no file name after normalising, so its parent "/srv/acme" is taken and both
  // spellings give the same root.
  if (abs.has_filename() == false && abs.has_parent_path()) abs = abs.parent_path();
  if (abs.string().size() > kMaxFolderPath)
    throw HostError("The company folder's path is too long (at most " + std::to_string(kMaxFolderPath) +
                    " characters): " + abs.string());
  return abs;
}

bool isPostgresUrl(std::string_view url) {
  const std::string l = lower(url);
  return l.rfind("postgresql:", 0) == 0 || l.rfind("postgres:", 0) == 0;
}

void refuseUrlPassword(std::string_view url) {
  if (!isPostgresUrl(url)) return;
  const std::string l = lower(url);
  bool has = l.find("password=") != std::string::npos;
  const std::size_t scheme = l.find("://");
  if (scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t end = l.find_first_of("/?", start);
    const std::string authority = l.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only the part before the last "@" is searched for a colon, so the port in "ann@db:5432" is
    // not mistaken for a password, while "ann:x@db:5432" is refused.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos) has = true;
  }
  if (has)
    throw HostError(
        "The database address carries a password. Put the password in libpq's password file "
        "(~/.pgpass, or the file PGPASSFILE names) and give the address without it.");
}

std::string storedDatabaseSetting(std::string_view url) {
  const std::string t = trim(url);
  if (t.empty()) return std::string(kSqliteFileName);
  refuseUrlPassword(t);
  // Kept unresolved, so a relative file name still follows the company folder when that is moved.
  return t;
}

std::string resolveDatabase(const CompanyFolder& folder, std::string_view stored) {
  std::string s = trim(stored);
  if (s.empty()) s = std::string(kSqliteFileName);
  if (isPostgresUrl(s)) return s;
  std::string path = s;
  if (lower(path).rfind("sqlite:", 0) == 0) {
    path = path.substr(7);
    // sqlite:///abs/path keeps one slash.
    if (path.rfind("//", 0) == 0) path = path.substr(2);
  }
  fs::path p(path);
  if (p.is_relative()) p = folder.root / p;
  return "sqlite:" + p.lexically_normal().string();
}

Company loadCompany(const fs::path& dir, const std::optional<std::string>& databaseOverride) {
  Company c;
  c.folder.root = companyRoot(dir);
  const std::string file = c.folder.companyFile().string();
  std::error_code ec;
  if (!fs::is_regular_file(c.folder.companyFile(), ec))
    throw HostError(c.folder.root.string() + " is not a company folder (it has no " + std::string(kCompanyFileName) +
                    "). Make one with: corvane init " + dir.string());
  const std::string section(kCompanySection);
  const auto stored = readIniValue(section, "Database", file);
  if (databaseOverride) {
    refuseUrlPassword(*databaseOverride);
    c.database = resolveDatabase(c.folder, *databaseOverride);
  } else {
    // A missing setting becomes an empty one, which resolveDatabase reads as the default SQLite
    // file.
    c.database = resolveDatabase(c.folder, stored.value_or(""));
  }
  c.companyId = GETINI(section, "CompanyID", "", file);
  const std::string key = GETINI(section, "CardKeyFile", "keys/card.key", file);
  fs::path k(key);
  c.cardKeyFile = k.is_relative() ? c.folder.root / k : k;
  return c;
}

void connectCompany(Company& company) {
  registerDataTables();
  // The address and data folder are set before connection() is asked for, since that opens the
  // database they describe.
  db::setDatabase(company.database);
  db::setDataFolder(company.folder.root.string());
  if (!db::connection()) throw HostError("The company database cannot be opened: " + ERROR());
  if (!db::OPEN(SYSTEMS)) throw HostError("The company settings cannot be read: " + ERROR());
  // Reads the first row in record id order. The table is closed before the result is tested, so it
  // is closed on both outcomes; SYS still holds the row afterwards.
  db::SET(SYS.KEYRECORDID);
  const bool found = db::NEXT(SYSTEMS);
  db::CLOSE(SYSTEMS);
  if (!found) throw HostError("The company database holds no company settings (SYSTEMS row).");
  company.companyName = SYS.CompanyName.clip();
}

fs::path defaultKeyFolder() {
  const auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
  };
  // The first variable that is set and not empty wins. CORVANE_KEY_DIR is the key folder itself;
  // the other two get a subfolder appended.
  if (const std::string d = env("CORVANE_KEY_DIR"); !d.empty()) return fs::absolute(d).lexically_normal();
  if (const std::string d = env("XDG_CONFIG_HOME"); !d.empty()) return fs::absolute(fs::path(d) / "corvane" / "keys");
  if (const std::string d = env("HOME"); !d.empty()) return fs::absolute(fs::path(d) / ".config" / "corvane" / "keys");
  throw HostError("No folder for the card-data key: set CORVANE_KEY_DIR or HOME, or give --key-folder.");
}

bool insideFolder(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  // Resolving links and ".." first means a link cannot hide the real place, and the file need not
  // exist yet.
  const fs::path f = fs::weakly_canonical(file, ec);
  const fs::path d = fs::weakly_canonical(folder, ec);
  const fs::path rel = f.lexically_relative(d);
  // Compared by path parts, not as text: "/srv/acme2" against "/srv/acme" gives "../acme2" and is
  // outside. The folder itself gives "." and counts as inside.
  return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

std::optional<std::string> normaliseUserId(std::string_view text) {
  const std::string t = trim(text);
  // The length is counted in characters, not bytes, against the capacity of the UserID field.
  if (t.empty() || utf8Length(t) > decltype(USR.UserID)::capacity) return std::nullopt;
  return t;
}

std::optional<std::string> newUserIdRefusal(std::string_view id) {
  // Judges the characters alone; the length limit is in normaliseUserId. The ranges are spelled
  // out so that the locale cannot admit other letters.
  const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
  if (plain) return std::nullopt;
  return "A user id is made of 1 to 3 letters (A to Z) or digits: \"" + std::string(id) +
         "\" holds another character, and the user's files are kept in a folder named after the id, where two "
         "such ids could meet.";
}

}  // namespace crv::host
