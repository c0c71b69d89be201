-- Oracle's built-in functions with Oracle's meaning on PostgreSQL 15, for the
-- statements the dialect adapter writes for PostgreSQL (platform/server/DialectPostgres.cpp).
-- Native expressions carry what PostgreSQL already means the Oracle way
-- (numeric arithmetic, comparisons, windows); these functions carry the rest.
-- Plain SQL functions where possible, so the planner can inline them.
--
-- The session's national settings are custom settings, set per session by
-- KORVA.SET_NLS_PARAMETERS and read here with current_setting(name, true):
--   korva.nls_date_format        Oracle date format model of implicit date <-> text
--                                conversions; default 'DD-MON-RR'
--   korva.nls_numeric_characters decimal character, then group separator; default '.,'
--   korva.nls_date_language      'BRAZILIAN PORTUGUESE' for Portuguese month and day
--                                names; anything else for English
-- Errors carry the server's ORA- text as their message.
--
-- The loader makes the schema korva_rt and grants its use (PgServer.cpp);
-- this file only (re)defines the functions in it.

-- Functions name each other in any order.
SET check_function_bodies = off;

-- ---- national settings ----

CREATE OR REPLACE FUNCTION korva_rt.nls_date_format() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT coalesce(nullif(current_setting('korva.nls_date_format', true), ''), 'DD-MON-RR')
$$;

CREATE OR REPLACE FUNCTION korva_rt.decimal_char() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT coalesce(substr(nullif(current_setting('korva.nls_numeric_characters', true), ''), 1, 1), '.')
$$;

CREATE OR REPLACE FUNCTION korva_rt.group_char() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT coalesce(substr(nullif(current_setting('korva.nls_numeric_characters', true), ''), 2, 1), ',')
$$;

CREATE OR REPLACE FUNCTION korva_rt.portuguese() RETURNS boolean
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT coalesce(upper(current_setting('korva.nls_date_language', true)) LIKE '%PORTUGUESE%', false)
$$;

-- ---- errors ----

