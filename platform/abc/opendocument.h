#pragma once
// Opening a document for the user (a PDF, a spreadsheet, an attachment, a web page) and
// explaining a failure in plain words.
//
// The user works in a browser, so "opening" means handing the document to the front end,
// which offers it for download or shows it in a new tab; the web layer installs that as the
// document opener. Only two kinds of target are ever handed over: an existing local file
// that is not a program or script, and an http or https address. Nothing is started on
// the server, and no text reaches a shell.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/str.h"

namespace crv::ui {
class Window;
}

namespace crv::abc {

// The path text callers fill before they call OpenWithAssociatedProgram.
inline Str<255> AssociatedDocumentPath;

// Hands a document to the user: a local file by its absolute path, or a web address.
// Answers like the desktop's open action: above 32 when it was handed over, else a failure
// code (2 file not found, 3 path not found, 31 no program for it, ...).
using DocumentOpener = std::function<int(const std::string& document)>;
// Process-wide; empty restores the default, which opens nothing, keeps the document in
// OfferedDocuments() and answers success (a run without a front end).
void SetDocumentOpener(DocumentOpener opener);
std::vector<std::string> OfferedDocuments();
void ClearOfferedDocuments();

// The failure codes this module produces itself.
inline constexpr int OpenFileNotFound = 2;
inline constexpr int OpenPathNotFound = 3;
inline constexpr int OpenNoAssociation = 31;

// The text of a failure code of the open action; empty for a code without a text.
std::string AssociatedProgramFailureText(int code);

// What opening `path` would hand over: the canonical local file or the web address with
// `failure` 0, or the failure code when it may not or cannot be opened: a missing file (2),
// a missing folder (3), a folder, a program or script, any other kind of address (31).
struct DocumentTarget {
  std::string document;
  int failure = 0;
};
DocumentTarget ResolveDocument(std::string_view path);

// Opens the document (trailing blanks removed, at most 255 characters) for the user on
// behalf of `window` (may be null). A failure whose code has a text shows a message box
// (no caption, no icon, OK) with that text, a line break and the path.
void OpenWithAssociatedProgram(const ui::Window* window, std::string_view path);

}  // namespace crv::abc
