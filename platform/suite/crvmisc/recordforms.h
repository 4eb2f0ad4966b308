#pragma once
// The suite's one-record forms that the module's lists open: attachments, notes, a
// customer's other contacts and phone numbers. Each is called like the module's forms:
// GLOBALREQUEST says what to do (InsertRecord, ChangeRecord, DeleteRecord, ViewRecord) with
// the record the caller left in the table's buffer (for an insert: the linking fields the
// list primed), and GLOBALRESPONSE answers RequestCompleted after a save or delete,
// RequestCancelled otherwise.
namespace crv {

// `UPDATEIMAGES` "Update the Images File": an attachment's description and kind, and its
// file. A new attachment needs a file ("&File..."): once the row is saved the file goes into
// the attachment store (STOREIMAGEFILE), and choosing another file for an attachment
// replaces its stored file. Deleting it removes its stored file once the row is gone.
void UPDATEIMAGES();

// `UPDATENOTES` "Update the Notes File": a note's date, subject, text, reminder and print
// choice. A new note is dated now and carries the user; when JOBFIELD names an owner it
// belongs to that owner: "Customer" sets NOTE:CustomerID to the number in ReportFilter, any
// other name goes into NOTE:FileName with the id that ReportFilter begins with (up to its
// first blank) in NOTE:EntityID. With JOBFIELD blank the note keeps what the list primed.
void UPDATENOTES();

// `UPDATECONTACT` "Update the Contact File": one of a customer's other contacts (CONTACT;
// its CON:CustomerID is the list's). The phone number is tidied by EDITPHONENUM and an
// e-mail address must hold "@".
void UPDATECONTACT();

// `UPDATEPHONE` "Update the Phone File": one of a customer's additional phone numbers
// (PHONE, its PHO:CustomerID the list's); the number is tidied by EDITPHONENUM.
void UPDATEPHONE();

}  // namespace crv
