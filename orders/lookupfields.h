#pragma once
// The look-up fields the order and quote forms share: an item, a location and an area (the
// area list shows the areas of the location). Each names the field's control, the number its
// window opens the list by (CallProcedure), and the buffer fields it reads and fills, so one
// rule serves the line, bundle and component forms of orders and quotes alike.
#include <string>

#include "frame/formhelpers.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"

namespace crv::ar {

template <class Id>
LookupField itemLookup(std::string control, int procedure, Id& item) {
  return {std::move(control), procedure, [&item] { INM.ItemID = item; },
          [&item] {
            return static_cast<bool>(db::exists(&INMASTER_Rec::KEYITEMID, [&item](INMASTER_Rec& k) { k.ItemID = item; }));
          },
          [&item] { item = INM.ItemID; }};
}

template <class Id>
LookupField locationLookup(std::string control, int procedure, Id& location) {
  return {std::move(control), procedure, [&location] { INL.LocationID = location; },
          [&location] {
            return static_cast<bool>(
                db::exists(&INLOC_Rec::KEYLOCATIONID, [&location](INLOC_Rec& k) { k.LocationID = location; }));
          },
          [&location] { location = INL.LocationID; }};
}

template <class Id>
LookupField areaLookup(std::string control, int procedure, Id& location, Id& area) {
  return {std::move(control), procedure,
          [&location, &area] {
            INBN.LocationID = location;
            INBN.BinID = area;
          },
          [&location, &area] {
            return static_cast<bool>(db::exists(&INBIN_Rec::KEYLOCBIN, [&](INBIN_Rec& k) {
              k.LocationID = location;
              k.BinID = area;
            }));
          },
          [&area] { area = INBN.BinID; }, [&location] { JOBFIELD = location; }};
}

// The look-up lists by the numbers the forms open them with.
inline void openLookupList(int number) {
  switch (number) {
    case 1: abc::openProcedure("BROWSEINLOC"); break;
    case 2: abc::openProcedure("BROWSEINBIN"); break;
    case 3: abc::openProcedure("BROWSEINMASTER"); break;
    default: break;
  }
}

}  // namespace crv::ar
