-- The customer search's walk table in blocks: the measured prototype of the layout the program
-- now keeps (platform/db/search.cpp, blockSql), kept for its figures.
--
-- One row per (trigram, block) in place of one per (trigram, customer): a block holds the row
-- ids of up to 64 customers holding the trigram (built 48 to a row), consecutive in the name
-- order, with the keys of its first (lo) and last (hi) customer. The blocks of a trigram do not
-- overlap, so walking them by (g, hi) and sorting each block's few rows by their own name key
-- (an incremental sort) gives the rows in name order:
--   first page      g = ?                                   ORDER BY hi, key
--   page down       g = ? AND hi > position                 ORDER BY hi, key
--   page up         g = ? AND hi <= (the first hi at or above the position)   ORDER BY hi DESC, key DESC
-- Where the text's rarest trigram is common, each block's ids are kept to those a second
-- trigram's blocks over the same range of names hold, before any customer row is read.
-- A change finds a trigram's block as the first whose hi is at or above the row's key (the
-- last block, its hi raised, for a key above them all); a block past 64 ids is split in two.
--
-- At 1,000,000 customers: 839 MB against the customer table's 569 MB (1.5x; the per-customer
-- entry table was 7,665 MB, 13.5x); every page of the benchmark's texts under 20 ms.
--
-- A change of a row costs about what the per-customer entries cost (at 1,000,000 customers an
-- address +1.5 ms, a name +5 ms over the bare update, against +1.0 and +4.7 ms): each changed
-- trigram still reads and writes one index page and one table page, now of a wider row.
--
-- Run as psql -v w=WALK -v blk=48 -v t='some text' against a company whose walk table is WALK
-- (its update trigger is turned off); the last part checks the text's first page, the next
-- and a page back up against the customer table.
-- Not handled here: a row added or removed, the fill beside the table, two writers splitting
-- one block at once (a writer whose row stays in its block must still lock that block).

-- ---- a row's line and its trigrams, as the search folds and numbers them ----
CREATE OR REPLACE FUNCTION wb_grams(l text) RETURNS integer[] LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$
  SELECT ARRAY(SELECT DISTINCT hashtext(substr(x, i, 3)) FROM (SELECT lower(l COLLATE "C.utf8") x) s, generate_series(1, length(x) - 2) i)
$f$;
CREATE OR REPLACE FUNCTION wb_line(r "ARCUST") RETURNS text LANGUAGE sql IMMUTABLE AS $f$
  SELECT r."CustomerName" || ' ' || r."Address" || CASE WHEN r."Address2" <> '' THEN ', ' || r."Address2" ELSE '' END || CASE WHEN r."City" <> '' THEN ', ' || r."City" ELSE '' END || CASE WHEN r."State" <> '' THEN ', ' || r."State" ELSE '' END || ' ' || r."Zip"
$f$;
-- ---- the blocks, made from the customers' trigrams ----
DROP TABLE IF EXISTS wb;
CREATE TABLE wb (g integer NOT NULL, hi_name text COLLATE "C" NOT NULL, hi_id integer NOT NULL, hi_rowid bigint NOT NULL,
  lo_name text COLLATE "C" NOT NULL, lo_id integer NOT NULL, lo_rowid bigint NOT NULL, ids bigint[] NOT NULL)
  WITH (fillfactor = 80, autovacuum_vacuum_scale_factor = 0.02, parallel_workers = 0);
INSERT INTO wb
SELECT y.g, a."crv_ci_CustomerName", a."CustomerID", a.crv_rowid, f."crv_ci_CustomerName", f."CustomerID", f.crv_rowid, y.ids
FROM (SELECT g, array_agg(r ORDER BY n, c, r) ids
      FROM (SELECT g, "crv_ci_CustomerName" n, "CustomerID" c, crv_rowid r,
                   (row_number() OVER (PARTITION BY g ORDER BY "crv_ci_CustomerName", "CustomerID", crv_rowid) - 1) / :blk AS b
            FROM (SELECT g, a."crv_ci_CustomerName", a."CustomerID", a.crv_rowid FROM "ARCUST" a CROSS JOIN LATERAL unnest(wb_grams(wb_line(a))) g) w) x
      GROUP BY g, b) y
