/*
 * Checks how a path is cut into drive, folder, name and extension, with a flag word recording the
 * parts found, and how the parts join back together. A table drives the splitting cases, each on a
 * new object. The other tests change single parts of an object already filled, and give it a path
 * that it refuses as a whole.
 */
#include "frame/pdf/filename.h"

#include <gtest/gtest.h>

namespace crv::ar {
namespace {

// flags holds the expected answer of SetPath, a sum of 16 for a drive, 8 for a folder, 4 for a
// name, 2 for an extension and 1 for a wildcard. C:report.pdf has no folder, so it gives 16 + 4 +
// 2 = 22.
struct SplitCase {
  const char* path;
  bool asDirectory;
  UShort flags;
  const char *drive, *directory, *name, *ext;
};

class FileNameSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FileNameSplit, SplitsIntoPartsAndJoinsBack) {
  const SplitCase& c = GetParam();
  FileNameClass f;
  EXPECT_EQ(f.SetPath(c.path, c.asDirectory), c.flags);
  EXPECT_EQ(f.FLAGS, c.flags);
  EXPECT_EQ(f.GetDrive(), c.drive);
  EXPECT_EQ(f.GetDirectory(), c.directory);
  EXPECT_EQ(f.GetName(), c.name);
  EXPECT_EQ(f.GetExtension(), c.ext);
  // The result is compared with the joined parts and not with the input, because outer blanks are
  // dropped and a folder may gain its closing separator: /tmp/crv-1 comes back as /tmp/crv-1/.
  EXPECT_EQ(f.GetPath(), std::string(c.drive) + c.directory + c.name + c.ext);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FileNameSplit,
    ::testing::Values(
        SplitCase{"report", false, 4, "", "", "report", ""},
        SplitCase{"C:report.pdf", false, 16 | 4 | 2, "C:", "", "report", ".pdf"},
        SplitCase{"C:\\Data", false, 16 | 8 | 4, "C:", "\\", "Data", ""},
        SplitCase{"C:\\Data", true, 16 | 8, "C:", "\\Data\\", "", ""},
        SplitCase{"  C:\\Data\\Aging.pdf   ", false, 16 | 8 | 4 | 2, "C:", "\\Data\\", "Aging", ".pdf"},
        // A data folder of this machine with the Windows-style tail the procedures add.
        SplitCase{"/srv/acme\\Invoice.pdf", false, 8 | 4 | 2, "", "/srv/acme\\", "Invoice", ".pdf"},
        SplitCase{"/tmp/crv-1", true, 8, "", "/tmp/crv-1/", "", ""},
        SplitCase{"archive.tar.gz", false, 4 | 2, "", "", "archive.tar", ".gz"},
        SplitCase{"*.pdf", false, 1 | 4 | 2, "", "", "*", ".pdf"},
        SplitCase{"..\\Reports\\..", false, 8, "", "..\\Reports\\..\\", "", ""},
        SplitCase{"   ", false, 0, "", "", "", ""}));

TEST(FileNameParts, RefusedPartsChangeNothingAndAcceptedOnesFollowTheirBit) {
  FileNameClass f;
  f.SetPath("C:\\Data\\Aging.pdf");
  const UShort before = f.FLAGS;

  EXPECT_EQ(f.SetDirectory("Data\\"), -1);  // begins with a letter
  EXPECT_EQ(f.SetDirectory("\\Data"), -1);  // no closing separator
  EXPECT_EQ(f.SetExtension("pdf"), -1);
  EXPECT_EQ(f.SetDrive("1:"), 255);
  EXPECT_EQ(f.FLAGS, before);
  EXPECT_EQ(f.GetPath(), "C:\\Data\\Aging.pdf");

  EXPECT_EQ(f.SetDirectory(".\\Out\\"), 0);
  EXPECT_EQ(f.SetExtension(".txt"), 0);
  EXPECT_EQ(f.SetDrive("d:"), 0);
  EXPECT_EQ(f.GetPath(), "d:.\\Out\\Aging.txt");
  EXPECT_EQ(f.FLAGS, before);

  // Emptying a part clears its bit, so of 16 + 8 + 4 + 2 only the folder's 8 is left.
  EXPECT_EQ(f.SetDrive(""), 0);
  EXPECT_EQ(f.SetExtension(""), 0);
  f.SetName("");
  EXPECT_FALSE(f.HasDrive());
  EXPECT_FALSE(f.HasExtension());
  EXPECT_EQ(f.FLAGS, FileNameClass::HasDir);
  EXPECT_EQ(f.GetPath(), ".\\Out\\");

  f.Clear();
  EXPECT_EQ(f.FLAGS, 0);
  EXPECT_EQ(f.GetPath(), "");
}

TEST(FileNameParts, APathTooLongForItsFieldsIsNotCutInTheMiddle) {
  FileNameClass f;
  const std::string longFolder = "/" + std::string(258, 'd') + "/";
  // The folder alone is 1 + 258 + 1 = 260 characters. A shortened folder would name another place,
  // so nothing of the path is kept.
  EXPECT_EQ(f.SetPath(longFolder + "x.pdf"), 0);
  EXPECT_EQ(f.GetPath(), "");
}

}  // namespace
}  // namespace crv::ar
