/*
 * Checks which paths OpenWithAssociatedProgram hands to the opener set with SetDocumentOpener, and
 * which message the user gets when it hands nothing over or the opener reports a failure. Each
 * test builds real files in a temporary Folder, because the outcome depends on a file's name,
 * first bytes, permissions and link target. openWith() sets an opener that records what reaches
 * it, runs the call under a script of expected messages, then removes the opener again. The opener
 * is shared by the whole process, so it must not stay set between calls.
 */
#include "platform/abc/opendocument.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace crv::abc {
namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "crv-open-XXXXXX").string();
    // mkdtemp writes the final name over the six X's, so it needs the string's own writable
    // buffer.
    path_ = ::mkdtemp(pattern.data());
    // The temporary directory may itself be reached through a link; resolving it here lets the
    // tests compare paths as plain strings.
    path_ = fs::canonical(path_);
  }
  ~Folder() {
    // With an error_code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name, const std::string& bytes = "%PDF-1.4\n", bool executable = false) const {
    const fs::path p = path_ / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the permissions change.
    std::ofstream(p, std::ios::binary) << bytes;
    if (executable) fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
    return p.string();
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Opens `path` with the opener answering `answer`; answers what reached the opener.
std::vector<std::string> openWith(ui::Script& s, const std::string& path, int answer) {
  std::vector<std::string> handed;
  SetDocumentOpener([&](const std::string& doc) {
    handed.push_back(doc);
    return answer;
  });
  ui::runWithScript(s, [&] { OpenWithAssociatedProgram(nullptr, path); });
  // The opener refers to the local `handed`, so it has to go before this function returns.
  SetDocumentOpener(nullptr);
  return handed;
}

TEST(OpenWithAssociatedProgram, HandsDocumentsAndWebAddressesToTheFrontEnd) {
  Folder dir;
  const std::string pdf = dir.file("Invoice 1001.pdf");
  ui::Script quiet;
  // Three blanks follow the path here, and the opener must get it without them.
  EXPECT_EQ(openWith(quiet, pdf + "   ", 42), std::vector<std::string>{pdf});
  ui::Script web;
  EXPECT_EQ(openWith(web, "https://www.corvane.com/help?topic=ar", 42), std::vector<std::string>{"https://www.corvane.com/help?topic=ar"});

  // Without a front end the document is kept for whoever asks and nothing is shown.
  ClearOfferedDocuments();
  ui::Script none;
  ui::runWithScript(none, [&] { OpenWithAssociatedProgram(nullptr, pdf); });
  EXPECT_EQ(OfferedDocuments(), std::vector<std::string>{pdf});
  ClearOfferedDocuments();
}

TEST(OpenWithAssociatedProgram, ExplainsAFailureWithItsTextAndThePath) {
  Folder dir;
  const std::string pdf = dir.file("report.pdf");
  struct Case {
    int answer;
    std::string text;  // empty: nothing is shown
  };
  // The answer is a code: 26 and 32 show nothing, the others listed show their text, a bar and the
  // path.
  const std::vector<Case> cases = {
      {0, "Out of memory or file is corrupt when running program"},
      {2, "File not found"},
      {3, "Path not found"},
      {5, "Sharing violation"},
      {11, "Invalid program file.  Non Windows or corrupt .exe file"},
      {16, "This program is already running and can only have one instance running"},
      {21, "This program requires 32bit extension for Windows"},
      {31, "No program associated with this file"},
      {26, ""},
      {32, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ui::Script s;
    if (!c.text.empty()) s.expectMessage(c.text + "|" + pdf, "", ui::ICON::None).withButtons(ui::BUTTON::OK);
    EXPECT_EQ(openWith(s, pdf, c.answer).size(), 1u);
  }
}

// Only a local file that is no program, or a web address, is ever handed over.
TEST(OpenWithAssociatedProgram, RefusesProgramsOtherAddressesAndWhatIsNotThere) {
  Folder dir;
  const std::string noProgram = "No program associated with this file|";
  fs::create_symlink("/bin/sh", dir.path("shell.pdf"));
  fs::create_directory(dir.path("Attachments"));
  struct Case {
    std::string what;
    std::string path;
    std::string message;
  };
  // The files are made while this table is built. The ELF bytes are two literals because E is a
  // hex digit and would otherwise be read as part of \x7f.
  const std::vector<Case> cases = {
      {"a Windows program", dir.file("setup.exe", "MZ\x90"), noProgram},
      {"a script by its name", dir.file("statement.cmd", "@echo off"), noProgram},
      {"a file anyone may run", dir.file("aging.pdf", "%PDF", true), noProgram},
      {"a program under a document's name", dir.file("invoice.pdf", "\x7f" "ELF\x02"), noProgram},
      {"a script under a document's name", dir.file("notes.txt", "#!/bin/sh\nrm -rf ~\n"), noProgram},
      {"a link to a program", dir.path("shell.pdf"), noProgram},
      {"a folder", dir.path("Attachments"), noProgram},
      {"another kind of address", "javascript:alert(1)", noProgram},
      {"a file address", "file:///etc/passwd", noProgram},
      {"a mail address", "mailto:billing@acme.com", noProgram},
      {"a network share", "\\\\server\\share\\x.pdf", noProgram},
      {"a web address with a blank", "https://example.com/a b", noProgram},
      {"a missing file", dir.path("missing.pdf"), "File not found|"},
      {"a missing folder", dir.path("gone/missing.pdf"), "Path not found|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::Script s;
    s.expectMessage(c.message + c.path);
    // 42 would count as success, so an empty list shows that the path was refused before the
    // opener was asked.
    EXPECT_TRUE(openWith(s, c.path, 42).empty());
  }
}

}  // namespace
}  // namespace crv::abc
