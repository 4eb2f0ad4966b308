#pragma once
// The relations of the register's sales, for the relation managers: a sale (CSHEADB) owns its
// lines (CSDETB, gift-card lines among them) and its card payments (CSAUTHB) by its record
// id. A sale deleted through its manager, or a new one given up, takes them along in the same
// transaction. What still has to be reversed at the processor is moved to the reversal queue
// before a sale goes (pos/cardwork.h); the cascade only makes sure nothing is left under an id
// no sale holds.
namespace crv {

// Adds the relations (again: replaces them).
void registerSaleRelations();

}  // namespace crv
