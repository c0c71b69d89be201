-- The application role on PostgreSQL. Users log in as their own login roles
-- (SCRAM passwords) and are members of korva_users, which holds the table
-- privileges; but until the session has enabled the role with its password:
-- - every schema table's row-level security policy hides all its rows
--   (korva_auth.papel_habilitado()), and
-- - a statement trigger refuses every write with ORA-00942, as the embedded
--   server refuses both.
-- Reads see no rows rather than ORA-00942: numeric comparisons are marked
-- leakproof so that keys reach their indexes under the policy, and a policy
-- that raised would then tell, by raising or not, whether a row matching any
-- condition exists. Hiding the rows tells nothing.
--
-- The mark of an enabled role is a temporary table, korva_papel_habilitado,
-- that korva_set_role (SECURITY DEFINER) makes in the session's own temporary
-- schema after checking the password against its salted hash (bcrypt,
-- pgcrypto). It belongs to korva_owner, so the user can neither make one
-- (a table of the user's own does not count) nor drop it, and it ends with
-- the session: no other session, nor a later one on the same process, can
-- take it over. The hashes in korva_auth are closed to the users.

CREATE TABLE korva_auth.papel (
    papel text PRIMARY KEY,
    senha_hash text NOT NULL
);

-- Every name below is written with its schema and every search path ends
-- with pg_temp: the session's temporary schema is otherwise searched first,
-- and a temporary table of the user's own named like a catalog table would
-- answer in its place. The tables' policies ask the same inline (PgServer.cpp).
CREATE FUNCTION korva_auth.papel_habilitado() RETURNS boolean
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    RETURN EXISTS (SELECT 1 FROM pg_catalog.pg_class c
                    WHERE c.relnamespace OPERATOR(pg_catalog.=) pg_catalog.pg_my_temp_schema()
                      AND c.relname OPERATOR(pg_catalog.=) 'korva_papel_habilitado'
                      AND c.relowner OPERATOR(pg_catalog.=) 'korva_owner'::pg_catalog.regrole);
END
$$;

-- The policy's check: a table the session may not read is, as on Oracle, one it cannot see.
CREATE FUNCTION korva_auth.exigir_papel() RETURNS boolean
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NOT korva_auth.papel_habilitado() THEN
        RAISE EXCEPTION 'ORA-00942: table or view does not exist' USING ERRCODE = '42P01';
    END IF;
    RETURN true;
END
$$;

-- The statement trigger of every schema table: writes need the role (the
-- server's own superuser, loading or repairing, is let through).
CREATE FUNCTION korva_auth.exigir_papel_gatilho() RETURNS trigger
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NOT coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) session_user), false) THEN
        PERFORM korva_auth.exigir_papel();
    END IF;
    RETURN NULL;
END
$$;

-- SET ROLE name IDENTIFIED BY password; SET ROLE NONE (both null).
CREATE FUNCTION korva_rt.korva_set_role(p_papel text, p_senha text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp
AS $$
DECLARE
    guardado text;
BEGIN
    IF korva_auth.papel_habilitado() THEN
        DROP TABLE pg_temp.korva_papel_habilitado;
    END IF;
    IF p_papel IS NULL THEN
        RETURN;
    END IF;
    SELECT p.senha_hash INTO guardado FROM korva_auth.papel p WHERE p.papel = p_papel;
    IF guardado IS NULL THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', p_papel USING ERRCODE = 'P0001';
    END IF;
    IF p_senha IS NULL OR p_senha = '' OR korva_auth.crypt(p_senha, guardado) <> guardado THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', p_papel USING ERRCODE = 'P0001';
    END IF;
    CREATE TEMP TABLE korva_papel_habilitado (papel text) ON COMMIT PRESERVE ROWS;
    REVOKE ALL ON pg_temp.korva_papel_habilitado FROM PUBLIC;
END
$$;

-- Stores a role's password as a salted hash (creation only: run by the owner).
CREATE FUNCTION korva_auth.definir_senha_papel(p_papel text, p_senha text) RETURNS void
LANGUAGE sql
SET search_path = pg_catalog, korva_auth, pg_temp
AS $$
INSERT INTO korva_auth.papel (papel, senha_hash) VALUES (p_papel, korva_auth.crypt(p_senha, korva_auth.gen_salt('bf', 10)))
ON CONFLICT (papel) DO UPDATE SET senha_hash = excluded.senha_hash
$$;
REVOKE ALL ON FUNCTION korva_auth.definir_senha_papel(text, text) FROM PUBLIC;
