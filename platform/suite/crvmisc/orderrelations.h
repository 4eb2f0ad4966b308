#pragma once
// The relations of the order and quote files, for the relation managers: what goes with an
// order or a quote and with a bundle, when it is deleted and when a new one is given up.
//
// - ORHEADER -> ORDETAIL (its plain and text lines) and ORASHD (its bundles), by order id;
//   ORASHD -> ORDETAIL (the bundle's components), by bundle id; ORDETAIL -> ORSHIP (the
//   line's shipments), by line id. A line's stock relief and its serial units are undone by
//   the order family's delete step of the line.
// - ORQHEAD -> ORQDET and ORQASHD, by quote id; ORQASHD -> ORQDET (components), by bundle id.
// Lines, bundles and components are written under the number of an order, quote or bundle
// that is still on screen, so a given-up new one takes them along.
namespace crv {

// Adds the relations (again: replaces them).
void registerOrderRelations();

}  // namespace crv
