// corvane: the host program of the receivables module.
//
//   corvane init DIR [--demo] [--name TEXT] [--user ID] [--password-file FILE | --password-stdin]
//                    [--db URL] [--as-of YYYY-MM-DD] [--key-folder DIR] [--key-in-folder]
//   corvane serve [DIR] [--port N] [--listen ADDRESS] [--db URL] [--static DIR]
//                 [--host NAME]... [--idle-minutes N] [--key-in-folder]
//   corvane user list|add|set|rights|unlock ...
//   corvane company show|set ...
//   corvane account|taxcode|period|glbatch ...
//   corvane job list|show|add|set, corvane job phase list|add|set ...
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "host/company.h"
#include "host/init.h"
#include "host/jobs.h"
#include "host/ledger.h"
#include "host/password.h"
#include "host/serve.h"
#include "host/settings.h"
#include "host/users.h"
#include "platform/components/crypto/keys.h"
#include "platform/db/file.h"

namespace {

using namespace crv::host;

// The text a person sees when they ask for help or type a command wrongly. main prints it on
// standard output for help and for a bare `corvane`, and on standard error below the message of a
// UsageError. It is kept by hand, while runCompanySettings, optionNames and the job commands take
// their option names from tables, so an option added to one of those tables is accepted at once
// but appears here only when this text is edited too.
constexpr const char* kUsage =
    "usage:\n"
    "  corvane init DIR [--demo] [--name TEXT] [--user ID] [--password-file FILE | --password-stdin]\n"
    "                   [--db URL] [--as-of YYYY-MM-DD] [--key-folder DIR] [--key-in-folder]\n"
    "      makes a company in the new or empty folder DIR (with --demo, a sample company)\n"
    "      and its administrator (user ADM unless --user names another); the password is\n"
    "      asked on the terminal unless a file or standard input gives it\n"
    "  corvane serve [DIR] [--port N] [--listen ADDRESS] [--db URL] [--static DIR]\n"
    "                [--host NAME]... [--idle-minutes N] [--key-in-folder]\n"
    "      serves the company in DIR (default: the current folder) to web browsers,\n"
    "      on http://127.0.0.1:8460/ unless told otherwise\n"
    "  corvane user list [DIR] [--db URL]\n"
    "  corvane user add [DIR] ID --name TEXT [--email ADDRESS] [--employee N] [--rights LIST]\n"
    "                   [--password-file FILE | --password-stdin]\n"
    "  corvane user set [DIR] ID [--name TEXT] [--email ADDRESS] [--employee N] [--rights LIST]\n"
    "                   [--grant LIST] [--revoke LIST] [--password | --password-file FILE | --password-stdin]\n"
    "      the company's users (DIR: the current folder unless given); LIST is rights by name,\n"
    "      separated by commas, or all or none (`corvane user rights` names them); add asks\n"
    "      for the new user's password on the terminal unless a file or standard input gives\n"
    "      it, set changes the password only when asked to\n"
    "  corvane user unlock [DIR] ID [--db URL]\n"
    "      clears the user's sign-in wait after others' wrong passwords, at the running\n"
    "      server's next sign-in\n"
    "  corvane company show [DIR] [--db URL]\n"
    "  corvane company set [DIR] [--name TEXT] [--address1 TEXT] [--address2 TEXT] [--city TEXT]\n"
    "                      [--state XX] [--zip CODE] [--address3 TEXT] [--address4 TEXT]\n"
    "                      [--phone TEXT] [--fax TEXT] [--print-phone yes|no] [--print-fax yes|no]\n"
    "                      [--invoice-format CODE] [--order-format CODE] [--order-form FILE]\n"
    "                      [--quote-format CODE] [--quote-form FILE] [--pick-format CODE]\n"
    "                      [--pick-form FILE] [--pack-format CODE] [--pack-form FILE]\n"
    "                      [--card-processor 0|1|2] [--ACCOUNT-account NUMBER]...\n"
    "                      [--statement-format 1|ZazaDivov] [--statement-form FILE]\n"
    "                      [--aging-form FILE] [--customer-form FILE] [--job-status-form FILE]\n"
    "                      [--receipt-form FILE] [--continuation-form FILE]\n"
    "                      [--system-password [--password-file FILE | --password-stdin]]\n"
    "      the firm's name, address, phone and fax (invoices and statements print the name and\n"
    "      address, and the phone and the fax once --print-phone yes and --print-fax yes),\n"
    "      the company's print forms and card processor: an invoice format code (13006,\n"
    "      13006PF, 13405, 9040, 9050, 13006C, \"Blank Page\", ZazaDivov, Custom); an order\n"
    "      format \"\" (the standard form), Vessmont (the work order) or ZazaDivov (a designed\n"
    "      form, named by its --…-form file); a statement format 1 (the standard statement)\n"
    "      or ZazaDivov (its --statement-form); the forms the menu's aging, customer, job\n"
    "      status and receipt prints print on; the card processor 0 (none), 1 or 2; and ledger\n"
    "      accounts, each in the ledger and of the kind its use takes (\"\" clears one): the cash drawer's --transit-account,\n"
    "      --cash-vault-account and --bank-deposit-account, and the control accounts a\n"
    "      miscellaneous receipt asks about: --ap-account, --subcontracts-payable-account,\n"
    "      --retention-payable-account, --ar-account, --retention-receivable-account,\n"
    "      --labor-costs-account, --material-costs-account, --subcontract-costs-account,\n"
    "      --equipment-costs-account, --general-costs-account, --burden-costs-account,\n"
    "      --job-income-account; the accounts new invoices, receipts and the posting runs take:\n"
    "      --ar-default-account, --income-account, --sales-tax-account, --checking-account,\n"
    "      --cash-account, --drawer-cash-account, --bank-account, --finance-charge-account,\n"
    "      --misc-income-account, --refunds-payable-account; and the system password that opens\n"
    "      another user's restricted invoice or receipt batch (case-insensitive), asked on the\n"
    "      terminal unless a file or standard input gives it (show says only whether it is set)\n"
    "  corvane account list|types [DIR] [--db URL]\n"
    "  corvane account add [DIR] NUMBER --description TEXT --type A|C|R|L|E|I|X\n"
    "  corvane account set [DIR] NUMBER [--description TEXT] [--type A|C|R|L|E|I|X]\n"
    "      the general ledger's accounts (types names the kinds: R a receivable account,\n"
    "      C a checking account, I income, L a liability ...)\n"
    "  corvane taxcode list [DIR] [--db URL]\n"
    "  corvane taxcode item [DIR] ID [--description TEXT] [--rate PERCENT]\n"
    "  corvane taxcode add|set [DIR] CODE [--description TEXT] [--state XX [--state-rate PERCENT]\n"
    "                      [--state-name TEXT]] [--items ID,ID,...]\n"
    "      sales tax codes: a code adds the state's rate and up to four local tax items\n"
    "      (a city's, a county's), each made with item; its rate is their sum\n"
    "  corvane period list [DIR] [--db URL]\n"
    "  corvane period add [DIR] YEAR\n"
    "      the fiscal periods postings fall in, a month each; init makes the current year's,\n"
    "      add makes the next year's\n"
    "  corvane glbatch list [DIR] [--db URL]\n"
    "  corvane glbatch add [DIR] NUMBER --description TEXT\n"
    "      the general ledger's transaction batches a refund check is written into; init\n"
    "      makes batch 1, \"General Journal\"\n"
    "  corvane job list [DIR] [--db URL]\n"
    "  corvane job show [DIR] JOB [--db URL]\n"
    "  corvane job add [DIR] JOB --name TEXT --customer NUMBER --billing KIND [OPTION VALUE]...\n"
    "  corvane job set [DIR] JOB [OPTION VALUE]...\n"
    "      the jobs the contractor billing windows read (the job-cost module's, which stand\n"
    "      in for it here); KIND is progress, draw, unit-price, time-and-material or\n"
    "      automatic, NUMBER the customer's number; `corvane job options` names every option\n"
    "      and what reads it\n"
    "  corvane job phase list [DIR] JOB [--db URL]\n"
    "  corvane job phase add [DIR] JOB NUMBER --description TEXT (--contract AMOUNT |\n"
    "                        --quantity AMOUNT --unit-price AMOUNT) [--unit TEXT]\n"
    "                        [--retention PERCENT] [--income-account ACCOUNT]\n"
    "  corvane job phase set [DIR] JOB NUMBER [the same options]\n"
    "      a job's billing phases (its schedule of values), in the order they are added;\n"
    "      a phase's retention is the job's --retention unless given; one priced by the unit\n"
    "      has its quantity at its unit price as its contract amount (a --contract that says\n"
    "      otherwise is refused)\n"
    "  corvane job changeorder list [DIR] JOB [--db URL]\n"
    "  corvane job changeorder add|set [DIR] JOB ID [--description TEXT] [--amount AMOUNT]\n"
    "                              [--approved yes|no] [--date YYYY-MM-DD]\n"
    "      a job's change orders: the draw form's \"Add Change Orders\" makes a phase of each\n"
    "      approved one; approving one adds its amount to the job's contract; a negative\n"
    "      --amount is a deduction (the draw cover's \"Deductions\")\n"
    "\n"
    "  --db URL   a PostgreSQL database (postgresql://user@host:port/name) instead of the\n"
    "             company's own SQLite file; its password belongs in ~/.pgpass\n"
    "  --host NAME  a name browsers reach the server by (a DNS name, a proxy's), besides\n"
    "             its address; requests naming any other host are refused\n"
    "  --idle-minutes N  a session nobody has used for N minutes ends (default 480)\n"
    "  --key-folder DIR  where init keeps the card-data key (default: $CORVANE_KEY_DIR, else\n"
    "             ~/.config/corvane/keys); never inside the company folder\n"
    "  --key-in-folder  accepts a card-data key inside the company folder (a copy of the\n"
    "             folder then carries the key with the card data)\n";

// Thrown when the command line itself is wrong. main tells it apart from other errors: this one
// prints the usage text and exits with 2, while a plain HostError prints its message alone and
// exits with 1. Throw HostError for a well-formed command that is refused for another reason, as
// the user id refusals do.
struct UsageError : HostError {
  using HostError::HostError;
};

// A command line sorted by parse into its four kinds of argument, each list in the order typed.
// Nothing is merged here: an option given twice stands twice in `options`, and the readers decide
// what that means.
struct Args {
  // The arguments that are neither options nor mail log switches: an optional folder first, then
  // the key or keys the command works on. Since the folder may be left out, callers count these to
  // learn whether the first one is a folder.
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // --name value
  // Options without a value, with their leading dashes, as flag looks them up.
  std::vector<std::string> flags;
  // Kept apart from the positional arguments, since a switch such as "/netall" would otherwise be
  // counted as a folder or a key.
  std::vector<std::string> passthrough;                        // "/netall" and the like
};

// The mail library's log switches ("/netall", ...), which the module reads from the command
// line; anything else starting with "/" is a path.
bool isMailLogSwitch(const std::string& s) {
  // Compared in lower case, so "/NetAll" counts as well. The cast to unsigned char is needed
  // because std::tolower is undefined for a negative char, which a byte of a non-ASCII path can
  // be.
  std::string l;
  for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The whole argument must match, so a path that merely begins like a switch, such as
  // "/netall/books", stays a path.
  for (const char* sw : {"/netnolog", "/nettalklog", "/nettalklogerrors", "/neterrors", "/netall"})
    if (l == sw) return true;
  return false;
}

// Sorts the arguments from index `first` on. `valued` names the options that take a value and
// `flagNames` those that take none, both with their dashes; an option in neither list is refused,
// which is how each command limits what it accepts. `first` is 2 after a plain command and 3 or 4
// when one or two subcommand words come before the options.
Args parse(int argc, char** argv, int first, const std::vector<std::string>& valued,
           const std::vector<std::string>& flagNames) {
  Args a;
  for (int i = first; i < argc; ++i) {
    std::string s = argv[i];
    if (s.rfind("--", 0) == 0) {
      std::string value;
      // Both "--name=TEXT" and "--name TEXT" are taken. The split is at the first "=", so a value
      // may hold more of them: "--db=a=b" gives the option "--db" and the value "a=b". "--state="
      // gives an empty value, which is not the same as leaving the option out.
      const std::size_t eq = s.find('=');
      const bool inlineValue = eq != std::string::npos;
      if (inlineValue) {
        value = s.substr(eq + 1);
        s = s.substr(0, eq);
      }
      if (std::find(valued.begin(), valued.end(), s) != valued.end()) {
        if (!inlineValue) {
          if (i + 1 >= argc) throw UsageError(s + " needs a value");
          // The next argument is taken whatever it looks like, so "--amount -50" works, and
          // "--name --demo" makes "--demo" the name. Moving `i` on keeps the value from being read
          // again as a positional argument.
          value = argv[++i];
        }
        a.options.emplace_back(s, value);
      } else if (std::find(flagNames.begin(), flagNames.end(), s) != flagNames.end() && !inlineValue) {
        // A flag written with a value ("--demo=yes") does not come here: it falls through to the
        // refusal below, so nobody believes that "--demo=no" turned something off.
        a.flags.push_back(s);
      } else {
        throw UsageError("unknown option " + s);
      }
    } else if (isMailLogSwitch(s)) {
      // Tested after the "--" options but before the positional ones, because a switch and an
      // absolute path both start with "/".
      a.passthrough.push_back(s);
    } else {
      a.positional.push_back(s);
    }
  }
  return a;
}

// The value of a valued option, or nullopt when it was not given. An option given as "" comes back
// as an empty string, so callers can tell "clear this" from "leave this alone".
std::optional<std::string> option(const Args& a, const std::string& name) {
  std::optional<std::string> v;
  for (const auto& [k, value] : a.options)
    if (k == name) v = value;
  return v;
}

// Only options named in parse's `flagNames` can be found here. A valued option is never in this
// list, so ask option for it instead.
bool flag(const Args& a, const std::string& name) {
  return std::find(a.flags.begin(), a.flags.end(), name) != a.flags.end();
}

// Reads the --as-of date, throwing UsageError for a text of the wrong form and for a day that
// dateFromYmd answers with 0.
crv::Date parseDate(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The %c at the end is there to catch leftovers: "2026-03-15" fills three fields and passes,
  // while "2026-03-15x" fills four and is refused. The widths are upper limits, so "2026-3-5" is
  // read too.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    throw UsageError("--as-of takes a date as YYYY-MM-DD");
  const crv::Date date = crv::dateFromYmd(y, m, d);
  if (date == 0) throw UsageError("--as-of: " + text + " is not a date");
  return date;
}

// Makes a company from the command line. The checks run from the cheapest to the most costly: the
// form of the command, the administrator's id, the folder and the database setting, then the
// password, and only then initCompany.
int runInit(int argc, char** argv) {
  const Args a = parse(argc, argv, 2, {"--name", "--user", "--password-file", "--db", "--as-of", "--key-folder"},
                       {"--demo", "--password-stdin", "--key-in-folder"});
  if (a.positional.size() != 1) throw UsageError("init takes one folder");
  // Each option is copied only when it was given, so whatever defaults InitOptions holds stay in
  // force for the rest.
  InitOptions o;
  o.folder = a.positional[0];
  o.demo = flag(a, "--demo");
  if (auto v = option(a, "--name")) o.companyName = *v;
  if (auto v = option(a, "--user")) o.adminUser = *v;
  if (auto v = option(a, "--db")) o.database = *v;
  if (auto v = option(a, "--as-of")) o.asOf = parseDate(*v);
  if (auto v = option(a, "--key-folder")) o.keyFolder = *v;
  o.keyInFolder = flag(a, "--key-in-folder");
  const auto file = option(a, "--password-file");
  const bool fromStdin = flag(a, "--password-stdin");
  if (file && fromStdin) throw UsageError("give the password one way: --password-file or --password-stdin");
  // Run on the default user id as well as on one given with --user, since o.adminUser holds either
  // by now. An empty answer means the id has the wrong form; newUserIdRefusal then judges an id of
  // the right form, and its refusal is a HostError, so it is printed without the usage text.
  const auto admin = normaliseUserId(o.adminUser);
  if (!admin) throw UsageError("--user takes a user id of 1 to 3 characters");
  if (const auto refusal = newUserIdRefusal(*admin)) throw HostError(*refusal);

  // Checked before the password is asked for, so nobody types one for nothing.
  companyRoot(o.folder);
  // This call and the one before it are made for the errors they throw; their results are not
  // kept.
  storedDatabaseSetting(o.database);

  Secret password = readPassword({file, fromStdin}, userPasswordPrompt(*admin));
  const InitResult r = initCompany(o, password.view());
  std::cout << "Made the company \"" << r.company.companyName << "\" in " << r.company.folder.root.string()
            << (o.demo ? " with the sample data" : "") << ".\n"
            << "Sign in as " << r.adminUser << " with the password you gave. Serve it with:\n"
            << "  corvane serve " << r.company.folder.root.string() << "\n"
            << "The card-data key is " << r.company.cardKeyFile.string()
            << ": back it up apart from the company folder; without it the stored card data cannot be read."
            << std::endl;
  return 0;
}

// Splits a list typed with commas into its names, dropping the blanks around each and skipping
// empty pieces: "a, b,,c" gives a, b and c. Despite its name it also splits the tax item ids of
// `taxcode --items`. An empty text gives an empty list, and the names themselves are not checked
// here.
std::vector<std::string> rightList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The test is <= rather than < so that an empty text and the piece after a final comma still get
  // one pass; both give an empty name, which is dropped.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // For a piece of blanks alone, find_first_not_of gives npos and this erases all of it. The
    // next line then finds nothing either, and npos + 1 wraps round to 0, which is a valid
    // position in an empty string.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty()) out.push_back(name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Asks for a user's sign-in wait to be cleared. requestSignInUnlock gets the company folder, and
// its answer carries the user id and the code printed below. The wait ends at the running server's
// next sign-in, not when this command returns.
int runUserUnlock(int argc, char** argv) {
  const Args a = parse(argc, argv, 3, {"--db"}, {});
  if (a.positional.empty() || a.positional.size() > 2) throw UsageError("user unlock takes a folder and a user id");
  // With two positional arguments the first is the folder; with one, that one is the user id and
  // the folder is the current one. The id is therefore read from the back in both cases.
  const fs::path folder = a.positional.size() > 1 ? fs::path(a.positional[0]) : fs::path(".");
  Company company = loadCompany(folder, option(a, "--db"));
  connectCompany(company);
  const SignInUnlock unlock = requestSignInUnlock(company.folder, a.positional.back());
  crv::db::closeConnection();
  std::cout << "The sign-in wait of " << unlock.userId << " of \"" << company.companyName
            << "\" is cleared at the server's next sign-in.\n"
            << "Sign-in code for one new browser of " << unlock.userId << " (for 24 hours, while the server runs): "
            << unlock.code << std::endl;
  return 0;
}

// Lists, adds or changes users. Everything that can be judged from the command line alone is
// checked before the company is loaded, and the password is read after the company is connected,
// so a wrong folder is reported before anyone types one.
int runUser(int argc, char** argv) {
  if (argc < 3) throw UsageError("user takes list, add, set or rights");
  const std::string what = argv[2];
  if (what == "unlock") return runUserUnlock(argc, argv);
  // Answered from the program's own table of rights, so no company folder is needed.
  if (what == "rights") {
    for (const UserRight& r : userRights()) std::cout << r.name << "  " << r.meaning << "\n";
    return 0;
  }
  if (what != "list" && what != "add" && what != "set") throw UsageError("user takes list, add, set or rights");
  const bool list = what == "list";
  // list knows --db and nothing else, so "user list --name X" is refused as an unknown option
  // rather than ignored.
  const Args a = list ? parse(argc, argv, 3, {"--db"}, {})
                      : parse(argc, argv, 3,
                              {"--db", "--name", "--email", "--employee", "--rights", "--grant", "--revoke",
                               "--password-file"},
                              {"--password", "--password-stdin"});
  // How many positional arguments the subcommand needs besides the folder: none for list, the user
  // id for add and set. One more than that means a folder was given, so list takes 0 or 1
  // arguments and add takes 1 or 2.
  const std::size_t ids = list ? 0 : 1;
  if (a.positional.size() != ids && a.positional.size() != ids + 1)
    throw UsageError(list ? "user list takes at most one folder" : "user " + what + " takes a folder and a user id");
  const fs::path folder = a.positional.size() > ids ? fs::path(a.positional[0]) : fs::path(".");

  UserChange c;
  if (!list) {
    c.userId = a.positional.back();
    if (!normaliseUserId(c.userId)) throw UsageError("a user id has 1 to 3 characters");
    // Asked for add only: a user already on file under an id that would be refused today can still
    // be changed with set.
    if (what == "add")
      if (const auto refusal = newUserIdRefusal(*normaliseUserId(c.userId))) throw HostError(*refusal);
    c.fullName = option(a, "--name");
    c.email = option(a, "--email");
    if (auto v = option(a, "--employee")) {
      char* end = nullptr;
      const long n = std::strtol(v->c_str(), &end, 10);
      // The empty text needs its own test because strtol then reads nothing and leaves *end at the
      // terminator, as if all had gone well. "12a" stops at the "a" and is refused, and a number
      // too large for a long comes back as LONG_MAX, which the upper limit catches.
      if (v->empty() || *end || n < 0 || n > 65535) throw UsageError("--employee takes a number from 0 to 65535");
      c.employeeId = static_cast<int>(n);
    }
    if (auto v = option(a, "--rights")) c.rights = rightList(*v);
    if (auto v = option(a, "--grant")) c.grant = rightList(*v);
    if (auto v = option(a, "--revoke")) c.revoke = rightList(*v);
    // --grant and --revoke alter rights a user already has, so they make sense for set alone.
    if (what == "add" && (!c.grant.empty() || !c.revoke.empty()))
      throw UsageError("a new user's rights are given with --rights");
    // Comes before the company is loaded, so a misspelt right is reported without touching the
    // database.
    checkRightNames(c);
    if (what == "add" && !c.fullName) throw UsageError("user add needs the user's name (--name)");
  }
  Company company = loadCompany(folder, option(a, "--db"));
  connectCompany(company);
  if (list) {
    for (const std::string& line : listUsers()) std::cout << line << "\n";
    std::cout.flush();
    return 0;
  }

  const auto file = option(a, "--password-file");
  const bool fromStdin = flag(a, "--password-stdin");
  // add always needs a password, set only when --password, a file or standard input is given. A
  // set with none of them leaves c.passwordHash empty, and the closing message then does not
  // mention a password.
  const bool ask = what == "add" || flag(a, "--password");
  // Counts the ways given, and more than one is refused. For add, `ask` is true even with
  // --password-file, which is why the flag itself is counted here and not `ask`.
  if (static_cast<int>(file.has_value()) + static_cast<int>(fromStdin) + static_cast<int>(flag(a, "--password")) > 1)
    throw UsageError("give the password one way: --password, --password-file or --password-stdin");
  if (file || fromStdin || ask) {
    // The id was found to be well formed above, so the optional holds a value here and can be read
    // without a test.
    const std::string id = *normaliseUserId(c.userId);
    Secret password = readPassword({file, fromStdin}, userPasswordPrompt(id));
    // Only the hash goes into the change; the password itself stays in this block and does not
    // reach addUser or setUser.
    c.passwordHash = passwordHash(password.view());
  }
  if (what == "add") addUser(c);
  else setUser(c);
  crv::db::closeConnection();
  std::string id = *normaliseUserId(c.userId);
  // Puts the id in capitals for the message below; addUser or setUser has already run by now.
  for (char& ch : id) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::cout << (what == "add" ? "Added the user " : "Changed the user ") << id << " of \""
            << company.companyName << "\"." << (c.passwordHash ? " The password was set." : "") << std::endl;
  return 0;
}

// Shows or changes the company's settings. Both subcommands share one option list and one reading
// of it; show is then refused if anything but --db was given, and set ends by printing the
// settings just as show does.
int runCompanySettings(int argc, char** argv) {
  if (argc < 3) throw UsageError("company takes show or set");
  const std::string what = argv[2];
  if (what != "show" && what != "set") throw UsageError("company takes show or set");
  // The options are put together from the fixed names here and from the tables of accounts,
  // details and report forms, so an entry added to one of those tables can be typed without a
  // change in this function.
  std::vector<std::string> valued{"--db",          "--invoice-format", "--order-format", "--order-form",
                                   "--quote-format", "--quote-form",     "--pick-format",  "--pick-form",
                                   "--pack-format",  "--pack-form",      "--card-processor"};
  for (const CompanyAccount& account : companyAccounts()) valued.emplace_back(account.option);
  for (const CompanyDetail& detail : companyDetails()) valued.emplace_back(detail.option);
  for (const char* o : {"--statement-format", "--statement-form", "--print-phone", "--print-fax"}) valued.emplace_back(o);
  for (const ReportForm& form : reportForms()) valued.emplace_back(form.option);
  valued.emplace_back("--password-file");
  const Args a = parse(argc, argv, 3, valued, {"--system-password", "--password-stdin"});
  if (a.positional.size() > 1) throw UsageError("company " + what + " takes at most one folder");
  const fs::path folder = a.positional.empty() ? fs::path(".") : fs::path(a.positional[0]);
  // A field is filled only when its option was given, and an empty value is kept as one:
  // --ar-account "" clears the account, while leaving --ar-account out does not touch it.
  CompanySettingsChange c;
  c.invoiceFormat = option(a, "--invoice-format");
  c.orderFormat = option(a, "--order-format");
  c.orderForm = option(a, "--order-form");
  c.quoteFormat = option(a, "--quote-format");
  c.quoteForm = option(a, "--quote-form");
  c.pickFormat = option(a, "--pick-format");
  c.pickForm = option(a, "--pick-form");
  c.packFormat = option(a, "--pack-format");
  c.packForm = option(a, "--pack-form");
  c.statementFormat = option(a, "--statement-format");
  c.statementForm = option(a, "--statement-form");
  // The map is keyed by the option's full name, dashes included, and holds just the forms that
  // were given; accounts and details below are collected in the same way.
  for (const ReportForm& form : reportForms())
    if (auto v = option(a, std::string(form.option))) c.reportForms[std::string(form.option)] = *v;
  if (auto v = option(a, "--card-processor")) {
    // Compared as text first, so std::stoi below can only meet one of three digits and cannot
    // throw; "01" and "+1" are refused.
    if (*v != "0" && *v != "1" && *v != "2") throw UsageError("--card-processor takes 0, 1 or 2");
    c.cardProcessor = std::stoi(*v);
  }
  for (const CompanyAccount& account : companyAccounts())
    if (auto v = option(a, std::string(account.option))) c.accounts[std::string(account.option)] = *v;
  for (const CompanyDetail& detail : companyDetails())
    if (auto v = option(a, std::string(detail.option))) c.details[std::string(detail.option)] = *v;
  // Pairs each option with the address of the field it sets, so one loop body serves both. A field
  // whose option is missing is not written to.
  for (const auto& [name, printed] : {std::pair{"--print-phone", &c.printPhone}, std::pair{"--print-fax", &c.printFax}})
    if (auto v = option(a, name)) {
      if (*v != "yes" && *v != "no") throw UsageError(std::string(name) + " takes yes or no");
      *printed = *v == "yes";
    }
  // With --db given exactly one option may be present, without it none. Counting the entries also
  // catches a --db given twice.
  if (what == "show" && (a.options.size() != (option(a, "--db") ? 1u : 0u) || !a.flags.empty()))
    throw UsageError("company show takes only a folder and --db");
  const PasswordSource systemPassword{option(a, "--password-file"), flag(a, "--password-stdin")};
  // These two options only say where a password comes from, so without --system-password they
  // would have nothing to act on. Refusing them keeps a user from believing that the password was
  // changed.
  if ((systemPassword.file || systemPassword.fromStdin) && !flag(a, "--system-password"))
    throw UsageError("--password-file and --password-stdin give the system password: add --system-password");
  if (systemPassword.file && systemPassword.fromStdin)
    throw UsageError("give the password one way: --password-file or --password-stdin");
  // Runs before the company is opened and before the system password is asked for, so a bad value
  // ends the command early.
  checkCompanySettings(c);
  Company company = loadCompany(folder, option(a, "--db"));
  connectCompany(company);
  // Read only once the company is connected, so a wrong folder or database fails before the
  // prompt. show cannot get here with the flag, as it was refused above.
  if (flag(a, "--system-password"))
    c.systemPasswordHash = systemPasswordHash(readPassword(systemPassword, "System password: ").view());
  if (what == "set") changeCompanySettings(c);
  // Read back after the change, so set shows the settings as they now stand.
  for (const std::string& line : companySettingsLines()) std::cout << line << "\n";
  std::cout.flush();
  crv::db::closeConnection();
  return 0;
}

// The folder and the one key (an account number, a code) of an add or set: `[DIR] KEY`.
std::pair<fs::path, std::string> folderAndKey(const Args& a, const std::string& what, const std::string& key) {
  // One argument is the key alone, two are the folder and the key: "account add 1200" works in the
  // current folder, "account add books 1200" in books. `what` and `key` serve only to word the
  // refusal.
  if (a.positional.size() != 1 && a.positional.size() != 2) throw UsageError(what + " takes a folder and " + key);
  return {a.positional.size() == 2 ? fs::path(a.positional[0]) : fs::path("."), a.positional.back()};
}

// The folder for a list, which takes no key: a single argument is therefore the folder here, where
// folderAndKey would read it as the key.
fs::path listFolder(const Args& a, const std::string& what) {
  if (a.positional.size() > 1) throw UsageError(what + " takes at most one folder");
  return a.positional.empty() ? fs::path(".") : fs::path(a.positional[0]);
}

// Flushes once at the end rather than after each line, which matters for a long list.
void printLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::cout << line << "\n";
  std::cout.flush();
}

