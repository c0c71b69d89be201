-- The suite's packages, functions and views on PostgreSQL, with the results
-- of the embedded server's. Loaded by korva-server create as the owner role
-- korva_owner, after runtime.sql. The suite's routines live in korva_rt beside
-- Oracle's built-ins (runtime.sql), under the names of the routine table
-- (Routines.h, postgresFunction). Per-session state lives in the
-- session's own settings (set_config, not local): korva.empresa (current
-- company), korva.nls_* (national settings, named at the top of runtime.sql);
-- per-session rows in temporary tables made at log-in.

-- PKG_KORVA.GET_EMPRESA / SET_EMPRESA: the session's current company.
CREATE FUNCTION korva_rt.korva_get_empresa() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT nullif(current_setting('korva.empresa', true), '')::numeric $$;

CREATE FUNCTION korva_rt.korva_set_empresa(p_empresa numeric) RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('korva.empresa', coalesce(p_empresa::text, ''), false);
END
$$;

-- KORVA.SET_NLS_PARAMETERS: the Brazilian settings (date DD/MM/YYYY, decimal
-- comma, names in Portuguese) for the rest of the session.
CREATE FUNCTION korva_rt.korva_set_nls_parameters() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('korva.nls_date_format', 'DD/MM/YYYY', false);
    PERFORM set_config('korva.nls_numeric_characters', ',.', false);
    PERFORM set_config('korva.nls_date_language', 'BRAZILIAN PORTUGUESE', false);
END
$$;

