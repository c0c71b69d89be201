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

-- VOLATILE: the planner must never run it ahead of time, not even to
-- estimate a condition, or a statement would fail on rows it never reads.
CREATE OR REPLACE FUNCTION korva_rt.raise_error(code text, message text) RETURNS text
LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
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

-- 10 to the power k, exactly (power() of numeric keeps few digits below 1).
CREATE OR REPLACE FUNCTION korva_rt.ten(k int) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ('1e' || k)::numeric $$;

-- floor(log10(|n|)) exactly (log() of numeric may round up to the next whole number).
CREATE OR REPLACE FUNCTION korva_rt.exponent(n numeric) RETURNS int
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN abs(n) < korva_rt.ten(e) THEN e - 1 WHEN abs(n) >= korva_rt.ten(e + 1) THEN e + 1 ELSE e END
    FROM (SELECT floor(log(abs(n)))::int AS e) AS l
$$;

-- A number as the embedded server keeps a computed one: 15 significant
-- digits (Decimal.h), nothing below NUMBER's smallest, ORA-01426 beyond its largest.
CREATE OR REPLACE FUNCTION korva_rt.decimal15(n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN n IS NULL THEN NULL
        WHEN n = 0 OR abs(n) < 1e-130 THEN 0
        WHEN abs(n) >= 1e126 THEN korva_rt.raise_error('22003', 'ORA-01426: numeric overflow')::numeric
        WHEN abs(n) < 4.5e15 AND n = trunc(n) THEN n
        ELSE trim_scale(round(n, 14 - korva_rt.exponent(n)))
    END
$$;

-- a * b and a / b: the result to 15 significant digits, as on the embedded server.
CREATE OR REPLACE FUNCTION korva_rt.mul(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT korva_rt.decimal15(a * b) $$;

CREATE OR REPLACE FUNCTION korva_rt.div(a numeric, b numeric) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN b = 0 THEN korva_rt.raise_error('22012', 'ORA-01476: divisor is equal to zero')::numeric
        ELSE korva_rt.decimal15(a / b)
    END
$$;

-- POWER: zero to a negative power overflows, a negative base takes whole
-- exponents only (ORA-01428 otherwise); the result to 15 significant digits.
CREATE OR REPLACE FUNCTION korva_rt.power(a numeric, b numeric) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN a IS NULL OR b IS NULL THEN NULL
        WHEN a = 0 AND b < 0 THEN korva_rt.raise_error('22003', 'ORA-01426: numeric overflow')::numeric
        WHEN a < 0 AND b <> trunc(b)
            THEN korva_rt.raise_error('22023', format('ORA-01428: argument ''%s'' is out of range', korva_rt.to_char(a)))::numeric
        WHEN a <> 0 AND abs(b * log(abs(a))) > 130 AND (abs(a) > 1) = (b > 0)
            THEN korva_rt.raise_error('22003', 'ORA-01426: numeric overflow')::numeric
        WHEN a <> 0 AND abs(b * log(abs(a))) > 140 THEN 0
        -- A negative power as a quotient, which PostgreSQL works to 16 digits at least.
        WHEN b < 0 THEN korva_rt.decimal15(1 / power(a, -b))
        ELSE korva_rt.decimal15(power(a, b))
    END
$$;

-- TO_CHAR(n) without a format: at most 15 significant digits (what the
-- number type keeps), no trailing zeros, no leading zero before the decimal
-- character, the session's decimal character; an exponent from 1E40 on.
-- Whole numbers of 64 bits are written whole, as the embedded server keeps them.
CREATE OR REPLACE FUNCTION korva_rt.to_char(n numeric) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN n = trunc(n) AND abs(n) < 9.2e18 THEN trunc(n)::text
        ELSE korva_rt.number_text(n)
    END
$$;

CREATE OR REPLACE FUNCTION korva_rt.number_text(n numeric) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    e int;
    r numeric;
    digits text;
    out text;
BEGIN
    IF n IS NULL THEN
        RETURN NULL;
    END IF;
    IF n = 0 THEN
        RETURN '0';
    END IF;
    e := korva_rt.exponent(n);
    r := round(abs(n), 14 - e);
    IF r >= korva_rt.ten(e + 1) THEN
        e := e + 1;
    END IF;
    -- The significant digits, without trailing zeros.
    digits := rtrim(replace(trim_scale(r * korva_rt.ten(14 - e))::text, '.', ''), '0');
    digits := left(digits, 15);
    IF e >= 40 OR e < -40 THEN
        out := left(digits, 1) || CASE WHEN length(digits) > 1 THEN korva_rt.decimal_char() || substr(digits, 2) ELSE '' END
            || 'E' || CASE WHEN e < 0 THEN '-' ELSE '+' END || lpad(abs(e)::text, 2, '0');
    ELSIF e < 0 THEN
        out := korva_rt.decimal_char() || repeat('0', -e - 1) || digits;
    ELSIF e + 1 >= length(digits) THEN
        out := digits || repeat('0', e + 1 - length(digits));
    ELSE
        out := left(digits, e + 1) || korva_rt.decimal_char() || substr(digits, e + 2);
    END IF;
    RETURN CASE WHEN n < 0 THEN '-' ELSE '' END || out;
END
$$;

CREATE OR REPLACE FUNCTION korva_rt.to_char(t text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT t
$$;

-- TO_CHAR(n, format). PostgreSQL writes the same models as Oracle (9, 0, FM,
-- S, MI, EEEE); D and G come out as '.' and ',' and are turned into the
-- session's characters. A number that does not fit fills the field's width
-- (its digits, separators, exponent and one place for the sign) with '#'.
-- Plain SQL, so it is inlined in a report's rows.
CREATE OR REPLACE FUNCTION korva_rt.to_char(n numeric, fmt text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN n IS NULL THEN NULL
        WHEN fmt IS NULL THEN korva_rt.to_char(n)
        WHEN upper(fmt) !~ '^(FM)?S?([09][09,G]*)?([.D][09]*)?(EEEE)?(S|MI)?$'
             OR upper(fmt) ~ '^(FM)?S.*(S|MI)$' OR upper(fmt) !~ '[09]'
             OR upper(fmt) ~ 'EEEE' AND (upper(fmt) ~ '[,G]|^(FM)?S|EEEE.' OR upper(fmt) !~ '^(FM)?[09]')
            THEN korva_rt.raise_error('22023', 'ORA-01481: invalid number format model')
        WHEN upper(fmt) ~ 'EEEE' THEN korva_rt.scientific(n, upper(fmt))
        WHEN strpos(to_char(n, upper(fmt)), '#') > 0
            THEN repeat('#', length(regexp_replace(regexp_replace(upper(fmt), '^FM', ''), '^S|S$|MI$', '', 'g')) + 1)
        WHEN fmt ~* '[DG]' THEN translate(to_char(n, upper(fmt)), '.,', korva_rt.decimal_char() || korva_rt.group_char())
        ELSE nullif(to_char(n, upper(fmt)), '')
    END
$$;

-- A number in scientific notation under a model checked above ('9.99EEEE',
-- 'FM9.9EEEE'): one digit before the decimal character, as many after it as
-- the model has, the exponent in two digits at least.
CREATE OR REPLACE FUNCTION korva_rt.scientific(n numeric, fmt text) RETURNS text
LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
DECLARE
    decimals int := length(coalesce(substring(fmt FROM '[.D]([09]*)EEEE'), ''));
    e int := 0;
    m numeric := 0;
    out text;
BEGIN
    IF n <> 0 THEN
        e := korva_rt.exponent(n);
        m := round(abs(n) / korva_rt.ten(e), decimals);
        IF m >= 10 THEN
            e := e + 1;
            m := round(abs(n) / korva_rt.ten(e), decimals);
        END IF;
    END IF;
    out := trunc(m)::text;
    IF fmt ~ '[.D]' THEN
        out := out || CASE WHEN fmt ~ 'D' THEN korva_rt.decimal_char() ELSE '.' END
            || lpad(((m - trunc(m)) * korva_rt.ten(decimals))::numeric(1000, 0)::text, decimals, '0');
    END IF;
    out := out || 'E' || CASE WHEN e < 0 THEN '-' ELSE '+' END || lpad(abs(e)::text, 2, '0');
    IF n < 0 THEN
        RETURN '-' || out;
    END IF;
    RETURN CASE WHEN fmt ~ '^FM' THEN out ELSE ' ' || out END;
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
LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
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

-- The elements of a date format model, cut as the embedded server cuts them
-- (OracleText.cpp): each 'CODE:as written', literals '"' followed by their text.
CREATE OR REPLACE FUNCTION korva_rt.date_elements(fmt text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    words text[] := ARRAY['YYYY','RRRR','MONTH','HH24','HH12','A.M.','P.M.','YYY','DDD','DAY','MON','RR','YY',
                          'MM','DD','DY','HH','MI','SS','AM','PM','FM','Q','D','Y','J'];
    codes text[] := ARRAY['YYYY','RRRR','MONTH','HH24','HH12','AMDOT','AMDOT','YYY','DDD','DAY','MON','RR','YY',
                          'MM','DD','DY','HH12','MI','SS','AM','AM','FM','Q','D','Y','J'];
    up text := upper(fmt);
    n int := length(fmt);
    i int := 1;
    c text;
    e int;
    k int;
    found boolean;
    out text[] := '{}';
BEGIN
    WHILE i <= n LOOP
        c := substr(fmt, i, 1);
        IF c = '"' THEN
            e := strpos(substr(fmt, i + 1), '"');
            IF e = 0 THEN
                RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = 'ORA-01821: date format not recognized';
            END IF;
            out := out || ('"' || substr(fmt, i + 1, e - 1));
            i := i + e + 1;
            CONTINUE;
        END IF;
        IF c !~ '^[[:alpha:]]$' THEN
            IF c ~ '^[0-9]$' THEN
                RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = 'ORA-01821: date format not recognized';
            END IF;
            out := out || ('"' || c);
            i := i + 1;
            CONTINUE;
        END IF;
        found := false;
        FOR k IN 1 .. array_length(words, 1) LOOP
            IF substr(up, i, length(words[k])) = words[k] THEN
                out := out || (codes[k] || ':' || substr(fmt, i, length(words[k])));
                i := i + length(words[k]);
                found := true;
                EXIT;
            END IF;
        END LOOP;
        IF NOT found THEN
            RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = 'ORA-01821: date format not recognized';
        END IF;
    END LOOP;
    RETURN out;
END
$$;

-- The names of months (MONTH), their abbreviations (MON), of days from
-- Sunday (DAY) and theirs (DY), in capitals, in the session's language.
CREATE OR REPLACE FUNCTION korva_rt.date_names(element text) RETURNS text[]
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN korva_rt.portuguese() THEN CASE element
            WHEN 'MONTH' THEN ARRAY['JANEIRO','FEVEREIRO','MARÇO','ABRIL','MAIO','JUNHO','JULHO','AGOSTO','SETEMBRO','OUTUBRO','NOVEMBRO','DEZEMBRO']
            WHEN 'MON' THEN ARRAY['JAN','FEV','MAR','ABR','MAI','JUN','JUL','AGO','SET','OUT','NOV','DEZ']
            WHEN 'DAY' THEN ARRAY['DOMINGO','SEGUNDA-FEIRA','TERÇA-FEIRA','QUARTA-FEIRA','QUINTA-FEIRA','SEXTA-FEIRA','SÁBADO']
            ELSE ARRAY['DOM','SEG','TER','QUA','QUI','SEX','SÁB'] END
        ELSE CASE element
            WHEN 'MONTH' THEN ARRAY['JANUARY','FEBRUARY','MARCH','APRIL','MAY','JUNE','JULY','AUGUST','SEPTEMBER','OCTOBER','NOVEMBER','DECEMBER']
            WHEN 'MON' THEN ARRAY['JAN','FEB','MAR','APR','MAY','JUN','JUL','AUG','SEP','OCT','NOV','DEC']
            WHEN 'DAY' THEN ARRAY['SUNDAY','MONDAY','TUESDAY','WEDNESDAY','THURSDAY','FRIDAY','SATURDAY']
            ELSE ARRAY['SUN','MON','TUE','WED','THU','FRI','SAT'] END
    END
$$;

-- A month's or day's name in the letter case its element was written in:
-- 'month' all small, 'Month' capitalised, 'MONTH' in capitals.
CREATE OR REPLACE FUNCTION korva_rt.name_case(name text, written text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN written = '' OR substr(written, 1, 1) <> upper(substr(written, 1, 1)) THEN lower(name)
        WHEN length(written) > 1 AND substr(written, 2, 1) <> upper(substr(written, 2, 1))
            THEN substr(name, 1, 1) || lower(substr(name, 2))
        ELSE name
    END
$$;

-- TO_CHAR(date, format), element by element as the embedded server writes it:
-- FM toggles the padding, names in the session's language.
CREATE OR REPLACE FUNCTION korva_rt.to_char(d timestamp, fmt text) RETURNS text
LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
DECLARE
    pt boolean := korva_rt.portuguese();
    months text[] := korva_rt.date_names('MONTH');
    abbrs text[] := korva_rt.date_names('MON');
    days text[] := korva_rt.date_names('DAY');
    dys text[] := korva_rt.date_names('DY');
    y int;
    mo int;
    dd int;
    h int;
    mi int;
    ss int;
    dow int;
    el text;
    code text;
    w text;
    fm boolean := false;
    out text := '';
BEGIN
    IF d IS NULL THEN
        RETURN NULL;
    END IF;
    y := extract(year FROM d);
    mo := extract(month FROM d);
    dd := extract(day FROM d);
    h := extract(hour FROM d);
    mi := extract(minute FROM d);
    ss := extract(second FROM d);
    dow := extract(dow FROM d);
    FOREACH el IN ARRAY korva_rt.date_elements(coalesce(fmt, korva_rt.nls_date_format())) LOOP
        IF left(el, 1) = '"' THEN
            out := out || substr(el, 2);
            CONTINUE;
        END IF;
        code := split_part(el, ':', 1);
        w := substr(el, length(code) + 2);
        out := out || CASE code
            WHEN 'FM' THEN ''
            WHEN 'YYYY' THEN CASE WHEN fm THEN y::text ELSE lpad(y::text, 4, '0') END
            WHEN 'RRRR' THEN CASE WHEN fm THEN y::text ELSE lpad(y::text, 4, '0') END
            WHEN 'YYY' THEN lpad((y % 1000)::text, 3, '0')
            WHEN 'YY' THEN lpad((y % 100)::text, 2, '0')
            WHEN 'RR' THEN lpad((y % 100)::text, 2, '0')
            WHEN 'Y' THEN (y % 10)::text
            WHEN 'MONTH' THEN CASE WHEN fm THEN korva_rt.name_case(months[mo], w) ELSE rpad(korva_rt.name_case(months[mo], w), 9) END
            WHEN 'MON' THEN korva_rt.name_case(abbrs[mo], w)
            WHEN 'MM' THEN CASE WHEN fm THEN mo::text ELSE lpad(mo::text, 2, '0') END
            WHEN 'DDD' THEN CASE WHEN fm THEN extract(doy FROM d)::int::text ELSE lpad(extract(doy FROM d)::int::text, 3, '0') END
            WHEN 'DD' THEN CASE WHEN fm THEN dd::text ELSE lpad(dd::text, 2, '0') END
            WHEN 'D' THEN (dow + 1)::text
            WHEN 'DAY' THEN CASE WHEN fm THEN korva_rt.name_case(days[dow + 1], w)
                                 ELSE rpad(korva_rt.name_case(days[dow + 1], w), CASE WHEN pt THEN 13 ELSE 9 END) END
            WHEN 'DY' THEN korva_rt.name_case(dys[dow + 1], w)
            WHEN 'HH24' THEN CASE WHEN fm THEN h::text ELSE lpad(h::text, 2, '0') END
            WHEN 'HH12' THEN CASE WHEN fm THEN (CASE WHEN h % 12 = 0 THEN 12 ELSE h % 12 END)::text
                                  ELSE lpad((CASE WHEN h % 12 = 0 THEN 12 ELSE h % 12 END)::text, 2, '0') END
            WHEN 'MI' THEN CASE WHEN fm THEN mi::text ELSE lpad(mi::text, 2, '0') END
            WHEN 'SS' THEN CASE WHEN fm THEN ss::text ELSE lpad(ss::text, 2, '0') END
            WHEN 'AM' THEN korva_rt.name_case(CASE WHEN h < 12 THEN 'AM' ELSE 'PM' END, w)
            WHEN 'AMDOT' THEN korva_rt.name_case(CASE WHEN h < 12 THEN 'A.M.' ELSE 'P.M.' END, w)
            WHEN 'Q' THEN ((mo - 1) / 3 + 1)::text
            WHEN 'J' THEN to_char(d, 'J')
        END;
        IF code = 'FM' THEN
            fm := NOT fm;
        END IF;
    END LOOP;
    RETURN nullif(out, '');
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

-- A number of at most max_digits digits at pos, after blanks: its value and
-- the position after it. A sign or no digit is ORA-01858.
CREATE OR REPLACE FUNCTION korva_rt.date_number(t text, pos int, max_digits int, OUT value int, OUT next int)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    digits text;
BEGIN
    next := pos;
    WHILE next <= length(t) AND substr(t, next, 1) ~ '^[[:space:]]$' LOOP
        next := next + 1;
    END LOOP;
    digits := substring(substr(t, next, max_digits) FROM '^[0-9]+');
    IF digits IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22007',
            MESSAGE = 'ORA-01858: a non-numeric character was found where a numeric was expected';
    END IF;
    value := digits::int;
    next := next + length(digits);
END
$$;

-- A word at pos, after blanks, in capitals: letters, and a hyphen or dot
-- inside it ('SEGUNDA-FEIRA', 'A.M.').
CREATE OR REPLACE FUNCTION korva_rt.date_word(t text, pos int, OUT word text, OUT next int)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    start int;
    c text;
BEGIN
    next := pos;
    WHILE next <= length(t) AND substr(t, next, 1) ~ '^[[:space:]]$' LOOP
        next := next + 1;
    END LOOP;
    start := next;
    LOOP
        EXIT WHEN next > length(t);
        c := substr(t, next, 1);
        EXIT WHEN NOT (c ~ '^[[:alpha:]]$'
                       OR (c IN ('-', '.') AND next > start
                           AND (next + 1 > length(t) OR substr(t, next + 1, 1) ~ '^[[:alpha:]]$' OR c = '.')));
        next := next + 1;
    END LOOP;
    word := upper(substr(t, start, next - start));
END
$$;

CREATE OR REPLACE FUNCTION korva_rt.date_error(code text, message text) RETURNS void
LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = code || ': ' || message;
END
$$;

-- TO_DATE(text, format) as the embedded server reads it (the session's
-- format when none), with its errors: ORA-01858, 01861, 01843, 01847, 01839, 01830 ...
CREATE OR REPLACE FUNCTION korva_rt.to_date(t text, fmt text) RETURNS timestamp(0)
LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
DECLARE
    months text[] := korva_rt.date_names('MONTH');
    abbrs text[] := korva_rt.date_names('MON');
    days text[] := korva_rt.date_names('DAY') || korva_rt.date_names('DY');
    today timestamp := korva_rt.sysdate();
    n int;
    pos int := 1;
    start int;
    y int := -1;
    mo int := -1;
    dd int := -1;
    h int := 0;
    mi int := 0;
    ss int := 0;
    twelve boolean := false;
    pm boolean := false;
    meridian boolean := false;
    kind text := 'FULL';
    seps boolean;
    el text;
    code text;
    lit text;
    r record;
    w record;
    k int;
    jd date;
    century int;
    cur int;
BEGIN
    IF t IS NULL THEN
        RETURN NULL;
    END IF;
    n := length(t);
    seps := t ~ '[^[:alnum:][:space:]]';
    FOREACH el IN ARRAY korva_rt.date_elements(coalesce(fmt, korva_rt.nls_date_format())) LOOP
        EXIT WHEN pos > n;
        IF left(el, 1) = '"' THEN
            lit := substr(el, 2);
            IF length(lit) = 1 AND lit !~ '^[[:alnum:]]$' THEN
                start := pos;
                WHILE pos <= n AND substr(t, pos, 1) !~ '^[[:alnum:]]$' LOOP
                    pos := pos + 1;
                END LOOP;
                IF pos = start AND seps THEN
                    PERFORM korva_rt.date_error('ORA-01861', 'literal does not match format string');
                END IF;
            ELSE
                WHILE pos <= n AND substr(t, pos, 1) ~ '^[[:space:]]$' LOOP
                    pos := pos + 1;
                END LOOP;
                IF lower(substr(t, pos, length(lit))) <> lower(lit) THEN
                    PERFORM korva_rt.date_error('ORA-01861', 'literal does not match format string');
                END IF;
                pos := pos + length(lit);
            END IF;
            CONTINUE;
        END IF;
        code := split_part(el, ':', 1);
        CASE code
        WHEN 'FM' THEN
            NULL;
        WHEN 'YYYY', 'RRRR', 'RR' THEN
            r := korva_rt.date_number(t, pos, 4);
            -- Two digits or fewer under RRRR or RR take the RR century; more are the year.
            kind := CASE WHEN code <> 'YYYY' AND r.next - pos <= 2 THEN 'RR' ELSE 'FULL' END;
            y := r.value;
            pos := r.next;
        WHEN 'YY' THEN
            r := korva_rt.date_number(t, pos, 2);
            y := r.value;
            kind := 'YY';
            pos := r.next;
        WHEN 'MM' THEN
            r := korva_rt.date_number(t, pos, 2);
            mo := r.value;
            pos := r.next;
        WHEN 'DD' THEN
            r := korva_rt.date_number(t, pos, 2);
            dd := r.value;
            pos := r.next;
            IF dd < 1 OR dd > 31 THEN
                PERFORM korva_rt.date_error('ORA-01847', 'day of month must be between 1 and last day of month');
            END IF;
        WHEN 'HH24' THEN
            r := korva_rt.date_number(t, pos, 2);
            h := r.value;
            pos := r.next;
        WHEN 'HH12' THEN
            r := korva_rt.date_number(t, pos, 2);
            h := r.value;
            twelve := true;
            pos := r.next;
        WHEN 'MI' THEN
            r := korva_rt.date_number(t, pos, 2);
            mi := r.value;
            pos := r.next;
        WHEN 'SS' THEN
            r := korva_rt.date_number(t, pos, 2);
            ss := r.value;
            pos := r.next;
        WHEN 'D' THEN
            r := korva_rt.date_number(t, pos, 1);
            pos := r.next;
        WHEN 'J' THEN
            r := korva_rt.date_number(t, pos, 7);
            pos := r.next;
            IF r.value < 1 THEN
                PERFORM korva_rt.date_error('ORA-01854', 'julian date must be between 1 and 5373484');
            END IF;
            jd := to_date(r.value::text, 'J');
            y := extract(year FROM jd);
            mo := extract(month FROM jd);
            dd := extract(day FROM jd);
            kind := 'FULL';
        WHEN 'MON', 'MONTH' THEN
            w := korva_rt.date_word(t, pos);
            pos := w.next;
            mo := coalesce(array_position(abbrs, w.word), array_position(months, w.word), -1);
            IF mo < 0 THEN
                PERFORM korva_rt.date_error('ORA-01843', 'not a valid month');
            END IF;
        WHEN 'DAY', 'DY' THEN
            w := korva_rt.date_word(t, pos);
            pos := w.next;
            IF array_position(days, w.word) IS NULL THEN
                PERFORM korva_rt.date_error('ORA-01846', 'not a valid day of the week');
            END IF;
        WHEN 'AM', 'AMDOT' THEN
            w := korva_rt.date_word(t, pos);
            pos := w.next;
            IF replace(w.word, '.', '') NOT IN ('AM', 'PM') THEN
                PERFORM korva_rt.date_error('ORA-01855', 'AM/A.M. or PM/P.M. required');
            END IF;
            meridian := true;
            pm := replace(w.word, '.', '') = 'PM';
        ELSE
            PERFORM korva_rt.date_error('ORA-01821', 'date format not recognized');
        END CASE;
    END LOOP;
    WHILE pos <= n AND substr(t, pos, 1) ~ '^[[:space:]]$' LOOP
        pos := pos + 1;
    END LOOP;
    IF pos <= n THEN
        PERFORM korva_rt.date_error('ORA-01830', 'date format picture ends before converting entire input string');
    END IF;

    IF y < 0 THEN
        y := extract(year FROM today);
    ELSIF kind = 'YY' THEN
        y := y + extract(year FROM today)::int / 100 * 100;
    ELSIF kind = 'RR' THEN
        century := extract(year FROM today)::int / 100 * 100;
        cur := extract(year FROM today)::int % 100;
        IF cur < 50 THEN
            y := y + CASE WHEN y < 50 THEN century ELSE century - 100 END;
        ELSE
            y := y + CASE WHEN y < 50 THEN century + 100 ELSE century END;
        END IF;
    END IF;
    IF mo < 0 THEN
        mo := extract(month FROM today);
    END IF;
    IF dd < 0 THEN
        dd := 1;
    END IF;
    IF y < 1 OR y > 9999 THEN
        PERFORM korva_rt.date_error('ORA-01841', '(full) year must be between -4713 and +9999, and not be 0');
    END IF;
    IF mo < 1 OR mo > 12 THEN
        PERFORM korva_rt.date_error('ORA-01843', 'not a valid month');
    END IF;
    IF dd < 1 OR dd > 31 THEN
        PERFORM korva_rt.date_error('ORA-01847', 'day of month must be between 1 and last day of month');
    END IF;
    IF dd > extract(day FROM make_date(y, mo, 1) + interval '1 month' - interval '1 day') THEN
        PERFORM korva_rt.date_error('ORA-01839', 'date not valid for month specified');
    END IF;
    IF twelve OR meridian THEN
        IF h < 1 OR h > 12 THEN
            PERFORM korva_rt.date_error('ORA-01849', 'hour must be between 1 and 12');
        END IF;
        h := h % 12 + CASE WHEN pm THEN 12 ELSE 0 END;
    ELSIF h > 23 THEN
        PERFORM korva_rt.date_error('ORA-01850', 'hour must be between 0 and 23');
    END IF;
    IF mi > 59 THEN
        PERFORM korva_rt.date_error('ORA-01851', 'minutes must be between 0 and 59');
    END IF;
    IF ss > 59 THEN
        PERFORM korva_rt.date_error('ORA-01852', 'seconds must be between 0 and 59');
    END IF;
    RETURN make_timestamp(y, mo, dd, h, mi, ss);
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

-- ROUND and TRUNC of a date by a unit, as the embedded server does them:
-- to the start of the day, week, month, quarter, year ... holding it, or
-- (rounding) the nearer start: noon, the middle of the week, the 16th, July.
CREATE OR REPLACE FUNCTION korva_rt.date_unit(d timestamp, unit text, rounding boolean) RETURNS timestamp(0)
LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
DECLARE
    u text := upper(coalesce(unit, 'DD'));
    day0 timestamp := date_trunc('day', d);
    start timestamp;
    q int;
BEGIN
    IF d IS NULL THEN
        RETURN NULL;
    END IF;
    IF u IN ('DD', 'DDD', 'J') THEN
        RETURN CASE WHEN rounding AND extract(hour FROM d) >= 12 THEN day0 + interval '1 day' ELSE day0 END;
    ELSIF u IN ('MM', 'MON', 'MONTH', 'RM') THEN
        RETURN date_trunc('month', d) + CASE WHEN rounding AND extract(day FROM d) >= 16 THEN interval '1 month' ELSE interval '0' END;
    ELSIF u = 'Q' THEN
        start := date_trunc('quarter', d);
        RETURN start + CASE WHEN rounding AND d >= start + interval '1 month' + interval '15 days' THEN interval '3 months' ELSE interval '0' END;
    ELSIF u IN ('YYYY', 'SYYYY', 'YEAR', 'SYEAR', 'YYY', 'YY', 'Y', 'RRRR', 'RR') THEN
        RETURN date_trunc('year', d) + CASE WHEN rounding AND extract(month FROM d) >= 7 THEN interval '1 year' ELSE interval '0' END;
    ELSIF u IN ('IW', 'D', 'DY', 'DAY', 'WW', 'W') THEN
        q := CASE
            WHEN u = 'IW' THEN extract(isodow FROM d)::int - 1
            WHEN u = 'WW' THEN (extract(doy FROM d)::int - 1) % 7
            WHEN u = 'W' THEN (extract(day FROM d)::int - 1) % 7
            ELSE extract(dow FROM d)::int
        END;
        start := day0 - q * interval '1 day';
        RETURN start + CASE WHEN rounding AND d - start >= interval '84 hours' THEN interval '7 days' ELSE interval '0' END;
    ELSIF u IN ('HH', 'HH12', 'HH24') THEN
        RETURN date_trunc('hour', d) + CASE WHEN rounding AND extract(minute FROM d) >= 30 THEN interval '1 hour' ELSE interval '0' END;
    ELSIF u = 'MI' THEN
        RETURN date_trunc('minute', d) + CASE WHEN rounding AND extract(second FROM d) >= 30 THEN interval '1 minute' ELSE interval '0' END;
    END IF;
    RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = 'ORA-01899: bad precision specifier';
END
$$;

CREATE OR REPLACE FUNCTION korva_rt.trunc(d timestamp, unit text) RETURNS timestamp(0)
LANGUAGE sql VOLATILE PARALLEL SAFE AS $$ SELECT korva_rt.date_unit(d, unit, false) $$;

CREATE OR REPLACE FUNCTION korva_rt.trunc(d timestamp) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT date_trunc('day', d) $$;

CREATE OR REPLACE FUNCTION korva_rt.round(d timestamp, unit text) RETURNS timestamp(0)
LANGUAGE sql VOLATILE PARALLEL SAFE AS $$ SELECT korva_rt.date_unit(d, unit, true) $$;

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


-- ---- conditions that try every term ----

-- AND and OR of the terms after working out every one of them (a conversion
-- in any of them fails alike whatever the others give): 1, 0 or null, as
-- Oracle's three-valued logic gives them. Not inlined, so every argument is
-- evaluated before the call.
CREATE OR REPLACE FUNCTION korva_rt.all_of(VARIADIC terms boolean[]) RETURNS int
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF false = ANY(terms) THEN
        RETURN 0;
    END IF;
    IF array_position(terms, NULL) IS NOT NULL THEN
        RETURN NULL;
    END IF;
    RETURN 1;
END
$$;

CREATE OR REPLACE FUNCTION korva_rt.any_of(VARIADIC terms boolean[]) RETURNS int
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF true = ANY(terms) THEN
        RETURN 1;
    END IF;
    IF array_position(terms, NULL) IS NOT NULL THEN
        RETURN NULL;
    END IF;
    RETURN 0;
END
$$;

-- ---- values written to columns ----

-- A text no longer than its column's length, in characters (ORA-12899).
CREATE OR REPLACE FUNCTION korva_rt.fit_text(t text, max_length int, column_name text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN length(t) > max_length THEN korva_rt.raise_error('22001',
            format('ORA-12899: value too large for column %s (actual: %s, maximum: %s)', column_name, length(t), max_length))
        ELSE t
    END
$$;

-- CHR: code points of Unicode characters only; 0 (which no text of the
-- server may hold), the surrogates and what lies beyond are out of range.
CREATE OR REPLACE FUNCTION korva_rt.chr(n numeric) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN n IS NULL THEN NULL
        WHEN trunc(n) < 1 OR trunc(n) > 1114111 OR trunc(n) BETWEEN 55296 AND 57343
            THEN korva_rt.raise_error('22023', format('ORA-01428: argument ''%s'' is out of range', korva_rt.to_char(trunc(n))))
        ELSE chr(trunc(n)::int)
    END
$$;