// Connects to the company in `folder` for one command, and lets it go again.
struct Connected {
  // Loaded in the constructor's initialiser list, before connectCompany is called on it. Commands
  // read the company's name from here for their messages.
  Company company;
  Connected(const fs::path& folder, const Args& a) : company(loadCompany(folder, option(a, "--db"))) {
    connectCompany(company);
  }
  // Closes the connection on each way out of a command, an exception from the ledger or job
  // functions included, because main catches those and the stack unwinds first. Declare the object
  // before the first call that reads or writes tables and keep it to the end of the work.
  ~Connected() { crv::db::closeConnection(); }
  // Not copyable, since the destructor of a copy would close the connection while the first object
  // was still in use.
  Connected(const Connected&) = delete;
  Connected& operator=(const Connected&) = delete;
};

// Lists, adds or changes ledger accounts. The checks on the account itself are left to addAccount
// and setAccount, which take the values as typed; this function checks only the form of the
// command.
int runAccount(int argc, char** argv) {
  const std::string what = argc >= 3 ? argv[2] : "";
  if (what != "list" && what != "add" && what != "set" && what != "types")
    throw UsageError("account takes list, add, set or types");
  // Prints a fixed table, so it is answered before any company is looked for.
  if (what == "types") {
    for (const AccountType& t : accountTypes()) std::cout << t.letter << "  " << t.meaning << "\n";
    return 0;
  }
  if (what == "list") {
    const Args a = parse(argc, argv, 3, {"--db"}, {});
    Connected c(listFolder(a, "account list"), a);
    printLines(listAccounts());
    return 0;
  }
  const Args a = parse(argc, argv, 3, {"--db", "--description", "--type"}, {});
  const auto [folder, number] = folderAndKey(a, "account " + what, "an account number");
  // Filled by position, so the order must stay that of AccountChange's fields: number,
  // description, type. An option left out arrives as nullopt, which tells setAccount to leave that
  // field alone.
  AccountChange change{number, option(a, "--description"), option(a, "--type")};
  Connected c(folder, a);
  if (what == "add") addAccount(change);
  else setAccount(change);
  std::cout << (what == "add" ? "Added" : "Changed") << " the account " << number << " of \"" << c.company.companyName
            << "\"." << std::endl;
  return 0;
}

