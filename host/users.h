#pragma once
// `corvane user`: the company's users and their rights in USERFILE, kept from the command line
// as `init` makes the administrator. A password is only ever stored as a salted hash, and is
// read the way init reads it (terminal, file or standard input), never from the command line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::host {

struct CompanyFolder;

// One right a procedure reads from the user's row, by the name the command takes.
struct UserRight {
  std::string_view name;
  std::string_view meaning;
};
const std::vector<UserRight>& userRights();

// Every right switched on, as the administrator init makes has them.
void grantEveryRight(USERFILE_Rec& user);
// Exactly the rights named (userRights() names, "all" or "none"); throws HostError on an
// unknown name.
void giveRights(USERFILE_Rec& user, const std::vector<std::string>& names);
// The names of the rights the row holds, in userRights() order.
std::vector<std::string> rightsOf(const USERFILE_Rec& user);

// What `add` or `set` changes; an unset field stays as it is (a new user starts with none).
struct UserChange {
  std::string userId;
  std::optional<std::string> fullName;
  std::optional<std::string> email;
  std::optional<int> employeeId;
  std::optional<std::vector<std::string>> rights;  // replaces every right ("all", "none" or names)
  std::vector<std::string> grant, revoke;
  std::optional<std::string> passwordHash;
};

// Checks the right names of the change; throws HostError naming the unknown one.
void checkRightNames(const UserChange& change);

// On the company the table layer points at. Throw HostError; nothing is written on failure.
void addUser(const UserChange& change);
void setUser(const UserChange& change);
// One line per user: id, name, e-mail, the rights held.
std::vector<std::string> listUsers();

// The folder of the company a running server reads at each sign-in for the users whose
// sign-in wait the administrator clears (`corvane user unlock`): leaving a file there takes
// the right to write the company's folder, nothing the network gives.
std::filesystem::path signInUnlockFolder(const CompanyFolder& folder);
// Asks the company's server to clear the user's sign-in wait (the name's guesses and each
// address's for it) at its next sign-in, and gives a sign-in code that lets one new browser of
// the user in however many addresses guess at the name (the file carries only its hash); the
// user must exist in the company the table layer points at. Throws HostError.
struct SignInUnlock {
  std::string userId;  // as stored
  std::string code;    // for the user alone: shown once, kept nowhere in clear
};
SignInUnlock requestSignInUnlock(const CompanyFolder& folder, const std::string& userId);

}  // namespace crv::host
