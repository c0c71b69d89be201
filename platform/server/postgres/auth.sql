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
-- that korva_papel_prova (SECURITY DEFINER) makes in the session's own
-- temporary schema after checking the client's proof. It belongs to
-- korva_owner, so the user can neither make one (a table of the user's own
-- does not count) nor drop it, and it ends with the session: no other
-- session, nor a later one on the same process, can take it over.
--
-- The role's password never reaches the server (nor its log): the server
-- keeps a salted verifier as SCRAM-SHA-256 does (salt, iterations, stored key
-- = SHA-256(HMAC(PBKDF2-HMAC-SHA256(password, salt, iterations), 'Client Key'))),
-- korva_papel_desafio hands out a fresh nonce for the session (kept in
-- another korva_owner temporary table), and korva_papel_prova takes the
-- client's proof = client key XOR HMAC(stored key, auth message), recovers
-- the client key and checks its hash. A proof answers one nonce of one
-- session only. The verifiers in korva_auth are closed to the users.

CREATE TABLE korva_auth.papel (
    papel text PRIMARY KEY,
    sal bytea NOT NULL,
    iteracoes integer NOT NULL CHECK (iteracoes > 0),
    chave_armazenada bytea NOT NULL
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

-- The session's temporary table of korva_owner named nome: true when it
-- exists, false when there is none, and an error when a table of that name
-- belongs to someone else (the user planted it).
CREATE FUNCTION korva_auth.tabela_da_sessao(nome text) RETURNS boolean
LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    dono oid;
BEGIN
    SELECT c.relowner INTO dono FROM pg_catalog.pg_class c
     WHERE c.relnamespace OPERATOR(pg_catalog.=) pg_catalog.pg_my_temp_schema()
       AND c.relname OPERATOR(pg_catalog.=) nome;
    IF dono IS NULL THEN
        RETURN false;
    END IF;
    IF dono OPERATOR(pg_catalog.<>) 'korva_owner'::pg_catalog.regrole THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role' USING ERRCODE = 'P0001';
    END IF;
    RETURN true;
END
$$;

-- The auth message both sides sign.
CREATE FUNCTION korva_auth.mensagem_prova(p_papel text, p_nonce text, p_sal bytea, p_iteracoes integer) RETURNS bytea
LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp
AS $$
SELECT pg_catalog.convert_to('r=' || p_papel || ',n=' || p_nonce || ',s=' || pg_catalog.encode(p_sal, 'hex')
                             || ',i=' || p_iteracoes::text, 'UTF8')
$$;

-- KORVA.PAPEL_DESAFIO: a fresh nonce for the session's next proof (one at a
-- time), after the client's own, with the verifier's salt and iterations.
CREATE FUNCTION korva_rt.korva_papel_desafio(p_papel text, p_nonce_cliente text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp
AS $$
DECLARE
    v korva_auth.papel%ROWTYPE;
    nonce text;
BEGIN
    SELECT * INTO v FROM korva_auth.papel p WHERE p.papel = p_papel;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', p_papel USING ERRCODE = 'P0001';
    END IF;
    IF p_nonce_cliente IS NULL OR p_nonce_cliente !~ '^[0-9a-f]{16,64}$' THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', p_papel USING ERRCODE = 'P0001';
    END IF;
    nonce := p_nonce_cliente || pg_catalog.encode(korva_auth.gen_random_bytes(12), 'hex');
    IF korva_auth.tabela_da_sessao('korva_papel_desafio') THEN
        DELETE FROM pg_temp.korva_papel_desafio;
    ELSE
        CREATE TEMP TABLE korva_papel_desafio (papel text NOT NULL, nonce text NOT NULL) ON COMMIT PRESERVE ROWS;
        REVOKE ALL ON pg_temp.korva_papel_desafio FROM PUBLIC;
    END IF;
    INSERT INTO pg_temp.korva_papel_desafio (papel, nonce) VALUES (p_papel, nonce);
    RETURN 'n=' || nonce || ',s=' || pg_catalog.encode(v.sal, 'hex') || ',i=' || v.iteracoes::text;
END
$$;

-- KORVA.PAPEL_PROVA: enables the role when the proof answers the session's
-- last challenge, which a proof that holds uses up.
CREATE FUNCTION korva_rt.korva_papel_prova(p_papel text, p_nonce text, p_prova text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp
AS $$
DECLARE
    v korva_auth.papel%ROWTYPE;
    pendente text;
    prova bytea;
    assinatura bytea;
    chave bytea;
BEGIN
    IF korva_auth.papel_habilitado() THEN
        DROP TABLE pg_temp.korva_papel_habilitado;
    END IF;
    SELECT * INTO v FROM korva_auth.papel p WHERE p.papel = p_papel;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', p_papel USING ERRCODE = 'P0001';
    END IF;
    IF korva_auth.tabela_da_sessao('korva_papel_desafio') THEN
        DELETE FROM pg_temp.korva_papel_desafio d WHERE d.papel = p_papel RETURNING d.nonce INTO pendente;
    END IF;
    IF pendente IS NULL OR p_nonce IS DISTINCT FROM pendente OR p_prova IS NULL OR p_prova !~ '^[0-9a-f]{64}$' THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', p_papel USING ERRCODE = 'P0001';
    END IF;
    prova := pg_catalog.decode(p_prova, 'hex');
    assinatura := korva_auth.hmac(korva_auth.mensagem_prova(p_papel, pendente, v.sal, v.iteracoes), v.chave_armazenada, 'sha256');
    chave := prova;
    FOR i IN 0..31 LOOP
        chave := pg_catalog.set_byte(chave, i, pg_catalog.get_byte(prova, i) # pg_catalog.get_byte(assinatura, i));
    END LOOP;
    IF korva_auth.digest(chave, 'sha256') IS DISTINCT FROM v.chave_armazenada THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', p_papel USING ERRCODE = 'P0001';
    END IF;
    CREATE TEMP TABLE korva_papel_habilitado (papel text) ON COMMIT PRESERVE ROWS;
    REVOKE ALL ON pg_temp.korva_papel_habilitado FROM PUBLIC;
END
$$;

-- SET ROLE NONE.
CREATE FUNCTION korva_rt.korva_papel_nenhum() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, korva_auth, pg_temp
AS $$
BEGIN
    IF korva_auth.papel_habilitado() THEN
        DROP TABLE pg_temp.korva_papel_habilitado;
    END IF;
END
$$;

-- Stores a role's verifier, worked out by the client from the password
-- (creation only: run by the owner). The password itself never comes here.
CREATE FUNCTION korva_auth.definir_verificador_papel(p_papel text, p_sal bytea, p_iteracoes integer, p_chave bytea) RETURNS void
LANGUAGE sql
SET search_path = pg_catalog, korva_auth, pg_temp
AS $$
INSERT INTO korva_auth.papel (papel, sal, iteracoes, chave_armazenada) VALUES (p_papel, p_sal, p_iteracoes, p_chave)
ON CONFLICT (papel) DO UPDATE SET sal = excluded.sal, iteracoes = excluded.iteracoes, chave_armazenada = excluded.chave_armazenada
$$;
REVOKE ALL ON FUNCTION korva_auth.definir_verificador_papel(text, bytea, integer, bytea) FROM PUBLIC;