// Keeps the sales tax codes and the local items they add up. Each change prints the whole list
// afterwards, because a new item rate or state rate can alter codes other than the one named.
int runTaxCode(int argc, char** argv) {
  const std::string what = argc >= 3 ? argv[2] : "";
  if (what != "list" && what != "add" && what != "set" && what != "item")
    throw UsageError("taxcode takes list, add, set or item");
  if (what == "list") {
    const Args a = parse(argc, argv, 3, {"--db"}, {});
    Connected c(listFolder(a, "taxcode list"), a);
    printLines(listTaxCodes());
    return 0;
  }
  if (what == "item") {
    const Args a = parse(argc, argv, 3, {"--db", "--description", "--rate"}, {});
    const auto [folder, id] = folderAndKey(a, "taxcode item", "a tax item");
    Connected c(folder, a);
    // One call both adds and changes an item, so there is no separate add and set for items as
    // there is for codes.
    keepTaxItem({id, option(a, "--description"), option(a, "--rate")});
    printLines(listTaxCodes());
    return 0;
  }
  const Args a =
      parse(argc, argv, 3, {"--db", "--description", "--state", "--state-rate", "--state-name", "--items"}, {});
  const auto [folder, code] = folderAndKey(a, "taxcode " + what, "a tax code");
  TaxCodeChange change;
  change.code = code;
  change.description = option(a, "--description");
  change.state = option(a, "--state");
  change.stateRate = option(a, "--state-rate");
  change.stateName = option(a, "--state-name");
  // An --items with an empty value gives a list that is present but empty, which differs from no
  // --items at all. The ids are passed on as typed, with only the blanks around them removed.
  if (auto v = option(a, "--items")) change.items = rightList(*v);
  Connected c(folder, a);
  if (what == "add") addTaxCode(change);
  else setTaxCode(change);
  printLines(listTaxCodes());
  return 0;
}

