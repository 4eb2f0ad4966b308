/*
 * Drives the send-list dialog with scripted answers and checks what reaches each destination: a
 * text file, the clipboard, an e-mailed PDF or the print preview. The fixture fills a queue with
 * three awkward rows and shows it through a source and a list control. The dialog tests script the
 * expected windows and replies first, then open the dialog inside runWithScript.
 */
#include "platform/suite/crvdata/sendto.h"

#include <gtest/gtest.h>

#include "platform/abc/editpopup.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/runtime/files.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"

namespace {

using namespace crv;
using namespace crv::ui;

struct Row {
  Long id = 0;
  Str<30> name;
  Dec<11, 2> amount;
  Str<20> note;
};

// A customer list as a browse shows it: a tag column without text, a hidden id column, and
// the columns the user sees.
class SendTo : public ::testing::Test {
 protected:
  SendTo() : src(rows), list(w.list("?List")) {
    // The values hold what the formats must handle: a comma, quotes, a tab, and notes starting
    // with = or -. The balance -12.5 starts with a minus too, yet is expected without the
    // apostrophe such notes get.
    add(1, "Acme, Inc.", "1250.5", "said \"call\"");
    add(2, "Bolt & Nut", "-12.5", "=HYPERLINK(\"x\")");
    add(3, "Tab\tCo", "0", "-Dash note");
    src.cell([](const Row&, Cell& c) { c.icon = "~Checkoff.ico"; })
        .field(&Row::id)
        .field(&Row::name)
        .field(&Row::amount)
        .field(&Row::note);
    // Columns pair with the source's cells by position, so both orders must change together.
    list.at(4, 4, 300, 100).from(src).columns({
        Col("", 10).withIcon(),
        Col("ID", 0),
        Col("Customer", 120),
        Col("Balance", 60).right().pic("@n-12.2"),
        Col("Note", 80),
    });
    block.List = &list;
    block.Title = "Customers";
    block.Module = ds_GetHModule();
  }
  void add(Long id, const char* name, const char* amount, const char* note) {
    Row r;
    r.id = id;
    r.name = name;
    r.amount = Decimal::fromText(amount);
    r.note = note;
    rows.buffer() = r;
    ADD(rows);
  }

  // Declaration order matters: src is built from rows and list from w, so each must follow what it
  // uses.
  Queue<Row> rows;
  QueueSource<Row> src;
  Window w{"BROWSE", "Customers"};
  Control& list;
  SendToBlock block;
};

TEST_F(SendTo, TheListIsWhatTheUserSees) {
  const SendToTable t = sendToTable(list);
  ASSERT_EQ(t.columns.size(), 3u) << "no hidden column, no column that shows nothing";
  EXPECT_EQ(t.columns[0].header, "Customer");
  EXPECT_TRUE(t.columns[1].right);
  ASSERT_EQ(t.rows.size(), 3u);
  // The amount is sent as its picture shows it: 1250.5 becomes 1,250.50.
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"Acme, Inc.", "1,250.50", "said \"call\""}));
}

TEST_F(SendTo, ACommaSeparatedFileThatNoCellCanBreak) {
  const std::string file = uniqueTempName("Customers", "csv");
  Script s;
  s.expectWindow("Send List Contents To")
      .expectText("?Title", "Customers")
      .expectText("?Size", "3 rows, 3 columns")
      .press("?OK")
      .expectFileDialog("Save List Contents")
      .answer(file);
  runWithScript(s, [&] { SendTo_Window(list, SendToMessage, block); });
  // A field with a comma or quote is quoted and its inner quotes doubled; the apostrophe goes
  // inside those quotes and makes a spreadsheet read the note as text. The leading bytes are the
  // UTF-8 byte order mark.
  EXPECT_EQ(readFile(file).value_or("<none>"),
            "\xEF\xBB\xBF"
            "Customer,Balance,Note\r\n"
            "\"Acme, Inc.\",\"1,250.50\",\"said \"\"call\"\"\"\r\n"
            "Bolt & Nut,-12.50,\"'=HYPERLINK(\"\"x\"\")\"\r\n"
            "Tab\tCo,0.00,'-Dash note\r\n");
  REMOVE(file);
}

