#pragma once
// The look-up lists of the suite's other libraries (tax codes, ledger, payables, payroll,
// inventory, job cost, equipment).
//
// Each is called with GLOBALREQUEST = SelectRecord and answers in GLOBALRESPONSE:
// RequestCompleted with the chosen row in its table's record buffer (read whole, so any
// field of it may be used), or RequestCancelled with the buffer as the caller left it. The
// list starts at the row the caller left in the buffer, a typed locator moves it, and the
// Select button (shown only in select mode), a double-click or Enter chooses.
//
// What narrows a list, when the caller sets it:
//   BROWSEGLMASTER  ReportFilter "Income Accounts", "Receivable Accounts" or "Checking
//                   Accounts" offers only accounts of type I, R or C; anything else in
//                   ReportFilter (it carries other hand-offs too) offers every account.
//   BROWSEJCCOST    JOBFIELD: the job whose cost codes are offered.
//   BROWSEINBIN     JOBFIELD: the location whose areas are offered.
//   BROWSEINBINQ    the same, with the on-hand quantity of the item in ReportFilter.
// A JOBFIELD that matches no row (it carries other hand-offs too) offers every row.
//
// SELECTJOBBYNAME is no table list: it offers the lines of RXQUEUE, opened at the screen
// place packed in GLO.INCREMENT (x + y / 1000), and leaves the chosen line in RXQ; a blank
// RXQ.Line means nothing was chosen.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/types.h"

namespace crv {

void BROWSETAXCODES();   // ARTCODE
void BROWSEGLMASTER();   // GLMASTER
void BROWSEGLFISCAL();   // GLFISCAL
void BROWSEAPVENDOR();   // APVENDOR
void BROWSEPREMP();      // PREMP
void BROWSEINMASTER();   // INMASTER
void BROWSEINLOC();      // INLOC
void BROWSEINBIN();      // INBIN
void BROWSEINBINQ();     // INBIN, with the item's quantities
void BROWSEJCCOST();     // JCCOST
void BROWSEJCHEADER();   // JCHEADER
void BROWSEEQHEADER();   // EQHEADER
void SELECTJOBBYNAME();  // RXQUEUE

// The account type a ReportFilter kind stands for ('I', 'R', 'C'); 0 for any other text.
char accountTypeOfFilter(std::string_view reportFilter);

namespace lookup {

// A column of a look-up list: a field of the table shown through a picture, or a text the
// list computes for the row in the buffers.
struct Column {
  std::string heading;
  int width = 40;  // dialog units
  std::string picture;
  BoundRef field;
  std::function<std::string()> compute;
  bool right = false;

  template <Bindable T>
    requires(!std::is_const_v<T>)
  static Column of(std::string heading, int width, std::string picture, T& field, bool right = false) {
    Column c;
    c.heading = std::move(heading);
    c.width = width;
    c.picture = std::move(picture);
    c.field = BoundRef::of(field);
    c.right = right;
    return c;
  }
  static Column computed(std::string heading, int width, std::function<std::string()> fn, bool right = false) {
    Column c;
    c.heading = std::move(heading);
    c.width = width;
    c.compute = std::move(fn);
    c.right = right;
    return c;
  }
};
inline constexpr std::size_t kMaxColumns = 6;

// One field equal to a value read when the list opens.
struct Range {
  db::FieldName field;
  db::Bound value;
};

struct Spec {
  std::string procedure;  // the name the error object reports
  std::string caption;
  db::File* file = nullptr;
  // The order: a key of the table, or an order text when no key leads with the locator's field.
  std::optional<db::Key> key;
  std::string order;
  std::vector<Column> columns;  // at most kMaxColumns
  // A fixed expression over the table's fields (never text from data).
  std::string filter;
  // Applied only when some row falls in it; otherwise every row is offered.
  std::optional<Range> range;
};

// Runs the list for GLOBALREQUEST; answers (and leaves in GLOBALRESPONSE) RequestCompleted
// with the chosen row in the buffer, or RequestCancelled with the buffer restored.
Long Run(const Spec& shape);

}  // namespace lookup
}  // namespace crv