JOIN "ARCUST" a ON a.crv_rowid = y.ids[cardinality(y.ids)]
JOIN "ARCUST" f ON f.crv_rowid = y.ids[1];
CREATE INDEX wb_walk ON wb (g, hi_name, hi_id, hi_rowid);
VACUUM ANALYZE wb;
SELECT count(*) AS blocks, sum(cardinality(ids)) AS entries, pg_size_pretty(pg_total_relation_size('wb')) total, pg_total_relation_size('wb')::float8 / pg_total_relation_size('"ARCUST"') AS ratio FROM wb;

-- ---- keeping them: a row's change ----
CREATE OR REPLACE FUNCTION wb_split(t tid) RETURNS void LANGUAGE plpgsql AS $f$
DECLARE b wb; s bigint[]; h int;
BEGIN
  SELECT * INTO b FROM wb WHERE ctid = t FOR UPDATE;
  s := ARRAY(SELECT a.crv_rowid FROM unnest(b.ids) e(id) JOIN "ARCUST" a ON a.crv_rowid = e.id ORDER BY a."crv_ci_CustomerName", a."CustomerID", a.crv_rowid);
  h := cardinality(s) / 2;
  INSERT INTO wb SELECT b.g, b.hi_name, b.hi_id, b.hi_rowid, a."crv_ci_CustomerName", a."CustomerID", a.crv_rowid, s[h + 1:]
    FROM "ARCUST" a WHERE a.crv_rowid = s[h + 1];
  UPDATE wb SET ids = s[1:h], hi_name = a."crv_ci_CustomerName", hi_id = a."CustomerID", hi_rowid = a.crv_rowid
    FROM "ARCUST" a WHERE wb.ctid = t AND a.crv_rowid = s[h];
END $f$;
CREATE OR REPLACE FUNCTION wb_au() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE big tid[]; had integer[]; o integer[]; nw integer[]; moved integer[]; gone integer[]; come integer[]; t tid;
  on_ text := OLD."crv_ci_CustomerName"; oc integer := OLD."CustomerID"; r bigint := OLD.crv_rowid;
  nn text := NEW."crv_ci_CustomerName"; nc integer := NEW."CustomerID";