-- STABLE, not IMMUTABLE: the planner must never run it ahead of time.
CREATE OR REPLACE FUNCTION korva_rt.raise_error(code text, message text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = code, MESSAGE = message;
END
$$;

-- ---- SYSDATE ----

-- The statement's time, to the second.
CREATE OR REPLACE FUNCTION korva_rt.sysdate() RETURNS timestamp(0)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CAST(statement_timestamp() AS timestamp(0))
$$;

-- ---- numbers as text ----

-- TO_CHAR(n) without a format: no trailing zeros, no leading zero before the
-- decimal character, the session's decimal character.
CREATE OR REPLACE FUNCTION korva_rt.to_char(n numeric) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN n = trunc(n) THEN trunc(n)::text
        ELSE replace(regexp_replace(trim_scale(n)::text, '^(-?)0\.', '\1.'), '.', korva_rt.decimal_char())
    END
$$;

CREATE OR REPLACE FUNCTION korva_rt.to_char(t text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT t
$$;

-- TO_CHAR(n, format). PostgreSQL writes the same models as Oracle (9, 0, FM,
-- S, MI, '#' on overflow); D and G come out as '.' and ',' and are turned
-- into the session's characters. Plain SQL, so it is inlined in a report's rows.
CREATE OR REPLACE FUNCTION korva_rt.to_char(n numeric, fmt text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN n IS NULL THEN NULL
        WHEN fmt IS NULL THEN korva_rt.to_char(n)
        WHEN fmt ~* '[^0-9,.$DGSMIPRFLVBE"]' THEN korva_rt.raise_error('22023', 'ORA-01481: invalid number format model')
        -- Oracle fills the sign's place with '#' too.
        WHEN strpos(to_char(n, fmt), '#') > 0 THEN repeat('#', length(to_char(n, fmt)))
        WHEN fmt ~* '[DG]' THEN translate(to_char(n, fmt), '.,', korva_rt.decimal_char() || korva_rt.group_char())
        ELSE nullif(to_char(n, fmt), '')
    END
$$;

CREATE OR REPLACE FUNCTION korva_rt.to_char(t text, fmt text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT korva_rt.to_char(korva_rt.to_number(t), fmt)
$$;

-- ---- text as numbers ----

CREATE OR REPLACE FUNCTION korva_rt.to_number(n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT n
$$;

-- Text to number with the session's decimal character; ORA-01722 otherwise.
CREATE OR REPLACE FUNCTION korva_rt.to_number(t text) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN t IS NULL THEN NULL
        WHEN btrim(t) ~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' AND korva_rt.decimal_char() = '.'
            THEN btrim(t)::numeric
        WHEN korva_rt.decimal_char() <> '.' AND strpos(t, '.') = 0
             AND replace(btrim(t), korva_rt.decimal_char(), '.') ~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$'
            THEN replace(btrim(t), korva_rt.decimal_char(), '.')::numeric
        ELSE korva_rt.raise_error('22P02', 'ORA-01722: invalid number')::numeric
    END
$$;

-- With a format: its G and ',' group, its D and '.' separate the decimals.
CREATE OR REPLACE FUNCTION korva_rt.to_number(t text, fmt text) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    s text := btrim(t);
    dec text := CASE WHEN fmt ~* 'D' THEN korva_rt.decimal_char() ELSE '.' END;
    grp text := CASE WHEN fmt ~* 'G' THEN korva_rt.group_char() ELSE ',' END;
BEGIN
    IF t IS NULL THEN
        RETURN NULL;
    END IF;
    IF fmt IS NULL THEN
        RETURN korva_rt.to_number(t);
    END IF;
    s := replace(s, grp, '');
    s := replace(s, dec, '.');
    IF s !~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)$' THEN
        RAISE EXCEPTION USING ERRCODE = '22P02', MESSAGE = 'ORA-01722: invalid number';
    END IF;
    RETURN s::numeric;
END
$$;

-- ---- dates as text and back ----

-- A date format model of Oracle as PostgreSQL's: RR years, and month and day
-- names written out in the session's language.
CREATE OR REPLACE FUNCTION korva_rt.to_char(d timestamp, fmt text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    f text := coalesce(fmt, korva_rt.nls_date_format());
    months_pt text[] := ARRAY['janeiro','fevereiro','março','abril','maio','junho','julho','agosto','setembro','outubro','novembro','dezembro'];
    days_pt text[] := ARRAY['domingo','segunda-feira','terça-feira','quarta-feira','quinta-feira','sexta-feira','sábado'];
    m text;
    dn text;
BEGIN
    IF d IS NULL THEN
        RETURN NULL;
    END IF;
    f := replace(replace(f, 'RRRR', 'YYYY'), 'RR', 'YY');
    IF korva_rt.portuguese() AND f ~* '(MON|DAY|DY)' THEN
        m := months_pt[extract(month FROM d)::int];
        dn := days_pt[extract(dow FROM d)::int + 1];
        f := replace(f, 'MONTH', '"' || upper(m) || '"');
        f := replace(f, 'Month', '"' || initcap(m) || '"');
        f := replace(f, 'month', '"' || m || '"');
        f := replace(f, 'MON', '"' || upper(left(m, 3)) || '"');
        f := replace(f, 'Mon', '"' || initcap(left(m, 3)) || '"');
        f := replace(f, 'mon', '"' || left(m, 3) || '"');
        f := replace(f, 'DAY', '"' || upper(dn) || '"');
        f := replace(f, 'Day', '"' || initcap(dn) || '"');
        f := replace(f, 'DY', '"' || upper(left(dn, 3)) || '"');
        f := replace(f, 'Dy', '"' || initcap(left(dn, 3)) || '"');
    END IF;
    RETURN nullif(to_char(d, f), '');
END
$$;

CREATE OR REPLACE FUNCTION korva_rt.to_char(d timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT korva_rt.date_text(d)
$$;

-- A date as the server turns it into text implicitly: the session's date format.
CREATE OR REPLACE FUNCTION korva_rt.date_text(d timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE korva_rt.nls_date_format()
        WHEN 'DD/MM/YYYY' THEN to_char(d, 'DD/MM/YYYY')
        ELSE korva_rt.to_char(d, korva_rt.nls_date_format())
    END
$$;

CREATE OR REPLACE FUNCTION korva_rt.to_date(d timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CAST(d AS timestamp(0))
$$;

CREATE OR REPLACE FUNCTION korva_rt.to_date(d timestamp, fmt text) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CAST(d AS timestamp(0))
$$;

-- Text read with a format (the session's when none), to the second.
CREATE OR REPLACE FUNCTION korva_rt.to_date(t text, fmt text) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    f text := coalesce(fmt, korva_rt.nls_date_format());
BEGIN
    IF t IS NULL THEN
        RETURN NULL;
    END IF;
    f := replace(replace(f, 'RRRR', 'YYYY'), 'RR', 'YY');
    RETURN CAST(to_timestamp(t, f) AS timestamp(0));
EXCEPTION
    WHEN invalid_datetime_format OR datetime_field_overflow OR invalid_parameter_value THEN
        RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = 'ORA-01861: literal does not match format string';
END
$$;

-- Without a format a date value written as text ("YYYY-MM-DD HH:MM:SS") is
-- taken as it is; anything else is read with the session's format.
CREATE OR REPLACE FUNCTION korva_rt.to_date(t text) RETURNS timestamp(0)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN t ~ '^\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2})?$' THEN CAST(t AS timestamp(0))
        ELSE korva_rt.to_date(t, NULL::text)
    END
$$;

-- ---- ROUND and TRUNC ----

CREATE OR REPLACE FUNCTION korva_rt.round(n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(n) $$;
CREATE OR REPLACE FUNCTION korva_rt.round(n numeric, places numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(n, trunc(places)::int) $$;
CREATE OR REPLACE FUNCTION korva_rt.trunc(n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(n) $$;
CREATE OR REPLACE FUNCTION korva_rt.trunc(n numeric, places numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc(n, trunc(places)::int) $$;

-- TRUNC(date, unit): the start of the day, month, year ... holding it.
CREATE OR REPLACE FUNCTION korva_rt.trunc(d timestamp, unit text) RETURNS timestamp(0)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    u text := upper(coalesce(unit, 'DD'));
BEGIN
    RETURN CASE
        WHEN u IN ('DD', 'DDD', 'J') THEN date_trunc('day', d)
        WHEN u IN ('MM', 'MON', 'MONTH', 'RM') THEN date_trunc('month', d)
        WHEN u IN ('YYYY', 'YYY', 'YY', 'Y', 'YEAR', 'SYYYY', 'SYEAR', 'RRRR', 'RR') THEN date_trunc('year', d)
        WHEN u = 'Q' THEN date_trunc('quarter', d)
        WHEN u IN ('IW') THEN date_trunc('week', d)
        WHEN u IN ('D', 'DY', 'DAY') THEN date_trunc('day', d) - extract(dow FROM d)::int * interval '1 day'
        WHEN u IN ('HH', 'HH12', 'HH24') THEN date_trunc('hour', d)
        WHEN u = 'MI' THEN date_trunc('minute', d)
        ELSE korva_rt.raise_error('22023', 'ORA-01899: bad precision specifier')::timestamp
    END;
END
$$;

CREATE OR REPLACE FUNCTION korva_rt.trunc(d timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT date_trunc('day', d) $$;

-- ROUND(date, unit): to the nearer start, as Oracle rounds (noon, the 16th, July).
CREATE OR REPLACE FUNCTION korva_rt.round(d timestamp, unit text) RETURNS timestamp(0)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    u text := upper(coalesce(unit, 'DD'));
BEGIN
    RETURN CASE
        WHEN u IN ('DD', 'DDD', 'J') THEN date_trunc('day', d + interval '12 hours')
        WHEN u IN ('MM', 'MON', 'MONTH', 'RM') THEN
            date_trunc('month', d) + CASE WHEN extract(day FROM d) >= 16 THEN interval '1 month' ELSE interval '0' END
        WHEN u IN ('YYYY', 'YYY', 'YY', 'Y', 'YEAR', 'SYYYY', 'SYEAR', 'RRRR', 'RR') THEN
            date_trunc('year', d) + CASE WHEN extract(month FROM d) >= 7 THEN interval '1 year' ELSE interval '0' END
        WHEN u IN ('HH', 'HH12', 'HH24') THEN date_trunc('hour', d + interval '30 minutes')
        WHEN u = 'MI' THEN date_trunc('minute', d + interval '30 seconds')
        ELSE korva_rt.trunc(d, unit)
    END;
END
$$;

CREATE OR REPLACE FUNCTION korva_rt.round(d timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT date_trunc('day', d + interval '12 hours') $$;

-- ---- texts ----

-- SUBSTR: position 0 is 1, a negative one counts from the end, a length
-- below 1 gives null, and so does an empty result.
CREATE OR REPLACE FUNCTION korva_rt.substr(s text, pos numeric, len numeric DEFAULT NULL) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN s IS NULL OR pos IS NULL THEN NULL
        WHEN len IS NOT NULL AND trunc(len) < 1 THEN NULL
        WHEN trunc(pos) < 0 AND -trunc(pos) > length(s) THEN NULL
        ELSE nullif(substr(s,
                           CASE WHEN trunc(pos) < 0 THEN length(s) + trunc(pos)::int + 1
                                WHEN trunc(pos) = 0 THEN 1 ELSE trunc(pos)::int END,
                           coalesce(trunc(len)::int, length(s) + 1)), '')
    END
$$;

-- INSTR(s, sub, position, occurrence); a negative position searches backwards from the end.
CREATE OR REPLACE FUNCTION korva_rt.instr(s text, sub text, pos numeric DEFAULT 1, occurrence numeric DEFAULT 1) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    p int := trunc(pos)::int;
    n int := trunc(occurrence)::int;
    found int := 0;
    i int;
BEGIN
    IF s IS NULL OR sub IS NULL OR pos IS NULL OR occurrence IS NULL THEN
        RETURN NULL;
    END IF;
    IF p = 0 THEN
        RETURN 0;
    END IF;
    IF n < 1 THEN
        RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = format('ORA-01428: argument ''%s'' is out of range', n);
    END IF;
    IF p > 0 THEN
        i := p;
        WHILE i <= length(s) - length(sub) + 1 LOOP
            IF substr(s, i, length(sub)) = sub THEN
                found := found + 1;
                IF found = n THEN
                    RETURN i;
                END IF;
            END IF;
            i := i + 1;
        END LOOP;
    ELSE
        i := least(length(s) + p + 1, length(s) - length(sub) + 1);
        WHILE i >= 1 LOOP
            IF substr(s, i, length(sub)) = sub THEN
                found := found + 1;
                IF found = n THEN
                    RETURN i;
                END IF;
            END IF;
            i := i - 1;
        END LOOP;
    END IF;
    RETURN 0;
END
$$;

-- REPLACE: a null search text leaves the text as it is; a null replacement removes.
CREATE OR REPLACE FUNCTION korva_rt.replace(s text, search text, replacement text DEFAULT NULL) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN search IS NULL THEN s ELSE nullif(replace(s, search, coalesce(replacement, '')), '') END
$$;

-- ---- numbers ----

-- MOD(a, 0) is a.
CREATE OR REPLACE FUNCTION korva_rt.mod(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN b = 0 THEN a ELSE mod(a, b) END
$$;

-- ---- dates ----

-- ADD_MONTHS: the last day of a month goes to the last day of the other.
CREATE OR REPLACE FUNCTION korva_rt.add_months(d timestamp, months numeric) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN d IS NULL OR months IS NULL THEN NULL
        WHEN date_trunc('day', d) = date_trunc('month', d) + interval '1 month' - interval '1 day'
            THEN date_trunc('month', d) + (trunc(months)::int + 1) * interval '1 month' - interval '1 day' + (d - date_trunc('day', d))
        ELSE d + trunc(months)::int * interval '1 month'
    END
$$;

CREATE OR REPLACE FUNCTION korva_rt.last_day(d timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT date_trunc('month', d) + interval '1 month' - interval '1 day' + (d - date_trunc('day', d))
$$;