// Lists the fiscal periods or adds a year of them. Both subcommands take just --db, so the
// arguments are parsed once before they part.
int runPeriod(int argc, char** argv) {
  const std::string what = argc >= 3 ? argv[2] : "";
  if (what != "list" && what != "add") throw UsageError("period takes list or add");
  const Args a = parse(argc, argv, 3, {"--db"}, {});
  if (what == "list") {
    Connected c(listFolder(a, "period list"), a);
    printLines(listPeriods());
    return 0;
  }
  const auto [folder, yearText] = folderAndKey(a, "period add", "a year");
  char* end = nullptr;
  const long year = std::strtol(yearText.c_str(), &end, 10);
  // The year must be the whole argument: "2027" leaves `end` at the terminator, while "2027a"
  // stops at the "a" and is refused. This comes before the company is opened; whether the year
  // follows the last one held is for addFiscalYear to judge.
  if (yearText.empty() || *end) throw UsageError("period add takes a year (2027)");
  Connected c(folder, a);
  addFiscalYear(static_cast<int>(year));
  printLines(listPeriods());
  return 0;
}

// Lists or adds the ledger batches. The number goes on to addLedgerBatch as typed, so its range
// and whether it is already on file are judged there and not here.
int runLedgerBatch(int argc, char** argv) {
  const std::string what = argc >= 3 ? argv[2] : "";
  if (what != "list" && what != "add") throw UsageError("glbatch takes list or add");
  if (what == "list") {
    const Args a = parse(argc, argv, 3, {"--db"}, {});
    Connected c(listFolder(a, "glbatch list"), a);
    printLines(listLedgerBatches());
    return 0;
  }
  const Args a = parse(argc, argv, 3, {"--db", "--description"}, {});
  const auto [folder, number] = folderAndKey(a, "glbatch add", "a batch number");
  const auto description = option(a, "--description");
  // Tested here because addLedgerBatch takes a plain string, which could not tell a missing
  // description from an empty one.
  if (!description) throw UsageError("glbatch add takes the batch's --description");
  Connected c(folder, a);
  addLedgerBatch(number, *description);
  printLines(listLedgerBatches());
  return 0;
}

