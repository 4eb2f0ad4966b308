/*
 * Adds, changes and lists the rows of USERFILE for the command line, and leaves the unlock files
 * that a running server reads at sign-in. A single table ties each right's command name to the way
 * its column is read and written, and checking, granting, revoking and listing go through it. The
 * commands share the global record USR: fetch() loads it, apply() edits it in memory, and only the
 * closing ADD or PUT writes it, so an error thrown earlier leaves the table as it was. Right names
 * have to be checked before they are set, because the setter looks them up without testing the
 * result.
 */
#include "host/users.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include "host/company.h"
#include "host/ledger.h"
#include "platform/components/crypto/secrets.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/web/server.h"

namespace crv::host {

namespace {

// How a right is held in the row: most are a byte; the customer form's tabs are ten flags and
// the job list's reach is "0" (the user's own managed jobs only) or anything else (all jobs).
struct RightField {
  UserRight right;
  // Tells whether a row holds the right; rightsOf() lists the rights for which it answers true.
  std::function<bool(const USERFILE_Rec&)> held;
  std::function<void(USERFILE_Rec&, bool)> set;
};

// The lambdas copy the member pointer, so they stay usable after this returns. A non-zero byte
// counts as held, and switching on writes exactly 1.
RightField byteRight(std::string_view name, std::string_view meaning, Byte USERFILE_Rec::*field) {
  return {{name, meaning},
          [field](const USERFILE_Rec& u) { return u.*field != 0; },
          [field](USERFILE_Rec& u, bool on) { u.*field = on ? 1 : 0; }};
}

// Built on first use and constant afterwards, so the pointers from findRight() stay valid. Its
// order is also the order of userRights(), rightsOf() and the list in the unknown-name message.
const std::vector<RightField>& rightFields() {
  static const std::vector<RightField> fields{
      byteRight("customers",
                "change customers and the contacts made from them, and add the customers an invoice import "
                "names (without it the customer list is read-only)",
                &USERFILE_Rec::CustomerAccess),
      {{"customer-tabs", "see every tab of the customer form (without it the tabs past the first are hidden)"},
       [](const USERFILE_Rec& u) { return u.CustomerTabs.clip().find('1') != std::string::npos; },
       [](USERFILE_Rec& u, bool on) { u.CustomerTabs = on ? "1111111111" : "0000000000"; }},
      byteRight("vendors", "change the contacts made from vendors", &USERFILE_Rec::VendorAccess),
      byteRight("employees", "change the contacts made from employees", &USERFILE_Rec::EmployeeAccess),
      byteRight("jobs", "add the jobs an invoice import names", &USERFILE_Rec::JobAccess),
      {{"all-jobs", "every job, not only the jobs of the user's employee as project manager"},
       [](const USERFILE_Rec& u) { return u.JobSetting.clip() != "0"; },
       [](USERFILE_Rec& u, bool on) { u.JobSetting = on ? "1" : "0"; }},
      byteRight("attachments", "see the Attachments tab of the invoice form", &USERFILE_Rec::AttachmentAccess),
      byteRight("print", "print price quotes from the quote form", &USERFILE_Rec::PrintAccess),
      byteRight("post-invoices", "post invoice batches and cash registers; change or delete cash registers, mend or remove their "
                "drawer entries and move their transactions; void posted invoices",
                &USERFILE_Rec::PostARInvoices),
      byteRight("post-receipts",
                "refund a receipt in the reconciliation of posted receipts, unreconcile posted receipts from "
                "posted invoices, and void posted receipts; posting a receipt batch asks for no right",
                &USERFILE_Rec::PostARReceipts),
      byteRight("invoice-entry",
                "create receivables invoices by automatic, time and unit-price billing, and import invoices",
                &USERFILE_Rec::CreateARInvoices),
      byteRight("payables-invoices", "create the payables invoices of a unit-price billing",
                &USERFILE_Rec::CreateAPInvoices),
      byteRight("print-orders", "print sales orders from the order form", &USERFILE_Rec::PrintSalesOrders),
      byteRight("invoice-orders", "create invoices from sales orders", &USERFILE_Rec::CreateInvoicesFromOrders),
      byteRight("fulfil-orders", "fulfil and ship sales orders", &USERFILE_Rec::FulfilOrders),
      byteRight("purchase-orders", "create purchase orders from sales orders", &USERFILE_Rec::CreatePurchaseOrders),
      byteRight("commission", "see and enter the commissions of a progress billing (its Commission tab)",
                &USERFILE_Rec::Commission),
      byteRight("design-forms",
                "save forms into the company's forms folder from the report designer (every user's prints read them)",
                &USERFILE_Rec::DesignForms),
  };
  return fields;
}

// Compares exactly, so callers pass the name already lowered. Gives null for an unknown name, and
// also for "all" and "none", which are not in the table.
const RightField* findRight(std::string_view name) {
  for (const RightField& f : rightFields())
    if (f.right.name == name) return &f;
  return nullptr;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  // The cast matters for bytes above 127: tolower on a negative char is undefined.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void checkName(std::string_view name) {
  const std::string n = lowered(name);
  if (n == "all" || n == "none") return;
  if (!findRight(n)) {
    std::string known;
    for (const UserRight& r : userRights()) known += (known.empty() ? "" : ", ") + std::string(r.name);
    throw HostError("There is no right \"" + std::string(name) + "\"; the rights are: " + known + " (or all, none).");
  }
}

// Works through the names in order, so a later one overrides an earlier one: with on true, "none"
// followed by "print" leaves print as the only right.
void setRights(USERFILE_Rec& u, const std::vector<std::string>& names, bool on) {
  for (const std::string& name : names) {
    const std::string n = lowered(name);
    if (n == "all" || n == "none") {
      for (const RightField& f : rightFields()) f.set(u, n == "all" ? on : !on);
      continue;
    }
    // The pointer is not tested, so each name must have passed checkName() first; giveRights(),
    // addUser() and setUser() see to that.
    findRight(n)->set(u, on);
  }
}

// ERROR() is read while the exception is being built, so call this straight after the table call
// it judges, before another one can replace the text.
void must(bool ok, const std::string& what) {
  if (!ok) throw HostError(what + ": " + ERROR());
}

// The table open for one command, closed on every way out.
struct OpenUsers {
  // When OPEN fails the constructor throws and the destructor does not run, so a table that was
  // never opened is not closed.
  OpenUsers() { must(OPEN(USERFILE), "The users cannot be read"); }
  ~OpenUsers() { CLOSE(USERFILE); }
  OpenUsers(const OpenUsers&) = delete;
  OpenUsers& operator=(const OpenUsers&) = delete;
};

// Ids are kept in capitals, as the administrator's is; signing in ignores case.
std::string normalisedId(const std::string& text) {
  const auto id = normaliseUserId(text);
  if (!id) throw HostError("A user id has 1 to 3 characters.");
  std::string upper = *id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Leaves the row found in USR for the caller to edit or quote. False means only that no such user
// exists; another read error throws, so a failed read cannot pass for a free id.
bool fetch(const std::string& id) {
  CLEAR(USR);
  USR.UserID = id;
  if (GET(USERFILE, USR.KEYUSERID)) return true;
  if (ERRORCODE() != Err::RecordNotFound) must(false, "The user " + id + " cannot be read");
  return false;
}

// Changes USR in memory only; the caller writes it. A field the change leaves unset keeps the
// value USR already has.
void apply(const UserChange& c) {
  if (c.fullName) {
    const std::string& name = *c.fullName;
    if (name.empty()) throw HostError("A user's name cannot be blank.");
    // Each is one line of the lists, the menu's heading and the mails' headers.
    checkLine(name, decltype(USERFILE_Rec::FullName)::capacity, "A user's name");
    USR.FullName = name;
    // Splits at the first space: "Ann Mary Lee" gives first name "Ann" and last name "Mary Lee". A
    // single word becomes the first name and leaves the last name empty.
    const std::size_t space = name.find(' ');
    USR.FirstName = name.substr(0, space);
    USR.LastName = space == std::string::npos ? std::string() : name.substr(space + 1);
  }
  if (c.email) {
    checkLine(*c.email, decltype(USERFILE_Rec::Email)::capacity, "A user's e-mail address");
    USR.Email = *c.email;
  }
  if (c.employeeId) {
    // Tested before the cast, which would otherwise wrap: 65536 would be stored as 0.
    if (*c.employeeId < 0 || *c.employeeId > 65535) throw HostError("An employee number runs from 0 to 65535.");
    USR.EmployeeID = static_cast<UShort>(*c.employeeId);
  }
  // --rights names every right the user holds afterwards: none besides.
  if (c.rights) {
    // Clearing first is what makes the list a replacement; without it, rights held earlier would
    // survive.
    setRights(USR, {"none"}, true);
    setRights(USR, *c.rights, true);
  }
  setRights(USR, c.grant, true);
  // Revokes come after grants, so a right named in both ends up off.
  setRights(USR, c.revoke, false);
  if (c.passwordHash) USR.PasswordHash = *c.passwordHash;
}

}  // namespace

const std::vector<UserRight>& userRights() {
  static const std::vector<UserRight> rights = [] {
    std::vector<UserRight> out;
    for (const RightField& f : rightFields()) out.push_back(f.right);
    return out;
  }();
  return rights;
}

void grantEveryRight(USERFILE_Rec& user) {
  for (const RightField& f : rightFields()) f.set(user, true);
}

// Checks the whole list before the first change, so an unknown name throws with the user's rights
// untouched.
void giveRights(USERFILE_Rec& user, const std::vector<std::string>& names) {
  for (const std::string& n : names) checkName(n);
  setRights(user, {"none"}, true);
  setRights(user, names, true);
}

// The tabs right counts as held when even one of its ten flags is 1, and a job setting other than
// "0", a blank one included, counts as all-jobs.
std::vector<std::string> rightsOf(const USERFILE_Rec& user) {
  std::vector<std::string> out;
  for (const RightField& f : rightFields())
    if (f.held(user)) out.emplace_back(f.right.name);
  return out;
}

void checkRightNames(const UserChange& change) {
  if (change.rights)
    for (const std::string& n : *change.rights) checkName(n);
  for (const std::string& n : change.grant) checkName(n);
  for (const std::string& n : change.revoke) checkName(n);
}

// The checks on the change come before the table is opened, so a refused command never touches it.
void addUser(const UserChange& change) {
  checkRightNames(change);
  const std::string id = normalisedId(change.userId);
  if (const auto refusal = newUserIdRefusal(id)) throw HostError(*refusal);
  if (!change.fullName) throw HostError("A new user needs a name (--name).");
  if (!change.passwordHash) throw HostError("A new user needs a password.");
  OpenUsers users;
  // The message quotes USR.UserID because fetch() has just loaded the existing row there.
  if (fetch(id)) throw HostError("The user " + USR.UserID.clip() + " already exists; change it with `corvane user set`.");
  // A cleared row is not a row without rights: a blank job setting reads as all jobs. That is why
  // "none" is written out before apply() adds the rights named.
  CLEAR(USR);
  USR.UserID = id;
  // A new user holds exactly the rights the command names (none when it names none).
  setRights(USR, {"none"}, true);
  apply(change);
  must(ADD(USERFILE), "The user " + id + " cannot be added");
}

void setUser(const UserChange& change) {
  checkRightNames(change);
  const std::string id = normalisedId(change.userId);
  OpenUsers users;
  // The row loaded here is the base for the edit, so the PUT writes back the old values of the
  // fields the change does not set.
  if (!fetch(id)) throw HostError("There is no user " + id + "; add one with `corvane user add`.");
  apply(change);
  must(PUT(USERFILE), "The user " + id + " cannot be saved");
}

std::vector<std::string> listUsers() {
  OpenUsers users;
  std::vector<std::string> lines;
  SET(USR.KEYUSERID);
  while (NEXT(USERFILE)) {
    std::string line = USR.UserID.clip();
    // Pads the id to a four-character column: "AB" becomes "AB" and two blanks.
    line.resize(4, ' ');
    line += USR.FullName.clip();
    if (!USR.Email.clip().empty()) line += " <" + USR.Email.clip() + ">";
    if (USR.PasswordHash.clip().empty()) line += "  (no password: cannot sign in)";
    std::string rights;
    for (const std::string& r : rightsOf(USR)) rights += (rights.empty() ? "" : ", ") + r;
    line += "\n    rights: " + (rights.empty() ? std::string("none") : rights);
    lines.push_back(line);
  }
  // NEXT answers false both at the end of the table and on a read error. Without this test a list
  // cut short would be returned as complete.
  if (ERRORCODE() != Err::NoError && ERRORCODE() != Err::RecordNotAvailable)
    must(false, "The users cannot be read");
  return lines;
}

fs::path signInUnlockFolder(const CompanyFolder& folder) { return folder.controlFolder() / "unlock"; }

SignInUnlock requestSignInUnlock(const CompanyFolder& folder, const std::string& userId) {
  const std::string id = normalisedId(userId);
  {
    // The inner block closes the table before the file work starts.
    OpenUsers users;
    if (!fetch(id)) throw HostError("There is no user " + id + ".");
  }
  const fs::path dir = signInUnlockFolder(folder);
  // A folder left by an earlier unlock is the normal case, so EEXIST is accepted. Mode 0700 keeps
  // a newly made folder to its owner.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw HostError("The folder " + dir.string() + " cannot be made: " + std::strerror(errno));
  // Written under a name the server passes over, then renamed in whole.
  const std::string name = crypto::randomToken(8);
  const fs::path part = dir / ("." + name);
  // O_EXCL refuses a name that already exists and O_NOFOLLOW a symbolic link, so the text goes
  // into a new file that only the owner can read.
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw HostError("The unlock cannot be written in " + dir.string() + ": " + std::strerror(errno));
  SignInUnlock unlock{id, web::newSignInCode()};
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  const std::string text = web::unlockText(id, unlock.code, now.count() + web::kSignInCodeSeconds);
  // A short write counts as a failure, so a cut-off text is never renamed into place.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written || ::rename(part.c_str(), (dir / name).c_str()) != 0) {
    // Copied first, because unlink may change errno.
    const std::string why = std::strerror(errno);
    ::unlink(part.c_str());
    throw HostError("The unlock cannot be written in " + dir.string() + ": " + why);
  }
  return unlock;
}

}  // namespace crv::host
