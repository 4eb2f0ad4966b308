#include "contacts/contactfile.h"

#include <algorithm>

#include "platform/db/dictionary.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmmaster.h"

namespace crv::cm {

namespace {

const db::FieldDef& contactField(const std::string& name) {
  const db::TableDef& t = CMMASTER_Rec::def();
  return t.fields[static_cast<std::size_t>(t.fieldIndex(name))];
}

// A text field: quoted, its quotes doubled; commas and line breaks stand inside the quotes.
std::string quoted(std::string_view v) {
  std::string out = "\"";
  for (char ch : clipView(v)) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// A plain field: as it stands, unless it holds what would end it; then quoted.
std::string plain(std::string_view v) {
  if (v.find_first_of(",\"\r\n") != std::string_view::npos) return quoted(v);
  return std::string(v);
}

// The most fields of a line that are read: a contact has 36. The rest of a longer line is
// passed over, so a line of nothing but commas cannot make millions of empty fields.
constexpr std::size_t kFieldsRead = 40;

// The fields of one record of the file, from `at`; `at` moves past the record's line end.
std::vector<std::string> readRecord(std::string_view text, std::size_t& at) {
  std::vector<std::string> fields;
  std::string field;
  bool inQuotes = false, wasQuoted = false;
  bool blank = true;  // the field holds blanks only (kept as it grows, never rescanned)
  // Past the fields read, a field's text is not kept (its quotes are still followed).
  const auto keep = [&] { return fields.size() < kFieldsRead; };
  while (at < text.size()) {
    const char ch = text[at++];
    if (inQuotes) {
      if (ch == '"') {
        if (at < text.size() && text[at] == '"') {
          if (keep()) field += '"';
          ++at;
        } else {
          inQuotes = false;
        }
      } else if (keep()) {
        field += ch;
      }
      continue;
    }
    if (ch == '"' && !wasQuoted && blank) {
      field.clear();
      inQuotes = wasQuoted = true;
    } else if (ch == ',') {
      if (keep()) fields.push_back(field);
      field.clear();
      wasQuoted = false;
      blank = true;
    } else if (ch == '\n' || ch == '\r') {
      if (ch == '\r' && at < text.size() && text[at] == '\n') ++at;
      break;
    } else if (!wasQuoted) {
      if (keep()) field += ch;
      if (ch != ' ') blank = false;
    }
  }
  if (keep()) fields.push_back(field);
  return fields;
}

bool isBlankRecord(const std::vector<std::string>& f) { return f.size() == 1 && clipView(f[0]).empty(); }

std::int64_t number(const std::string& v) {
  try {
    return std::stoll(v);
  } catch (...) {
    return 0;
  }
}

// An activity date: a day number, or month/day/year.
Date activityDate(const std::string& v) {
  const auto s1 = v.find('/');
  if (s1 == std::string::npos) return static_cast<Date>(number(v));
  const auto s2 = v.find('/', s1 + 1);
  if (s2 == std::string::npos) return 0;
  return DATE(static_cast<int>(number(v.substr(0, s1))), static_cast<int>(number(v.substr(s1 + 1, s2 - s1 - 1))),
              static_cast<int>(number(v.substr(s2 + 1))));
}

const char* const kContactTexts[] = {"Name", "Address1", "Address2", "City"};
const char* const kNameTexts[] = {"Contact", "ContactFirstName", "ContactMiddleName", "ContactLastName", "Salutation"};

}  // namespace

std::string contactFieldText(const CMMASTER_Rec& c, const std::string& name) {
  const db::FieldDef& f = contactField(name);
  return f.io->getText(f.element(&c));
}

void setContactFieldText(CMMASTER_Rec& c, const std::string& name, std::string_view v) {
  const db::FieldDef& f = contactField(name);
  f.io->setText(f.element(&c), v);
}

std::string contactLine(const CMMASTER_Rec& c) {
  std::string line = "C";
  const auto field = [&line](const std::string& text) {
    line += ',';
    line += text;
  };
  for (const char* f : kContactTexts) field(quoted(contactFieldText(c, f)));
  field(plain(c.State.str()));
  field(plain(c.Zip.clip()));
  for (const char* f : {"Phone", "Fax", "Email", "Web"}) field(quoted(contactFieldText(c, f)));
  for (Date d : {c.FirstContact, c.LastActivity, c.LastContact, c.NextContact}) field(std::to_string(d));
  for (const char* f : kNameTexts) field(quoted(contactFieldText(c, f)));
  for (int n = 1; n <= 10; ++n) field(quoted(contactFieldText(c, "UD" + std::to_string(n))));
  // Beyond the thirty fields of the layout: what a contact holds besides, so a contact read
  // back is the contact written.
  field(quoted(c.Mobile.str()));
  for (int n = 11; n <= 15; ++n) field(quoted(contactFieldText(c, "UD" + std::to_string(n))));
  return line;
}

std::string activityLine(const CMACT_Rec& a) {
  return "A," + std::to_string(a.Date) + "," + std::to_string(a.Time) + "," + plain(a.UserID.str()) + "," +
         quoted(a.Heading.str()) + "," + quoted(a.Body.str()) + "," + plain(a.Type.str());
}

bool readContactFileText(std::string_view text, ExchangeFile& out, std::string& error) {
  out = ExchangeFile{};
  if (text.size() > kMaxContactFileBytes) {
    error = "The file is larger than " + std::to_string(kMaxContactFileBytes >> 20) + " MB and is not read.";
    return false;
  }
  // Each line is held as a whole contact or activity: the lines are counted before any is
  // held, so a file of millions of short lines is refused rather than filling memory.
  std::size_t records = 0;
  for (std::size_t at = 0; at < text.size();)
    if (!isBlankRecord(readRecord(text, at))) ++records;
  if (records > kMaxContactFileLines) {
    error = "The file holds more than 100,000 contacts and activities. Import it in parts.";
    return false;
  }
  std::int64_t counter = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::vector<std::string> f = readRecord(text, at);
    if (isBlankRecord(f)) continue;
    f.resize(std::max<std::size_t>(f.size(), kFieldsRead));
    const std::string_view kind = std::string_view(f[0]).substr(0, 2);
    if (kind.find_first_of("Cc") != std::string_view::npos) {
      ExchangeContact c;
      c.line = ++counter;
      CMMASTER_Rec& r = c.contact;
      std::size_t i = 1;
      for (const char* name : kContactTexts) setContactFieldText(r, name, f[i++]);
      r.State = f[i++];
      r.Zip = f[i++];
      for (const char* name : {"Phone", "Fax", "Email", "Web"}) setContactFieldText(r, name, f[i++]);
      r.FirstContact = static_cast<Date>(number(f[i++]));
      r.LastActivity = static_cast<Date>(number(f[i++]));
      r.LastContact = static_cast<Date>(number(f[i++]));
      r.NextContact = static_cast<Date>(number(f[i++]));
      for (const char* name : kNameTexts) setContactFieldText(r, name, f[i++]);
      for (int n = 1; n <= 10; ++n) setContactFieldText(r, "UD" + std::to_string(n), f[i++]);
      r.Mobile = f[i++];
      for (int n = 11; n <= 15; ++n) setContactFieldText(r, "UD" + std::to_string(n), f[i++]);
      out.contacts.push_back(c);
      ExchangeLine l;
      l.kind = 'C';
      l.contactLine = c.line;
      out.lines.push_back(l);
    } else {
      ExchangeLine l;
      l.kind = 'A';
      l.contactLine = counter;
      l.activity.Date = activityDate(f[1]);
      l.activity.Time = static_cast<Time>(number(f[2]));
      l.activity.UserID = f[3];
      l.activity.Heading = f[4];
      l.activity.Body = f[5];
      l.activity.Type = f[6];
      out.lines.push_back(l);
    }
  }
  return true;
}

}  // namespace crv::cm