// Prints for `job options` what each option takes and what reads it, from the same tables that
// optionNames turns into the accepted options, so the two agree.
void printOptions(const std::vector<JobOption>& options) {
  for (const JobOption& o : options)
    std::cout << "  " << o.option << " " << o.value << "\n      read by " << o.readBy << "\n";
  std::cout.flush();
}

std::vector<std::string> optionNames(const std::vector<JobOption>& options) {
  // "--db" is put in by hand because it says which database to use and is not one of the job's own
  // options; givenValues takes it out again.
  std::vector<std::string> names{"--db"};
  for (const JobOption& o : options) names.emplace_back(o.option);
  return names;
}

// The options given, by name with their dashes, for the job functions to interpret. One given
// twice keeps its last value, the same rule as option follows.
std::map<std::string, std::string> givenValues(const Args& a) {
  std::map<std::string, std::string> values;
  for (const auto& [name, value] : a.options)
    if (name != "--db") values[name] = value;
  return values;
}

// `job phase` and `job changeorder`: list, add or set one row of a job, named by `key`.
template <class Change>
int runJobPart(int argc, char** argv, const std::string& part, const std::string& key,
               const std::vector<JobOption>& options, std::vector<std::string> (*list)(const std::string&),
               void (*add)(const Change&), void (*set)(const Change&)) {
  // One word further on than in the other commands: in "corvane job phase add", argv[2] is the
  // part and argv[3] the action, so the options start at index 4.
  const std::string what = argc >= 4 ? argv[3] : "";
  if (what != "list" && what != "add" && what != "set") throw UsageError("job " + part + " takes list, add or set");
  const Args a = parse(argc, argv, 4, optionNames(options), {});
  if (what == "list") {
    const auto [folder, job] = folderAndKey(a, "job " + part + " list", "a job");
    // The line was parsed with the options of add and set as well, so list has to refuse them
    // itself; the count allows a single --db and nothing more.
    if (a.options.size() != (option(a, "--db") ? 1u : 0u))
      throw UsageError("job " + part + " list takes only a folder, a job and --db");
    Connected c(folder, a);
    printLines(list(job));
    return 0;
  }
  if (a.positional.size() != 2 && a.positional.size() != 3)
    throw UsageError("job " + part + " " + what + " takes a folder, a job and " + key);
  // Three arguments are folder, job and key; two are job and key in the current folder. The
  // indexes below shift by one to match: "phase add J1 2" reads places 0 and 1, "phase add books
  // J1 2" places 1 and 2.
  const bool withFolder = a.positional.size() == 3;
  const fs::path folder = withFolder ? fs::path(a.positional[0]) : fs::path(".");
  // Filled by position, so a type used for `Change` must begin with the job, then the key, then
  // the map of values, and must name its first field `job`, as the list below reads it.
  const Change change{a.positional[withFolder ? 1 : 0], a.positional[withFolder ? 2 : 1], givenValues(a)};
  Connected c(folder, a);
  (what == "add" ? add : set)(change);
  printLines(list(change.job));
  return 0;
}