TEST_F(SendTo, TabSeparatedFileWithoutHeadingsAndACancelledDialog) {
  const std::string file = uniqueTempName("Customers", "txt");
  Script s;
  s.expectWindow("Send List Contents To")
      .choose("?Destination", "Tab-separated text file (.txt)")
      .check("?Headings", false)
      .press("?OK")
      .expectFileDialog("Save List Contents")
      .cancel()
      .expectWindow("Send List Contents To")  // still open: nothing was sent
      .press("?OK")
      .expectFileDialog("Save List Contents")
      .answer(file);
  runWithScript(s, [&] { SendTo_Window(block); });
  // With tabs as separators, the tab inside a name becomes a space, while commas and quotes pass
  // unquoted. The absent heading line shows that the choices outlived the cancelled file dialog.
  EXPECT_EQ(readFile(file).value_or("<none>"),
            "\xEF\xBB\xBF"
            "Acme, Inc.\t1,250.50\tsaid \"call\"\r\n"
            "Bolt & Nut\t-12.50\t'=HYPERLINK(\"x\")\r\n"
            "Tab Co\t0.00\t'-Dash note\r\n");
  REMOVE(file);
}

TEST_F(SendTo, TheClipboard) {
  // Emptied first, so text left there earlier cannot satisfy the check.
  abc::SetClipboardText("");
  GLOBALREQUEST = SelectRecord;  // the calling list's, kept
  Script s;
  s.expectWindow("Send List Contents To").choose("?Destination", "Clipboard").press("?OK");
  runWithScript(s, [&] { SendTo_Window(list, SendToMessage, SendToBlock{2, nullptr, "Customers", 1, 0}); });
  // Unlike the files, clipboard text has no byte order mark and ends its lines with a bare line
  // feed.
  EXPECT_EQ(abc::ClipboardText(),
            "Customer\tBalance\tNote\n"
            "Acme, Inc.\t1,250.50\tsaid \"call\"\n"
            "Bolt & Nut\t-12.50\t'=HYPERLINK(\"x\")\n"
            "Tab Co\t0.00\t'-Dash note\n");
  EXPECT_EQ(GLOBALREQUEST, SelectRecord);
  GLOBALREQUEST = 0;
}

TEST_F(SendTo, AnEmailCarriesThePrintedListAsPdf) {
  mail::PDFEmailDraft draft;
  mail::PDFEmailerSetup setup;
  setup.compose = [&](const mail::PDFEmailDraft& d) { draft = d; };
  mail::setPDFEmailerSetup(setup);
  Script s;
  s.expectWindow("Send List Contents To")
      .expect("?EmailTo", PROP::Disable, 1)
      .choose("?Destination", "E-mail (PDF of the list)")
      .type("?EmailTo", "ap@acme.example")
      .press("?OK");
  runWithScript(s, [&] { SendTo_Window(block); });
  // The compose callback refers to the local draft, so it is unset before the draft goes out of
  // scope.
  mail::setPDFEmailerSetup({});
  EXPECT_TRUE(mail::isPdfFile(draft.pdfFile)) << draft.pdfFile;
  ASSERT_EQ(draft.recipients.size(), 1u);
  EXPECT_EQ(draft.recipients[0].address, "ap@acme.example");
  EXPECT_EQ(draft.subject, "Customers");
}

TEST_F(SendTo, APrintedListIsPreviewed) {
  Script s;
  s.expectWindow("Send List Contents To")
      .choose("?Destination", "Printed list")
      .press("?OK")
      .expectWindow("Print Preview")
      .closeWindow();
  runWithScript(s, [&] { SendTo_Window(block); });
}

TEST_F(SendTo, NothingToSend) {
  // With no rows, the message comes in place of the dialog.
  FREE(rows);
  Script s;
  s.expectMessage("The list is empty: there is nothing to send.", "Send List Contents To", ICON::Information)
      .answer(BUTTON::OK);
  runWithScript(s, [&] { SendTo_Window(block); });
}

}  // namespace
