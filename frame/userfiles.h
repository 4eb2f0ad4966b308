#pragma once
// The user's files. The program is served to a browser, so a file reaches the server only
// through the browser's upload (a "Select … File" dialog) and leaves it only as a download
// (or a document shown in a new tab). A file name the user types names a file in the user's
// own folder of the company, <data folder>/<user>: never a full path, never "..", never a
// link that leads out of the folder, never a folder, device or pipe. Every read is bounded
// before its first byte.
//
//   const UserFile f = userFile(FileName.clip());            // what the user typed
//   if (!f) { refuseFileName(f); SELECT("?FileName"); return; }
//   if (!writeUserFile(f, text, why)) …                     // written whole, or not at all
//   handToBrowser(f.path);                                    // downloaded (a PDF: shown)
//
//   std::string bytes, why;                                   // reading a name or an upload
//   if (!readBounded(f.path, kLimit, bytes, why)) …
//
//   if (auto name = uploadToUserFolder("Select An Import File", filter, kLimit)) …  // the upload, kept by name
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/files.h"

namespace crv::ar {

// The user's own folder of the company (owner only), made when missing; empty when it cannot
// be made or is not a plain folder.
std::string userFolder();

// Where one user's prints and messages leave their files: <user folder>/<session>/<name>, the
// name made safe as a file name. <session> is a folder of this session's own ("out-…", made
// afresh by each sign-in, owner only), so two clerks -- or one clerk in two sessions --
// printing or e-mailing the same document at once never write over, or send, each other's
// file, while the file keeps the document's own name for the download and the attachment.
// A name's stem never ends in dots or blanks there, so a document named after "Harbor Ridge,
// Inc." is "… Inc.pdf", not "… Inc..pdf".
//
// What is kept: a document printed again in the same session replaces the earlier one (only
// the newest of a name is kept); an e-mailed document goes once its message is sent
// (sentOutputDone); the session's folder goes when the session ends, and a folder left by a
// session that did not end (killed) is removed, by the next session of the user, once it has
// not been written to for a day. Nothing of it ever lands in the company's data folder.
//
// The contract with the readers: the run that writes a document hands its path on (a report
// run leaves it in PDFFILENAME, the e-mail run attaches it itself), and whoever opens,
// downloads, attaches or tests the document takes that path; nobody builds the name again.
std::string userOutputFile(std::string_view name);
// The same file named from the data folder: "<user>/<session>/<name>" (the folders made).
std::string userOutputName(std::string_view name);
// An e-mail run's attachment, once CPCSPDFEmailer has answered: removed when the message was
// sent or failed, kept when the draft was handed to a composer (which attaches it later).
// Only a file of this session's output folder is ever removed.
void sentOutputDone(const std::string& path);
// The output folder of this user's session ("<user folder>/out-…"); made when missing.
std::string userOutputFolder();

// A name the user typed, taken as a file of their folder (the rule of nameFileIn).
using UserFile = NamedFile;
// Refused: an empty name, a full path (also "C:…", "\\server…", "~…"), a ".." part, a control
// character, a name that reaches out of the folder through a link, and a name that is there
// but is no plain file (a folder, a device, a pipe).
UserFile userFile(std::string_view typed);
// The refusal in a message box ("File Name Refused").
void refuseFileName(const UserFile& file);

// The whole plain file at `path` (a file of the user's folder or an upload) when it holds at
// most `limit` bytes. Its size is checked before a byte is read, and a file that grows past
// the limit meanwhile is refused too; a device or a pipe is never read. False with `why` in
// the user's words.
bool readBounded(const std::string& path, std::size_t limit, std::string& bytes, std::string& why);

// Writes the file the user named, replacing it whole at once; false with `why`.
bool writeUserFile(const UserFile& file, std::string_view bytes, std::string& why);

// The "Select … File" dialog: the file the user uploads (at most `limit` bytes) is copied
// into the user's folder under its own name, made safe. Answers that name; nullopt when the
// user cancelled, or, after a message, when the file could not be taken.
std::optional<std::string> uploadToUserFolder(std::string_view title, std::string_view filter, std::size_t limit);

// A save dialog for a file of the user's folder: the name the user gives (only the name, never
// where the dialog was) replaces `name`. False when cancelled.
bool chooseSaveName(std::string_view title, std::string& name, std::string_view filter);

// Hands a file to the browser, which downloads it (a PDF or a picture it shows in a new tab).
// Nothing is started on the server. Without a browser (a test) the file is kept in
// abc::OfferedDocuments().
void handToBrowser(const std::string& path);

// Sizes in the words of a refusal ("512 MB").
std::string sizeText(std::size_t bytes);

}  // namespace crv::ar