BEGIN
  o := ARRAY(SELECT DISTINCT hashtext(substr(x, i, 3)) FROM (SELECT lower((OLD."CustomerName" || ' ' || OLD."Address" || CASE WHEN OLD."Address2" <> '' THEN ', ' || OLD."Address2" ELSE '' END || CASE WHEN OLD."City" <> '' THEN ', ' || OLD."City" ELSE '' END || CASE WHEN OLD."State" <> '' THEN ', ' || OLD."State" ELSE '' END || ' ' || OLD."Zip") COLLATE "C.utf8") x) s, generate_series(1, length(x) - 2) i);
  nw := ARRAY(SELECT DISTINCT hashtext(substr(x, i, 3)) FROM (SELECT lower((NEW."CustomerName" || ' ' || NEW."Address" || CASE WHEN NEW."Address2" <> '' THEN ', ' || NEW."Address2" ELSE '' END || CASE WHEN NEW."City" <> '' THEN ', ' || NEW."City" ELSE '' END || CASE WHEN NEW."State" <> '' THEN ', ' || NEW."State" ELSE '' END || ' ' || NEW."Zip") COLLATE "C.utf8") x) s, generate_series(1, length(x) - 2) i);
  IF (on_, oc) = (nn, nc) THEN
    gone := ARRAY(SELECT unnest(o) EXCEPT SELECT unnest(nw));
    come := ARRAY(SELECT unnest(nw) EXCEPT SELECT unnest(o));
  ELSE
    -- a kept trigram whose block holds the new place as well needs nothing
    moved := ARRAY(SELECT k.g FROM (SELECT unnest(o) INTERSECT SELECT unnest(nw)) k(g) CROSS JOIN LATERAL
      (SELECT ctid, lo_name, lo_id, lo_rowid, hi_name, hi_id, hi_rowid FROM wb WHERE wb.g = k.g AND (hi_name, hi_id, hi_rowid) >= (on_, oc, r) ORDER BY hi_name, hi_id, hi_rowid LIMIT 1) b
      WHERE NOT ((nn, nc, r) >= (b.lo_name, b.lo_id, b.lo_rowid) AND (nn, nc, r) <= (b.hi_name, b.hi_id, b.hi_rowid)));
    gone := ARRAY(SELECT unnest(o) EXCEPT SELECT unnest(nw) UNION SELECT unnest(moved));
    come := ARRAY(SELECT unnest(nw) EXCEPT SELECT unnest(o) UNION SELECT unnest(moved));
  END IF;
  IF cardinality(gone) > 0 THEN
    UPDATE wb SET ids = array_remove(ids, r) WHERE ctid = ANY (ARRAY(SELECT (SELECT ctid FROM wb x WHERE x.g = k.g AND (x.hi_name, x.hi_id, x.hi_rowid) >= (on_, oc, r) ORDER BY x.hi_name, x.hi_id, x.hi_rowid LIMIT 1) FROM unnest(gone) k(g)));
  END IF;
  IF cardinality(come) > 0 THEN
    WITH u AS (UPDATE wb SET ids = ids || r,
      lo_name = CASE WHEN (nn, nc, r) < (lo_name, lo_id, lo_rowid) THEN nn ELSE lo_name END,
      lo_id = CASE WHEN (nn, nc, r) < (lo_name, lo_id, lo_rowid) THEN nc ELSE lo_id END,
      lo_rowid = CASE WHEN (nn, nc, r) < (lo_name, lo_id, lo_rowid) THEN r ELSE lo_rowid END,
      hi_name = CASE WHEN (nn, nc, r) > (hi_name, hi_id, hi_rowid) THEN nn ELSE hi_name END,
      hi_id = CASE WHEN (nn, nc, r) > (hi_name, hi_id, hi_rowid) THEN nc ELSE hi_id END,
      hi_rowid = CASE WHEN (nn, nc, r) > (hi_name, hi_id, hi_rowid) THEN r ELSE hi_rowid END
    WHERE ctid = ANY (ARRAY(SELECT coalesce((SELECT ctid FROM wb x WHERE x.g = k.g AND (x.hi_name, x.hi_id, x.hi_rowid) >= (nn, nc, r) ORDER BY x.hi_name, x.hi_id, x.hi_rowid LIMIT 1),
                                            (SELECT ctid FROM wb x WHERE x.g = k.g ORDER BY x.hi_name DESC, x.hi_id DESC, x.hi_rowid DESC LIMIT 1)) FROM unnest(come) k(g)))
      RETURNING ctid, g, cardinality(ids) AS c)
    SELECT array_agg(ctid) FILTER (WHERE c > 64), array_agg(g) INTO big, had FROM u;
    -- a trigram no row held before
    IF cardinality(had) IS DISTINCT FROM cardinality(come) THEN
      INSERT INTO wb SELECT k.g, nn, nc, r, nn, nc, r, ARRAY[r] FROM unnest(come) k(g) WHERE NOT k.g = ANY (coalesce(had, '{}'));
    END IF;
  END IF;
  RETURN NULL;
END $f$;

-- Blocks past 64 ids are split once every row of the statement is entered: a split sorts a
-- block's ids by their rows' keys, which only then agree with where the rows' ids stand.
CREATE INDEX IF NOT EXISTS wb_full ON wb (g) WHERE cardinality(ids) > 64;
CREATE OR REPLACE FUNCTION wb_as() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE t tid;
BEGIN
  LOOP
    SELECT ctid INTO t FROM wb WHERE cardinality(ids) > 64 ORDER BY g LIMIT 1;
    EXIT WHEN NOT FOUND;
    PERFORM wb_split(t);
  END LOOP;
  RETURN NULL;
END $f$;
DROP TRIGGER IF EXISTS wb_as ON "ARCUST";
CREATE TRIGGER wb_as AFTER UPDATE ON "ARCUST" FOR EACH STATEMENT EXECUTE FUNCTION wb_as();