// Handles the jobs themselves and hands phases and change orders to runJobPart, which differs
// between the two only in the type, the option table and the three functions it is given.
int runJob(int argc, char** argv) {
  const std::string what = argc >= 3 ? argv[2] : "";
  // These two come before the check of the subcommand below because they parse their own
  // arguments, one word later in the line.
  if (what == "phase")
    return runJobPart<PhaseChange>(argc, argv, "phase", "a phase number", phaseOptions(), listPhases, addPhase, setPhase);
  if (what == "changeorder")
    return runJobPart<ChangeOrderChange>(argc, argv, "changeorder", "a change order id", changeOrderOptions(),
                                         listChangeOrders, addChangeOrder, setChangeOrder);
  if (what == "options") {
    printOptions(jobOptions());
    std::cout << "job phase:\n";
    printOptions(phaseOptions());
    std::cout << "job changeorder:\n";
    printOptions(changeOrderOptions());
    return 0;
  }
  if (what != "list" && what != "show" && what != "add" && what != "set")
    throw UsageError("job takes list, show, add, set, options, phase or changeorder");
  if (what == "list") {
    const Args a = parse(argc, argv, 3, {"--db"}, {});
    Connected c(listFolder(a, "job list"), a);
    printLines(listJobs());
    return 0;
  }
  // show is parsed with --db alone, so a job option given to it is refused as unknown instead of
  // being silently dropped.
  const Args a = parse(argc, argv, 3, what == "show" ? std::vector<std::string>{"--db"} : optionNames(jobOptions()), {});
  const auto [folder, id] = folderAndKey(a, "job " + what, "a job");
  Connected c(folder, a);
  if (what == "add") addJob({id, givenValues(a)});
  if (what == "set") setJob({id, givenValues(a)});
  // Reached by show, add and set alike; for show neither line above applies, and after a change
  // the job is read back as it now stands.
  printLines(showJob(id));
  return 0;
}

