#pragma once
// Contact messages: the hand-off fields the e-mail window, the template list and their
// callers share, the mail settings' working copy, and the merge of an addressee's fields
// into an e-mail text.
#include <string>
#include <string_view>

#include "platform/components/mail/smtp.h"
#include "platform/runtime/str.h"

namespace crv::cm {

// ---- hand-off fields (process-wide, set by the caller just before a call) ----------------
inline Str<1> SendMode;               // 'C' one contact, 'E' the export file, 'G' the group, 'X' a list
inline Str<10> SourceFile;            // whose fields merge: "CMMaster", "PREmp", "APVendor", "ARCust"
inline Str<255> MessageSubject;       // in from the export; out: the subject last written
inline Str<1000> MessageAttachments;  // in from the export: the file to attach
inline Str<1> SType;                  // the kind of template a picker shows: 'L', 'E', blank all
inline Str<1> EditType;               // the template form Insert and Change open: 'L' letter

// The mail settings the send window sends with: loaded from the settings file whenever the
// send window or the settings window opens, replaced when the settings window saves.
inline mail::SmtpSettings EmailSettings;
// Reads the stored settings into EmailSettings; false when a stored password could not be
// read (the rest is read all the same).
bool loadMailSettings();
std::string mailSettingsFile();

// ---- merge fields -------------------------------------------------------------------------
// The user's name as the "User Name" field gives it: first and last name of the user's row.
std::string currentUserName();
// The value of a merge field for the addressee in the buffer of `source`'s table; false
// when the name is not a field of that kind ("Date" and "User Name" are of every kind).
bool mergeValue(std::string_view source, std::string_view name, const std::string& userName, std::string& value);
// An e-mail text with each known field whose value is not blank replaced by the value
// (HTML-escaped when `html`); unknown fields and blank values leave the field as written.
std::string mergeEmail(std::string_view text, std::string_view source, const std::string& userName, bool html);

// A letter's RTF with each known field, written "\{Name\}" as the editor stores a typed
// brace, replaced by the value (escaped for RTF); a known field whose value is blank goes
// with the blanks before it. Unknown fields, and fields partly formatted inside the braces,
// stay as written. For contacts, letters also know "Salutation".
std::string mergeLetter(std::string_view text, std::string_view source, const std::string& userName);

}  // namespace crv::cm