\set wau :w '_au'
ALTER TABLE "ARCUST" DISABLE TRIGGER :"wau";
DROP TRIGGER IF EXISTS wb_au ON "ARCUST";
CREATE TRIGGER wb_au AFTER UPDATE OF "Address", "Address2", "City", "CustomerID", "CustomerName", "State", "Zip" ON "ARCUST" FOR EACH ROW
  WHEN (OLD."Address" IS DISTINCT FROM NEW."Address" OR OLD."Address2" IS DISTINCT FROM NEW."Address2" OR OLD."City" IS DISTINCT FROM NEW."City" OR OLD."CustomerID" IS DISTINCT FROM NEW."CustomerID" OR OLD."CustomerName" IS DISTINCT FROM NEW."CustomerName" OR OLD."State" IS DISTINCT FROM NEW."State" OR OLD."Zip" IS DISTINCT FROM NEW."Zip")
  EXECUTE FUNCTION wb_au();

-- ---- the three pages of a text, checked ----
\set line '(((r."CustomerName" || '' '' || r."Address" || CASE WHEN r."Address2" <> '''' THEN '', '' || r."Address2" ELSE '''' END || CASE WHEN r."City" <> '''' THEN '', '' || r."City" ELSE '''' END || CASE WHEN r."State" <> '''' THEN '', '' || r."State" ELSE '''' END || '' '' || r."Zip") || '''') COLLATE "C.utf8")'
\set hi '(b.hi_name, b.hi_id, b.hi_rowid)'
\set key '(r."crv_ci_CustomerName", r."CustomerID", r.crv_rowid)'
SELECT '%' || :'t' || '%' AS pat \gset
WITH t AS (SELECT hashtext(substr(l, i, 3)) g, min(i) p FROM (SELECT lower(:'t' COLLATE "C.utf8") l) x, generate_series(1, length(l) - 2) i GROUP BY 1),
c AS (SELECT t.g, t.p, (SELECT coalesce(sum(cardinality(ids)),0) FROM (SELECT ids FROM wb WHERE wb.g = t.g) s) n FROM t)
SELECT (array_agg(g ORDER BY n, p))[1] g1, (array_agg(p ORDER BY n, p))[1] p1, (array_agg(n ORDER BY n, p))[1] n1 FROM c \gset
WITH t AS (SELECT hashtext(substr(l, i, 3)) g, min(i) p FROM (SELECT lower(:'t' COLLATE "C.utf8") l) x, generate_series(1, length(l) - 2) i GROUP BY 1),
c AS (SELECT t.g, t.p, (SELECT coalesce(sum(cardinality(ids)),0) FROM (SELECT ids FROM wb WHERE wb.g = t.g) s) n FROM t)
SELECT coalesce((array_agg(g ORDER BY n, p) FILTER (WHERE abs(p - :p1) >= 3))[1], (array_agg(g ORDER BY n, p) FILTER (WHERE g <> :g1))[1], :g1) g2 FROM c \gset
\echo text :t g1 :g1 n1 :n1 g2 :g2
-- the ids of a block, kept to those the second trigram's blocks over the same range hold too where the first is common
\set ids 'CASE WHEN :n1 >= 2000 AND :g2 <> :g1 THEN ARRAY(SELECT unnest(b.ids) INTERSECT SELECT unnest(b2.ids) FROM wb b2 WHERE b2.g = :g2 AND (b2.hi_name, b2.hi_id, b2.hi_rowid) >= (b.lo_name, b.lo_id, b.lo_rowid) AND b2.hi_name <= coalesce((SELECT x.hi_name FROM wb x WHERE x.g = :g2 AND (x.hi_name, x.hi_id, x.hi_rowid) >= (b.hi_name, b.hi_id, b.hi_rowid) ORDER BY x.hi_name, x.hi_id, x.hi_rowid LIMIT 1), chr(1114111))) ELSE b.ids END'
\set from 'FROM wb b CROSS JOIN LATERAL unnest(:ids) e(id) JOIN LATERAL (SELECT * FROM "ARCUST" r WHERE r.crv_rowid = e.id OFFSET 0) r ON true'
DROP TABLE IF EXISTS p1; DROP TABLE IF EXISTS p2; DROP TABLE IF EXISTS p3;
\timing on
CREATE TEMP TABLE p1 AS SELECT row_number() OVER () n, * FROM (SELECT r."crv_ci_CustomerName" k1, r."CustomerID" k2, r.crv_rowid k3 :from
WHERE b.g = :g1 AND :line ILIKE (SELECT CAST(:'pat' AS text))
ORDER BY b.hi_name, b.hi_id, b.hi_rowid, r."crv_ci_CustomerName", r."CustomerID", r.crv_rowid LIMIT 50) z;
SELECT k1, k2, k3 FROM p1 ORDER BY n DESC LIMIT 1 \gset a_
CREATE TEMP TABLE p2 AS SELECT row_number() OVER () n, * FROM (SELECT r."crv_ci_CustomerName" k1, r."CustomerID" k2, r.crv_rowid k3 :from
WHERE b.g = :g1 AND :hi > (:'a_k1', :a_k2, :a_k3) AND :key > (:'a_k1', :a_k2, :a_k3) AND :line ILIKE (SELECT CAST(:'pat' AS text))
ORDER BY b.hi_name, b.hi_id, b.hi_rowid, r."crv_ci_CustomerName", r."CustomerID", r.crv_rowid LIMIT 50) z;
SELECT k1, k2, k3 FROM p2 ORDER BY n DESC LIMIT 1 \gset b_
CREATE TEMP TABLE p3 AS SELECT row_number() OVER () n, * FROM (SELECT r."crv_ci_CustomerName" k1, r."CustomerID" k2, r.crv_rowid k3 :from
WHERE b.g = :g1 AND :hi <= ((SELECT x.hi_name FROM wb x WHERE x.g = :g1 AND (x.hi_name, x.hi_id, x.hi_rowid) >= (:'b_k1', :b_k2, :b_k3) ORDER BY x.hi_name, x.hi_id, x.hi_rowid LIMIT 1),
   (SELECT x.hi_id FROM wb x WHERE x.g = :g1 AND (x.hi_name, x.hi_id, x.hi_rowid) >= (:'b_k1', :b_k2, :b_k3) ORDER BY x.hi_name, x.hi_id, x.hi_rowid LIMIT 1),
   (SELECT x.hi_rowid FROM wb x WHERE x.g = :g1 AND (x.hi_name, x.hi_id, x.hi_rowid) >= (:'b_k1', :b_k2, :b_k3) ORDER BY x.hi_name, x.hi_id, x.hi_rowid LIMIT 1))
  AND :key < (:'b_k1', :b_k2, :b_k3) AND :line ILIKE (SELECT CAST(:'pat' AS text))
ORDER BY b.hi_name DESC, b.hi_id DESC, b.hi_rowid DESC, r."crv_ci_CustomerName" DESC, r."CustomerID" DESC, r.crv_rowid DESC LIMIT 50) z;
\timing off
-- the same three pages straight from the customer table, for the check
SELECT (SELECT count(*) FROM p1) c1, (SELECT count(*) FROM p2) c2, (SELECT count(*) FROM p3) c3 \gset
SELECT (SELECT array_agg(k3 ORDER BY n) FROM p1) IS NOT DISTINCT FROM (SELECT array_agg(crv_rowid) FROM (SELECT r.crv_rowid FROM "ARCUST" r WHERE :line ILIKE :'pat' ORDER BY r."crv_ci_CustomerName", r."CustomerID", r.crv_rowid LIMIT 50) q) ok1,
 (SELECT array_agg(k3 ORDER BY n) FROM p2) IS NOT DISTINCT FROM (SELECT array_agg(crv_rowid) FROM (SELECT r.crv_rowid FROM "ARCUST" r WHERE :line ILIKE :'pat' AND :key > (:'a_k1', :a_k2, :a_k3) ORDER BY r."crv_ci_CustomerName", r."CustomerID", r.crv_rowid LIMIT 50) q) ok2,
 (SELECT array_agg(k3 ORDER BY n) FROM p3) IS NOT DISTINCT FROM (SELECT array_agg(crv_rowid) FROM (SELECT r.crv_rowid FROM "ARCUST" r WHERE :line ILIKE :'pat' AND :key < (:'b_k1', :b_k2, :b_k3) ORDER BY r."crv_ci_CustomerName" DESC, r."CustomerID" DESC, r.crv_rowid DESC LIMIT 50) q) ok3, :c1 c1, :c2 c2, :c3 c3;
