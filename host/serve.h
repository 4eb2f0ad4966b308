#pragma once
// `corvane serve`: the company's receivables in a web browser. The server signs users in
// against USERFILE; each signed-in user gets a worker process of their own that opens the
// company, starts the module and shows the receivables menu.
#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/company.h"
#include "platform/web/worker.h"

namespace crv::abc {
class ErrorClass;
class INIClass;
}  // namespace crv::abc

namespace crv::host {

struct ServeOptions {
  fs::path folder;
  std::optional<std::string> database;  // --db: replaces the company's own setting
  std::string address = "127.0.0.1";
  int port = 8460;                      // 0: any free port
  fs::path staticFolder;                // empty: found beside the program or in the source tree
  std::vector<std::string> hostNames;   // --host: names browsers may use besides the address
  std::chrono::minutes idleTimeout{8 * 60};  // --idle-minutes: a session unused this long ends
  std::vector<std::string> commandLine; // handed to the module library (its mail-log switches)
  bool keyInFolder = false;             // --key-in-folder: a card-data key inside the folder is accepted
};

// Serves until SIGINT or SIGTERM. Call from the main thread while the process has no other
// thread. Prints where to open the program on `out` ("Open http://127.0.0.1:8460/ ...").
// Throws HostError when the company cannot be served, or when its card-data key lies inside
// the folder it serves (unless keyInFolder).
int serveCompany(const ServeOptions& options, std::ostream& out);

// The front end's folder: `given` when set, else the installed copy beside the program
// (<prefix>/share/corvane/static for <prefix>/bin/corvane), else the source tree's.
fs::path findStaticFolder(const fs::path& given);

// Checks a sign-in against USERFILE on the calling thread (the company database must be
// set): the user id as USERFILE keeps it (case does not matter) and the password against the
// stored hash. A hash made with weaker settings than today's is renewed on success.
std::optional<web::UserInfo> authenticateUser(const std::string& user, const std::string& password);

// What a session's worker runs: the company opened for the user, the module started, the
// menu shown until the user closes it or signs out, the module ended.
int runCompanySession(web::SessionChannel& channel, const web::UserInfo& user, const Company& company,
                      const std::vector<std::string>& commandLine);
// The same in two steps: what no user decides (the company's globals and numbers, the
// card-data key, the module loaded), done while the password is checked, and the session
// to run once the user is known. Reads only; nothing of the returned session has run yet.
// `ahead`: the worker was started before its user is known, so it also makes its connection
// ready for the session's first customer search meanwhile (platform/db/searchwarm.h), on a
// thread of its own that the session waits for before it starts.
web::SessionRunner prepareCompanySession(const Company& company, const std::vector<std::string>& commandLine,
                                         bool ahead = false);

// Sets the process's company globals (DATAPATH, INIPATH, CONTROLPATH, COMPANYID,
// COMPANYNAME, GNAME, ...) and points the table layer at the company.
void setCompanyGlobals(const Company& company);
// The company's globals, then the user's (USERID, the owner of scratch tables), and the
// numbers every procedure reads from the company (its name, the job and cost-code lengths,
// the current fiscal period).
void setSessionGlobals(const Company& company, const std::string& userId);

// What every session of the company would otherwise build for itself the same way, built
// once in the worker launcher before it forks any worker (see web::WarmUp): the company's
// globals, the spelling dictionary, the font configuration. Opens no connection, starts no
// thread and holds nothing of a user. Throws HostError naming what could not be built; what
// was built stays.
void warmSessions(const Company& company);

// Starts the module for a session as the suite's host does: CRVAR:INIT with the session's
// error and INI objects, then the suite's remembered-entries setting applied with
// ToggleEasyAutoEntryAR (its store in the company's data folder). The setting is off: the
// browser's entry fields offer no remembered entries, so keeping what users type would only
// store it.
void startSessionModule(abc::ErrorClass* errors, abc::INIClass* ini);

// Puts the signed-in user's USERFILE row in this thread's buffer (forms read rights there);
// false when it cannot be read, and the buffer is then cleared (no rights).
bool loadUserRecord();

// The signed-in user's report output: the module's report run, and the PDF e-mailer with the
// company's mail settings ("QYSetup.ini") and the user as sender.
void startReportOutput(const Company& company);

}  // namespace crv::host
