#pragma once
// The runtime's error state: every table, queue, file and expression operation leaves
// its outcome here for ERRORCODE()/ERROR() to read, per thread.
#include <string>
#include <string_view>

namespace crv {

namespace Err {
inline constexpr int NoError = 0;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int AccessDenied = 5;
inline constexpr int EntryNotFound = 30;      // queue GET found nothing
inline constexpr int RecordNotAvailable = 33;  // NEXT/PREVIOUS ran off the end
inline constexpr int RecordNotFound = 35;      // GET by key or position found nothing
inline constexpr int FileNotOpen = 37;
inline constexpr int DuplicateKey = 40;
inline constexpr int RecordHeld = 43;
inline constexpr int InvalidRecord = 47;
inline constexpr int TransactionFailed = 48;
inline constexpr int FileAlreadyOpen = 52;
inline constexpr int LogoutActive = 56;
inline constexpr int NotSupported = 80;
inline constexpr int RecordChanged = 89;       // changed by another user since it was read
inline constexpr int DriverError = 90;
inline constexpr int BadExpression = 800;
inline constexpr int UnknownName = 801;
inline constexpr int BadFunctionCall = 802;
}  // namespace Err

int ERRORCODE();
std::string ERROR();
std::string ERRORFILE();
// The failing key's name after a duplicate-key error, empty otherwise.
std::string ERRORKEY();

// Sets the thread's error; an empty text takes the runtime's standard text for the code.
void setError(int code, std::string_view text = {}, std::string_view file = {}, std::string_view key = {});
void clearError();
// The runtime's standard text of an error code ("Record Not Found" for 35, ...).
std::string errorText(int code);

}  // namespace crv
