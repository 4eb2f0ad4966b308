#pragma once
// The editors of a saved report format's item lists and user-defined-field conditions: the
// LIMLIST rows of one owner (owner kind in JOBFIELD, normally "ARLimits"), format id and
// field name. The format forms delete the rows with the format; these write them.
namespace crv {

// `UPDATELIMLIST`: the customers (ReportFilter "CustomerID": one customer number per row in
// LL:NumericValue) or jobs ("JobID": one job id per row in LL:StringValue) picked for the
// format whose row is in the ARLIMITS buffer (its ARL:LimitID). "&Add" takes the number or
// id typed when the customer or job is on file and not picked already; "&Remove" takes the
// highlighted one out. A format without an id yet tells the user to save it first.
void UPDATELIMLIST();

// `BROWSELIMLISTUD`: the conditions on user-defined fields of the format whose id is in
// DECIMALVARIABLE, kept under the field name in ReportFilter ("ARCustUD", "JCHeaderUD",
// "CMMasterUD"): per row the field's number (1 to 15) in LL:NumericValue and the value
// wanted in LL:StringValue. The fields are shown by their labels from USERDEF (the file
// named by the field name without "UD"). Conditions are added, changed and deleted through
// the form "Update a User Defined Condition".
void BROWSELIMLISTUD();

}  // namespace crv