// Turns the command line into ServeOptions and hands over to serveCompany, whose result becomes
// the exit status. Options left out keep the defaults that ServeOptions has.
int runServe(int argc, char** argv) {
  const Args a =
      parse(argc, argv, 2, {"--port", "--listen", "--db", "--static", "--host", "--idle-minutes"}, {"--key-in-folder"});
  if (a.positional.size() > 1) throw UsageError("serve takes at most one folder");
  ServeOptions o;
  o.folder = a.positional.empty() ? std::string(".") : a.positional[0];
  o.database = option(a, "--db");
  o.keyInFolder = flag(a, "--key-in-folder");
  if (auto v = option(a, "--listen")) o.address = *v;
  if (auto v = option(a, "--static")) o.staticFolder = *v;
  if (auto v = option(a, "--port")) {
    char* end = nullptr;
    const long p = std::strtol(v->c_str(), &end, 10);
    // The same whole-text test as for --employee: an empty text, a trailing letter and a number
    // outside the range are all refused before the cast to int, which therefore loses nothing.
    if (v->empty() || *end || p < 0 || p > 65535) throw UsageError("--port takes a number from 0 to 65535");
    o.port = static_cast<int>(p);
  }
  // Walks the options directly because --host may be repeated and option would return only the
  // last of them.
  for (const auto& [name, value] : a.options)
    if (name == "--host") {
      if (value.empty() || value.find_first_of(" /:@[]") != std::string::npos)
        throw UsageError("--host takes a host name, as browsers will write it");
      o.hostNames.push_back(value);
    }
  if (auto v = option(a, "--idle-minutes")) {
    char* end = nullptr;
    const long m = std::strtol(v->c_str(), &end, 10);
    // The upper limit is seven days in minutes, 7 * 24 * 60 = 10080, the number the message gives.
    if (v->empty() || *end || m < 1 || m > 7 * 24 * 60)
      throw UsageError("--idle-minutes takes a number of minutes from 1 to 10080");
    o.idleTimeout = std::chrono::minutes(m);
  }
  // The whole line as typed, program name included, so the mail log switches that parse set aside
  // are still in it.
  o.commandLine.assign(argv, argv + argc);
  return serveCompany(o, std::cout);
}

}  // namespace

