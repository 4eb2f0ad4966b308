// The window model as the web front end receives it, and actions as it sends them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/ui/json.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;
using nlohmann::json;

// One queue record. The tests bind id and then name as list fields, so cells[0] holds the id and
// cells[1] the name.
struct Row2 {
  Long id = 0;
  Str<20> name;
};

TEST(Json, AWindowDescribesItsControlsAndTheVisiblePageOfItsLists) {
  Queue<Row2> q;
  // The one buffer is refilled for each record and ADD appends what it holds, so ids 1 to 40 match
  // the one-based row numbers checked below.
  for (int i = 1; i <= 40; ++i) {
    q.buffer().id = i;
    q.buffer().name = "Name " + std::to_string(i);
    ADD(q);
  }
  QueueSource<Row2> src(q);
  // Only even ids get a cell background; odd ids keep the default CellColors. The colour check
  // below therefore needs an even row at the top of the page.
  src.field(&Row2::id).field(&Row2::name).colors([](const Row2& r) {
    return r.id % 2 ? CellColors{} : CellColors{COLOR::None, COLOR::BtnFace};
  });
  Str<20> user("clerk");
  // The variable must hold text, or the empty contents expected for the password entry would prove
  // nothing.
  Str<20> secret("hunter2");
  Window w("P1$QUICKWINDOW", "Customer Entry");
  w.at(0, 0, 300, 200).icon("Ar.ico").status({100, -1});
  w.statusText(1, "List of Customers");
  w.entry("?User", user, "@s20").req();
  w.entry("?Password", secret, "@s20").password();
  w.list("?Browse:1").at(4, 20, 200, 50).from(src).columns({Col("ID", 26).right(), Col("Customer Name", 122).resize()});
  w["?Browse:1"].setSelected(7);
  w.display();

  const json j = wire::window(w);
  EXPECT_EQ(j["layout"], "P1$QUICKWINDOW");
  EXPECT_EQ(j["caption"], "Customer Entry");
  // statusText counts status zones from 1, while the JSON array counts from 0.
  EXPECT_EQ(j["status"][0]["text"], "List of Customers");
  // The sizes are asserted, not just expected, because indexing a const json array past its end is
  // undefined behaviour; a short array has to end the test here.
  ASSERT_EQ(j["controls"].size(), 3u);
  EXPECT_EQ(j["controls"][0]["contents"], "clerk");
  EXPECT_EQ(j["controls"][0]["flags"], json::array({"req"}));
  EXPECT_EQ(j["controls"][1]["contents"], "");  // a password never leaves the server
  const json& list = j["controls"][2]["list"];
  EXPECT_EQ(list["count"], 40);
  EXPECT_EQ(list["visibleRows"], 4);
  // With row 7 selected and four rows visible, the selection sits on the last line: 7 - 4 + 1 = 4,
  // so the page holds rows 4 to 7.
  EXPECT_EQ(list["top"], 4);  // the page that shows the selected row
  ASSERT_EQ(list["rows"].size(), 4u);
  EXPECT_EQ(list["rows"][0]["row"], 4);
  EXPECT_EQ(list["rows"][0]["cells"][1]["text"], "Name 4");
  EXPECT_EQ(list["rows"][0]["cells"][1]["colors"][1], COLOR::BtnFace);
  EXPECT_EQ(list["columns"][1]["resizable"], true);

  // Ten rows are requested from row 39, but the queue ends at 40, so the page is cut to two rows
  // instead of being padded.
  const json page = wire::rows(w["?Browse:1"], 39, 10);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[1]["cells"][0]["text"], "40");
}

TEST(Json, AStringWithoutAVariableShowsItsOwnText) {
  Str<20> name("Acme");
  Window w("P9$STRINGS", "Strings");
  w.string("?Caption", "Invoices will be reprinted for customer");
  w.string("?Name", name, "@s20");
  w.display();
  const json j = wire::window(w);
  EXPECT_EQ(j["controls"][0]["contents"], "Invoices will be reprinted for customer");
  EXPECT_EQ(j["controls"][1]["contents"], "Acme");
}

TEST(Json, ChangesCarryTheChangedControlsAndWhatTheyContain) {
  Str<10> a;
  Window w("P9$CHG", "Changes");
  Control& g = w.group("?Group", "Group");
  w.within(g, [&] { w.entry("?A", a); });
  w.button("?B", "B");
  // The change list drives the result: nothing was hidden in the window itself. The change to
  // ?Group also brings in its child ?A, which makes three controls from two control changes.
  // Control 9 does not exist in this window, so a destroyed control has to be reported by its
  // number alone.
  const json j = wire::changes(w, {{Change::What::Property, g.feq(), PROP::Hide},
                                   {Change::What::Property, w.feq("?B"), PROP::Text},
                                   {Change::What::Window, 0, PROP::Text},
                                   {Change::What::Destroyed, 9, PROP::Type}});
  ASSERT_EQ(j["controls"].size(), 3u);
  EXPECT_EQ(j["controls"][0]["id"], "?Group");
  EXPECT_EQ(j["controls"][1]["id"], "?A");
  EXPECT_EQ(j["controls"][2]["id"], "?B");
  EXPECT_EQ(j["window"]["caption"], "Changes");
  EXPECT_EQ(j["destroyed"], json::array({9}));
}

