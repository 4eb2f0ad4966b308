#pragma once
// The case-insensitive "contains" search a list offers over the text fields its table
// declares ("search=Name,Contact" in the table's options, see dictionary.h): the database answers it
// from an index, so the first page of a search for a rare text comes as fast at a million
// rows as at a thousand.
//
//   View v(ARCUST);
//   v.setOrder(ARC.KEYCUSTOMERNAME);
//   v.setContains(SearchText.clip());   // "" for no search
//   v.open();
//
// On PostgreSQL, in the order of the table's first key that starts with a searched field (the
// customer search's name order), the page comes from a table of the rows' trigrams kept in
// that order (search.cpp): it reads about a page of rows whatever the text. Otherwise a text
// few rows hold is taken from the index and sorted into the view's order; a text many rows
// hold (counted from the index when the view is built) comes by walking the order and testing
// each row, which finds a page of them soon -- where the first rows of the order show it
// does; where they sit together late in the order, they are taken from the index too. On
// SQLite, where the first of them stands not far into the order (a sample of them tells), the
// order's index is walked to them instead, each row's id looked up among the text's.
//
// Both engines fold the case of every letter, not only ASCII's ("école" finds "École").
//
// The text is always a bound parameter, and its own LIKE wildcards (%, _) are taken
// literally. A text of fewer than kContainsIndexedLength characters cannot use the index: it
// is matched within the first kContainsScanLimit rows of the table in entry order only
// (View::containsLimited() says so), which a window tells its user.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace crv::db {

inline constexpr std::size_t kContainsIndexedLength = 3;
inline constexpr int kContainsScanLimit = 20000;

// Trailing blanks of a search text do not count.
std::string_view searchText(std::string_view text);
// Characters (not bytes) of a text.
std::size_t searchLength(std::string_view text);
// True when the index answers a search for `text`.
bool containsIndexed(std::string_view text);

// SQLite: a company's search made again over all its rows as the company is opened (brought
// to a new layout, or an import's rows placed where one committed without its end) keeps the
// opening waiting, about half a minute at a million rows: `notice` is told a line as it starts
// and another as it ends (for the server's log). None by default; process-wide.
void setSearchRemakeNotice(std::function<void(const std::string&)> notice);

}  // namespace crv::db