-- pkg_erro.mensagem_erro: an ORA- text into readable Portuguese words.
CREATE FUNCTION korva_rt.korva_mensagem_erro(p_texto text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
AS $$
DECLARE
    m text[];
    v_numero integer;
    proprio text;
    inicio integer;
    conhecida text;
BEGIN
    IF p_texto IS NULL THEN
        RETURN NULL;
    END IF;
    m := regexp_match(p_texto, 'ORA-(\d{5})');
    IF m IS NULL THEN
        RETURN p_texto;
    END IF;
    v_numero := m[1]::integer;
    -- The error's own words: what follows "ORA-nnnnn: " up to the next ORA- line.
    inicio := strpos(p_texto, 'ORA-' || m[1]) + 9;
    proprio := substr(p_texto, inicio);
    IF left(proprio, 1) = ':' THEN
        proprio := substr(proprio, 2);
    END IF;
    proprio := regexp_replace(proprio, '[\r\n]+\s*ORA-\d{5}.*$', '');
    proprio := btrim(proprio, E' \t\r\n');
    IF v_numero BETWEEN 20000 AND 20999 THEN
        RETURN proprio;
    END IF;
    SELECT t.texto INTO conhecida FROM (VALUES
        (1, 'Já existe um registro com esta chave. O registro não foi gravado.'),
        (54, 'O registro está sendo alterado por outro usuário. Tente novamente em instantes.'),
        (60, 'Conflito de bloqueio entre sessões. Tente novamente.'),
        (900, 'Comando SQL inválido.'),
        (904, 'O comando faz referência a uma coluna ou identificador inexistente.'),
        (905, 'Comando SQL inválido.'),
        (907, 'Comando SQL inválido.'),
        (911, 'Comando SQL inválido.'),
        (913, 'Comando SQL inválido: há mais valores do que colunas.'),
        (920, 'Comando SQL inválido.'),
        (923, 'Comando SQL inválido.'),
        (932, 'Tipos de dados incompatíveis.'),
        (933, 'Comando SQL inválido.'),
        (936, 'Comando SQL inválido.'),
        (942, 'Tabela ou visão inexistente, ou sem permissão de acesso.'),
        (947, 'Comando SQL inválido: faltam valores.'),
        (1013, 'Operação cancelada pelo usuário.'),
        (1017, 'Usuário ou senha inválidos.'),
        (1031, 'Privilégios insuficientes para executar a operação.'),
        (1400, 'Campo obrigatório não preenchido.'),
        (1407, 'Campo obrigatório não preenchido.'),
        (1438, 'Valor maior que o permitido para o campo.'),
        (1476, 'Divisão por zero.'),
        (1722, 'Número inválido.'),
        (1830, 'Data inválida.'),
        (1840, 'Data inválida.'),
        (1841, 'Data inválida.'),
        (1843, 'Data inválida: mês inválido.'),
        (1847, 'Data inválida: dia do mês inválido.'),
        (1858, 'Data inválida.'),
        (1861, 'Data inválida.'),
        (1979, 'Senha do papel da aplicação inválida.'),
        (2290, 'Valor não permitido para o campo.'),
        (2291, 'Registro relacionado não encontrado.'),
        (2292, 'O registro possui registros dependentes e não pode ser excluído.'),
        (3001, 'Recurso não suportado pelo servidor.'),
        (3113, 'A conexão com o banco de dados foi perdida.'),
        (3114, 'Não há conexão com o banco de dados.'),
        (12154, 'Não foi possível localizar o banco de dados.'),
        (12899, 'Valor maior que o tamanho do campo.')) AS t(numero, texto)
    WHERE t.numero = v_numero;
    RETURN coalesce(conhecida, proprio);
END
$$;

-- PKG_INCONSISTENCIA_CONTABIL: the session's pending accounting
-- inconsistencies (korva_pendente) written to, or cleared from, its view.
CREATE FUNCTION korva_rt.korva_grava_inconsistencia() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    INSERT INTO pg_temp."INCONSISTENCIA_CONTABILIZACAO"
        ("CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO")
    SELECT "CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"
      FROM pg_temp.korva_pendente ORDER BY ordem;
END
$$;

CREATE FUNCTION korva_rt.korva_zera_inconsistencia() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    DELETE FROM pg_temp.korva_pendente;
END
$$;

-- KORVA_MAT.CUSTO_TOTAL_NOTA: goods, additions and IPI less discounts, less
-- the ICMS credited, to the cent. The reports call it on every row: it runs as
-- the owner (the tables' policies are checked once, here, not for each of its
-- reads) and PL/pgSQL keeps its plans for the session.
CREATE FUNCTION korva_rt.korva_custo_total_nota(p_nota numeric) RETURNS numeric
LANGUAGE plpgsql STABLE SECURITY DEFINER PARALLEL SAFE
SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF p_nota IS NULL THEN
        RETURN NULL;
    END IF;
    PERFORM korva_auth.exigir_papel();
    RETURN round(
        coalesce((SELECT sum(i."VALOR_MERCADORIA" + i."VALOR_ACRESCIMO" + i."VALOR_IPI" - i."VALOR_DESCONTO")
                    FROM "KORVA_MAT"."ITEM_ENTRADA" i WHERE i."SEQUENCIAL_NOTA_ENTRADA" = p_nota), 0)
      - coalesce((SELECT sum(t."IMPOSTO_CREDITADO")
                    FROM "KORVA_MAT"."TRIBUTACAO_ENTRADA" t
                   WHERE t."SEQUENCIAL_NOTA_ENTRADA" = p_nota AND t."CODIGO_TIPO_TRIBUTACAO" = 1), 0), 2);
END
$$;

-- KORVA.PERMISSAO_EMPRESA: 1 when the session's user may use the company.
-- It answers whether the role is enabled or not, as the embedded server's does.
CREATE FUNCTION korva_rt.korva_permissao_empresa(p_empresa numeric) RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
SELECT CASE WHEN EXISTS (SELECT 1 FROM "KORVA"."USUARIO_EMPRESA" ue
                          WHERE ue."USUARIO" = session_user AND ue."CODIGO_EMPRESA" = p_empresa)
            THEN 1 ELSE 0 END::numeric
$$;

-- USER.
CREATE FUNCTION korva_rt.korva_user() RETURNS text
LANGUAGE sql STABLE
AS $$ SELECT session_user::text $$;

-- DUAL.
CREATE VIEW korva_rt."DUAL" AS SELECT 'X'::varchar(1) AS "DUMMY";

-- KORVA.EMPRESAS_PERMITIDAS: the companies of the session's user. The view
-- reads as its caller, so it needs the role as the tables do.
CREATE VIEW "KORVA"."EMPRESAS_PERMITIDAS" WITH (security_invoker = true) AS
SELECT ue."CODIGO_EMPRESA" FROM "KORVA"."USUARIO_EMPRESA" ue WHERE ue."USUARIO" = session_user;

-- KORVA_FIN.V_TITULO_PAGAR: one row per payable title.
CREATE VIEW "KORVA_FIN"."V_TITULO_PAGAR" WITH (security_invoker = true) AS
SELECT t."SEQUENCIAL_TITULO_PAGAR", t."SEQUENCIAL_NOTA_ENTRADA", t."CODIGO_EMPRESA", t."CODIGO_FORNECEDOR",
       t."NUMERO_TITULO", t."PARCELA", t."VALOR", t."DATA_EMISSAO", t."DATA_VENCIMENTO", t."DATA_PAGAMENTO",
       t."VALOR_PAGO", t."SITUACAO",
       CASE t."SITUACAO" WHEN 'A' THEN 'Aberto' WHEN 'P' THEN 'Pago' WHEN 'C' THEN 'Cancelado' END::varchar(9)
           AS "DESCRICAO_SITUACAO"
  FROM "KORVA_FIN"."TITULO_PAGAR" t;
