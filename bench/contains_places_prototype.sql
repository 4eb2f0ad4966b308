-- SQLite's customer search with its FTS5 index keyed by each customer's place in the name
-- order: the measured prototype of the layout that should follow the FTS5 table keyed by row id
-- (platform/db/search.cpp, makeSqliteSearch), kept for its figures. Not built yet.
--
-- Today a text's first page in name order takes every row id the FTS5 index holds for it, reads
-- each of those customers (spread through the table) and sorts them: "oak" at 1,000,000
-- customers reads 31,000 rows for a page of 51, and a connection that has not read the table's
-- pages before pays for each of them once (the first search of a session).
--
-- Here the FTS5 document id is not the row id but the row's place in the name order
-- (crv_place: spaced 64 apart, so a row added between two others takes a place between
-- theirs). FTS5 gives a text's documents in id order and starts at an id, so the name order's
-- first page is the first 51 ids it gives, a page down the first after the last row's place,
-- a page up or the far end the same backwards, each a page's worth of index and rows:
--   first page   SELECT rowid FROM places WHERE places MATCH ? ORDER BY rowid LIMIT 51
--   page down    ... AND rowid > (the place of the page's last row) ORDER BY rowid LIMIT 51
--   far end      ... ORDER BY rowid DESC LIMIT 51
-- each place then read back to its row through crv_place's index.
--
-- Measured on a generated table of 1,000,000 customers with the benchmark's names (load 15-20,
-- each on a connection opened for it, then again):
--                      today's index, first / again    places, first / again
--   "oak"              265-506 ms (3,552 faults) / 36-67     12.5 ms (125 faults) / 0.2
--   "steel"            523-561 ms / 66-77                    11.2 ms / 0.3
--   "maple roofing"    121 ms / 18                           19.5 ms / 0.7
--   "main st" (all)    1,297 ms / 1,120                      15.9 ms / 0.5
--   far end of "oak"                                         14.7 ms / 0.3
--   page 5,000 rows into "oak"                               13.0 ms (first)
-- The index alone for "oak" costs 4 ms on a new connection: the rest is the rows it names.
-- Size: the index 171.8 MB against 154.5 MB (row-id deltas of 64 rather than of 1), the places
-- and their index 29.6 MB: the search's structures 1.29x today's. A name change (the row's
-- entries out at its old place, in at a new one between its new neighbours'): 0.75 ms against
-- 0.71 ms for today's delete and insert, commit included.
--
-- Left to build: the places kept by the table's triggers (a new place halfway between the
-- neighbours' in the name order; where they are adjacent, the places of the rows around spread
-- out again and their entries moved, a few dozen rows, rarely), an import's rows placed in one
-- pass after they are all in, and the view's walk in place order (its seek bounded by the
-- place of the first row past the position; search.h).
--
-- Run with sqlite3 against a copy of a company database (it adds two tables):
--   sqlite3 company-copy.db < bench/contains_places_prototype.sql

.timer on

DROP TABLE IF EXISTS crv_place;
DROP TABLE IF EXISTS places;
CREATE TABLE crv_place("crv_rowid" INTEGER PRIMARY KEY, p INTEGER NOT NULL);
INSERT INTO crv_place SELECT "crv_rowid", 64 * row_number() OVER (ORDER BY "crv_ci_CustomerName", "CustomerID", "crv_rowid")
  FROM "ARCUST";
CREATE INDEX crv_place_p ON crv_place(p);
CREATE VIRTUAL TABLE places USING fts5(line, content='', tokenize='trigram');
INSERT INTO places(rowid, line)
  SELECT pl.p, "CustomerName" || ' ' || "Address"
      || CASE WHEN "Address2" <> '' THEN ', ' || "Address2" ELSE '' END
      || CASE WHEN "City" <> '' THEN ', ' || "City" ELSE '' END
      || CASE WHEN "State" <> '' THEN ', ' || "State" ELSE '' END || ' ' || "Zip"
  FROM "ARCUST" c JOIN crv_place pl USING ("crv_rowid") ORDER BY pl.p;
INSERT INTO places(places) VALUES ('optimize');

-- The first page, the far end and a page 5,000 rows in, of "oak".
SELECT count(*), min(c."CustomerName"), max(c."CustomerName") FROM
  (SELECT rowid AS p FROM places WHERE places MATCH '"oak"' ORDER BY rowid LIMIT 51) f
  JOIN crv_place pl ON pl.p = f.p JOIN "ARCUST" c ON c."crv_rowid" = pl."crv_rowid";
SELECT count(*), min(c."CustomerName"), max(c."CustomerName") FROM
  (SELECT rowid AS p FROM places WHERE places MATCH '"oak"' ORDER BY rowid DESC LIMIT 51) f
  JOIN crv_place pl ON pl.p = f.p JOIN "ARCUST" c ON c."crv_rowid" = pl."crv_rowid";
SELECT count(*), min(c."CustomerName"), max(c."CustomerName") FROM
  (SELECT rowid AS p FROM places WHERE places MATCH '"oak"'
     AND rowid > (SELECT rowid FROM places WHERE places MATCH '"oak"' ORDER BY rowid LIMIT 1 OFFSET 5000)
     ORDER BY rowid LIMIT 51) f
  JOIN crv_place pl ON pl.p = f.p JOIN "ARCUST" c ON c."crv_rowid" = pl."crv_rowid";
-- Today's first page of the same text, by hand, for comparison.
SELECT count(*), min("CustomerName"), max("CustomerName") FROM
  (SELECT "CustomerName" FROM "ARCUST" WHERE "crv_rowid" IN
     (SELECT rowid FROM "ARCUST_crv_search" WHERE "ARCUST_crv_search" MATCH '"oak"')
   ORDER BY "crv_ci_CustomerName", "CustomerID", "crv_rowid" LIMIT 51);
-- Sizes, where the build of SQLite has dbstat.
SELECT name, round(sum(pgsize) / 1048576.0, 1) AS mb FROM dbstat
  WHERE name IN ('ARCUST', 'ARCUST_crv_search_data', 'places_data', 'crv_place', 'crv_place_p') GROUP BY name;
