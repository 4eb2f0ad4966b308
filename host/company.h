#pragma once
// A company as the host program sees it: one folder that holds everything of the company
// except, for an office on PostgreSQL, the database itself.
//
//   DIR/                  the data folder (DATAPATH) and every session's current folder:
//     Company.ini         the host's own settings: the database, the company id, the key file
//     company.db          the SQLite database (when the company is not on PostgreSQL)
//     TempValues.tps      per-company values the module keeps (an INI file)
//     CPCSRPTS.INI        the report display texts
//     settings/           the settings folder (INIPATH): QYSetup.ini, Corvane.ini
//     control/            the control folder (CONTROLPATH): NetNotify.ini
//     keys/               the card-data key file of companies made before the key moved out
//     temp/               per-session folders of the web server
//     Sessions/           a lock file per live session that holds a row open (sessionmarks.h)
//
// The folder is made readable by its owner only: it holds the database. The card-data key is
// kept apart from it, in the installation's key folder (defaultKeyFolder), and named by
// "CardKeyFile" in Company.ini: a copy or a backup of the folder must not carry both the
// enciphered card numbers and their key.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace crv::host {

namespace fs = std::filesystem;

// Any failure of a host command, worded for the person at the terminal. Never carries a
// password.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kCompanyFileName = "Company.ini";
inline constexpr std::string_view kCompanySection = "Company";
inline constexpr std::string_view kSqliteFileName = "company.db";
inline constexpr std::string_view kProductName = "Corvane";

// The longest company folder path: the module keeps paths in 255-character fields and
// appends file names to them.
inline constexpr std::size_t kMaxFolderPath = 180;

struct CompanyFolder {
  fs::path root;  // absolute

  fs::path companyFile() const { return root / kCompanyFileName; }
  fs::path settingsFolder() const { return root / "settings"; }
  fs::path controlFolder() const { return root / "control"; }
  fs::path keyFolder() const { return root / "keys"; }
  fs::path tempFolder() const { return root / "temp"; }
  fs::path sessionFolder() const { return tempFolder() / "sessions"; }
};

struct Company {
  CompanyFolder folder;
  std::string database;     // the connection setting as resolved (an absolute SQLite path or a PostgreSQL URL)
  std::string companyId;    // COMPANYID: up to 5 characters
  std::string companyName;  // from the SYSTEMS row (filled by connectCompany)
  fs::path cardKeyFile;     // absolute
};

// The absolute, normalised form of a folder given on the command line; refuses a path too
// long for the module's path fields.
fs::path companyRoot(const fs::path& dir);

// The connection setting to store for `url` (empty: the company's own SQLite file), and the
// setting as the table layer takes it. A relative SQLite file name is relative to the
// company folder, so the folder can be moved. A PostgreSQL URL that carries a password is
// refused: the password belongs in libpq's password file (~/.pgpass or PGPASSFILE), never
// in a settings file or on a command line that every user of the machine can read.
std::string storedDatabaseSetting(std::string_view url);
std::string resolveDatabase(const CompanyFolder& folder, std::string_view stored);
bool isPostgresUrl(std::string_view url);
void refuseUrlPassword(std::string_view url);

// Reads DIR/Company.ini. `databaseOverride` (from --db) replaces the stored setting.
// Throws HostError when DIR is not a company folder.
Company loadCompany(const fs::path& dir, const std::optional<std::string>& databaseOverride = std::nullopt);

// Points the table layer of this process at the company (database and data folder) and, on
// this thread, checks that the database opens and holds the SYSTEMS row; fills the company
// name. Throws HostError.
void connectCompany(Company& company);

// A user id as USERFILE keeps it (3 characters): blanks around it removed; nullopt when it
// is empty or longer than the field, so a longer name never matches a shorter user by being
// cut to the field's width.
std::optional<std::string> normaliseUserId(std::string_view text);

// Why a new user may not take this id (already normalised), or nothing when it may. Each user's
// files are kept in a folder of the company named after the id, and a file name cannot hold
// every character an id could: a new id is letters and digits only, so no two ids (nor an id
// and a file of the company's own) can ever name the same folder.
std::optional<std::string> newUserIdRefusal(std::string_view id);

// The installation's key folder: $CORVANE_KEY_DIR, else $XDG_CONFIG_HOME/corvane/keys, else
// $HOME/.config/corvane/keys. Throws HostError when none can be named.
fs::path defaultKeyFolder();

// `file` lies inside `folder` (both absolute; links followed where they exist).
bool insideFolder(const fs::path& file, const fs::path& folder);

}  // namespace crv::host
