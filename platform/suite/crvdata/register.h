#pragma once
// The data library's registration, without the tables' declarations: start-up code and test
// fixtures that need the whole dictionary include this rather than tables.h, so a change to one
// table does not rebuild them.

namespace crv {

// Makes sure every table (and alias buffer) of the data library is in the dictionary.
// A table registers itself when its object file is linked in, and a static library links
// in only what something names; whoever needs the whole dictionary (the schema, the
// module's start-up over every file manager) calls this first.
void registerDataTables();

// One family's tables (ar.h and the like).
void registerApTables();
void registerArTables();
void registerCmTables();
void registerCsTables();
void registerEqTables();
void registerGlTables();
void registerInTables();
void registerJcTables();
void registerOrTables();
void registerPrTables();
void registerSysTables();

}  // namespace crv
