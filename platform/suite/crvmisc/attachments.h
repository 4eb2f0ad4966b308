#pragma once
// The company's attachment store: the files attached to customers, billings, receipts and
// contacts, kept apart from wherever the user picked them, one folder per IMAGES row:
//
//   <store>/<IMG:RecordID>/<the file's own name>
//
// where <store> is the "Attachments" folder under SYS:AttachmentFolder (relative to the data
// folder when it is relative) or, while that is blank, under the data folder. The three
// calls work on the IMAGES row in the thread's record buffer, as the forms leave it:
//
//   ADD(IMAGES) …;  STOREIMAGEFILE();      // the file named in IMG:FileName goes into the store
//   EXTRACTIMAGEFILE();                    // PDFFILENAME := a copy for this user (blank: none)
//   REMOVEIMAGEFILE();  DELETE(IMAGES);    // the row's stored file goes with the row
//
// Rules the store keeps:
// - A row that is not in the table (its insert failed, or it names another row) gets no file.
// - A stored file is removed only once its row is gone for good: REMOVEIMAGEFILE sets the
//   file aside, and it is deleted when the row's delete has been committed -- or put back
//   when the row is still there (the delete failed or was rolled back). A file stored inside
//   a transaction that is rolled back is removed the same way. This settling happens on the
//   thread's next call of the store outside a transaction and in SettleAttachmentFiles(),
//   each file judged by the database it was stored or removed in: while the thread works on
//   another company's database, it waits.
// - Names come from data: the stored name is the file's name made safe (commas and blanks
//   kept), and a row's path is trusted only inside its own folder of a store, so no row can
//   make the store read or remove a file elsewhere.
#include <string>
#include <string_view>

namespace crv {

// `STOREIMAGEFILE`: copies the file named by IMG:FileName into the store for the row in the
// buffer and records the stored path in the row's IMG:FileName (the buffer follows). A row
// stored before keeps its file until the new copy is in place. False, storing nothing, when
// the row is not in the table as the buffer holds it, or the file cannot be read or copied.
bool STOREIMAGEFILE();

// Puts the file IMG:FileName names into the store for a row about to be added (its
// IMG:RecordID primed) and makes IMG:FileName name the stored copy, so the row is written
// only after its file is in place: a process killed on the way leaves at most a copy
// without a row, which RemoveUnreferencedAttachmentFiles() removes, never a row naming a
// file elsewhere. ADD the row next, then STOREIMAGEFILE() (it finds the file stored); a
// copy whose row never arrives goes at the next SettleAttachmentFiles(). False, storing
// nothing, when the file cannot be read or copied.
bool PlaceAttachmentFile();

// `EXTRACTIMAGEFILE`: writes the stored file of the row in the buffer to this user's
// temporary folder under its own name and answers the path in PDFFILENAME; blank, and false,
// when the row has no stored file.
bool EXTRACTIMAGEFILE();

// `REMOVEIMAGEFILE`: the stored file of the row in the buffer goes (see the rules above);
// true when there was one.
bool REMOVEIMAGEFILE();

// The store that new files go to now, and the one under the data folder ("" without a data
// folder).
std::string attachmentStoreFolder();
std::string dataAttachmentStoreFolder();
// The stored file of a row, "" when it has none.
std::string storedAttachmentFile(long recordId);

// Finishes this thread's pending removals (and undoes the files of rows that are gone)
// when no transaction is open.
void SettleAttachmentFiles();
// Removes what the stores hold that no row refers to: the folders of rows that are not in
// the table, copies left half written, and a file a row was being switched to. Only while
// no other process of the company is attaching files (the server calls it as it starts).
// Answers how many it removed.
int RemoveUnreferencedAttachmentFiles();
// Settles every folder the stores hold aside (after a crash, or another process's leftovers):
// removed for rows that are gone, put back for rows that are still there. Answers how many
// folders it settled.
int SweepAttachmentStore();

// The IMAGES file kind of a file, by the first two letters of its extension (the text after
// the last "."): "PDF", "Bitmap", "DOC", "PPT", "TXT", "XL", "WebPage" or "Other".
std::string attachmentKind(std::string_view path);

// Makes relation cascades of IMAGES rows (a customer deleted with its attachments) remove
// their stored files after the delete has been committed. Done by registerMiscServices().
void registerAttachmentHooks();

}  // namespace crv