// Picks the command and turns what it throws into an exit status: 0 or the command's own result, 1
// for a failure, 2 for a wrongly typed command line.
int main(int argc, char** argv) {
  // The count is tested first because argv[1] may not be read when no command was given. A bare
  // "corvane" prints the same text as help but exits with 2, so a script that lost its arguments
  // does not look successful.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    std::cout << kUsage;
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  // Everything the program makes (the database, settings files, exports, session files)
  // holds the company's private data: it is the owner's alone, like the company's folder.
  ::umask(077);
  // Each command runs inside this block so that its exceptions reach the handlers below; that also
  // makes sure the stack unwinds and a Connected object closes its connection.
  try {
    if (command == "init") return runInit(argc, argv);
    if (command == "serve") return runServe(argc, argv);
    if (command == "user") return runUser(argc, argv);
    if (command == "company") return runCompanySettings(argc, argv);
    if (command == "account") return runAccount(argc, argv);
    if (command == "taxcode") return runTaxCode(argc, argv);
    if (command == "period") return runPeriod(argc, argv);
    if (command == "glbatch") return runLedgerBatch(argc, argv);
    if (command == "job") return runJob(argc, argv);
    throw UsageError("unknown command " + command);
  } catch (const UsageError& e) {
    // The reason comes first and the long usage text after it, on standard error, so output piped
    // from a command stays free of both.
    std::cerr << "corvane: " << e.what() << "\n\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    // Failures that retyping the command would not explain, such as a refused value or a database
    // error: the message stands alone, without the usage text to bury it.
    std::cerr << "corvane: " << e.what() << std::endl;
    return 1;
  }
}