// A window that captions a group and then disables (or hides) it, in one round: the group's
// children go again, so the browser draws them as the server now takes them.
TEST(Json, AContainerChangedAgainAfterItsTextSendsItsChildren) {
  for (const PROP second : {PROP::Disable, PROP::Hide}) {
    Window w("P9$CHG2", "Changes");
    Control& g = w.group("?Panel", "Invoices");
    w.within(g, [&] { w.button("?Insert", "&Insert"); });
    g.text("Invoices can only be modified by user PAT");
    if (second == PROP::Disable) g.disable();
    else g.hide();
    const json j = wire::changes(w, {{Change::What::Property, g.feq(), PROP::Text},
                                     {Change::What::Property, g.feq(), second}});
    // Two changes to the same group still give one entry for it, followed by its child.
    ASSERT_EQ(j["controls"].size(), 2u) << static_cast<int>(second);
    EXPECT_EQ(j["controls"][1]["id"], "?Insert");
    // The button was never disabled or hidden itself; the value sent for it takes in the state of
    // the group around it.
    EXPECT_EQ(j["controls"][1][second == PROP::Disable ? "enabled" : "visible"], false);
  }
}

TEST(Json, TheTextSentIsTheTreeWithItsMembersInOrderAndAnyTextMadeSafe) {
  Queue<Row2> q;
  // The third name holds a lone 0xE9 byte, which is not valid UTF-8. The space after the escape
  // matters: a hex escape takes in every hex digit that follows, so a "b" directly behind it would
  // become part of the number.
  const std::vector<std::string> names = {"O\"Brien \\ Sons", "Tab\there", std::string("Caf\xe9 bad"), "Zoë Ltd"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    q.buffer().id = static_cast<Long>(i + 1);
    q.buffer().name = names[i];
    ADD(q);
  }
  QueueSource<Row2> src(q);
  src.field(&Row2::id).field(&Row2::name);
  Window w("P9$TEXT", "Text \"quoted\"");
  w.list("?Browse:1").at(4, 20, 200, 60).from(src).columns({Col("ID", 26).right().pic("@n_6"), Col("Name", 122)});
  // Styles 10 and 2 are chosen for their key order. The json type sorts object keys as text, which
  // puts "10" before "2", so writing the styles in numeric order would fail the exact text
  // comparison below.
  w["?Browse:1"].style(10, CellStyle{"Arial", 9, 0, {}}).style(2, CellStyle{"Arial", 8, 1, {}});
  w.display();

  const std::string text = wire::controlText(w["?Browse:1"]);
  // Parsing throws on invalid UTF-8, so the bad byte must already have been replaced in the text.
  const json list = json::parse(text);
  // What the channel would send of the same tree: members by name, text that is not
  // UTF-8 replaced.
  EXPECT_EQ(text, list.dump(-1, ' ', false, json::error_handler_t::replace));
  const json& rows = list["list"]["rows"];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["cells"][0]["text"], "1");
  EXPECT_EQ(rows[0]["cells"][1]["text"], "O\"Brien \\ Sons");
  EXPECT_EQ(rows[1]["cells"][1]["text"], "Tab\there");
  // The three bytes EF BF BD are U+FFFD, the replacement character, standing in for the single bad
  // byte.
  EXPECT_EQ(rows[2]["cells"][1]["text"], "Caf\xef\xbf\xbd bad");
  EXPECT_EQ(rows[3]["cells"][1]["text"], "Zoë Ltd");
  EXPECT_EQ(list["list"]["styles"]["10"]["fontSize"], 9);
  EXPECT_EQ(list["list"]["styles"]["2"]["fontStyle"], 1);
  EXPECT_EQ(wire::window(w)["caption"], "Text \"quoted\"");
}

TEST(Json, ActionsFromTheFrontEnd) {
  Str<10> a;
  Window w("P9$ACT", "Actions");
  w.entry("?Locator", a);
  w.list("?List");
  // The lower-case name still finds ?Locator, so control names match regardless of case. No key is
  // sent, and a type action then reports Tab.
  const UserAction t = wire::action(json{{"action", "type"}, {"control", "?locator"}, {"text", "ACME"}}, w);
  EXPECT_EQ(t.kind, UserAction::Kind::Type);
  EXPECT_EQ(t.feq, 1);
  EXPECT_EQ(t.text, "ACME");
  EXPECT_EQ(t.key, KEY::Tab);
  // A control may also be given by number: ?List was created second, so it is 2. The modifiers
  // arrive in the key field of the action.
  const UserAction h = wire::action(json{{"action", "headerClick"}, {"control", 2}, {"column", 3}, {"modifiers", KEY::Ctrl}}, w);
  EXPECT_EQ(h.kind, UserAction::Kind::HeaderClick);
  EXPECT_EQ(h.column, 3);
  EXPECT_EQ(h.key, KEY::Ctrl);
  // Whatever cannot be read safely is no action at all.
  EXPECT_EQ(wire::action(json{{"action", "press"}, {"control", "?Missing"}}, w).kind, UserAction::Kind::None);
  EXPECT_EQ(wire::action(json{{"action", "format disk"}}, w).kind, UserAction::Kind::None);
  EXPECT_EQ(wire::action(json::array({1, 2}), w).kind, UserAction::Kind::None);
}

}  // namespace
