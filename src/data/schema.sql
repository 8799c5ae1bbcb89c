-- Zelvarin database. Declared types: VARCHAR(n) is text of at most n
-- characters (the program cuts longer texts), TEXT a memo or a date as
-- YYYY-MM-DD, REAL money in reais or a float, INTEGER 0/1 a boolean.
CREATE TABLE tbForn (
  CODIGO VARCHAR(6) PRIMARY KEY, NOME VARCHAR(50), ENDERECO VARCHAR(50), CPF VARCHAR(20),
  RG VARCHAR(30), DEP VARCHAR(1), CIDADE VARCHAR(40), BAIRRO VARCHAR(40), ESTADO VARCHAR(2),
  CEP VARCHAR(10), FONE VARCHAR(15), DOC VARCHAR(20), VEICULO VARCHAR(30), PLACA VARCHAR(10),
  CEL VARCHAR(15), OBS VARCHAR(60), Data TEXT, PIS VARCHAR(20), Nascimento TEXT,
  -- the occupation (CBO, 6 digits) the month's events report; empty: the kind's
  Cbo VARCHAR(6),
  -- court-ordered alimony out of each payment: an amount or a percentage of
  -- the gross, and the CPF of who receives it
  PensaoValor REAL, PensaoPerc REAL, PensaoCpf VARCHAR(14));
CREATE INDEX ixForn_Nome ON tbForn(NOME);

CREATE TABLE tbSec (
  COD VARCHAR(6) PRIMARY KEY, DESCRICAO VARCHAR(30), ENDERECO VARCHAR(30), CNPJ VARCHAR(18),
  IE VARCHAR(15), BAIRRO VARCHAR(40), CIDADE VARCHAR(40), CEP VARCHAR(8), FONE VARCHAR(15),
  FAX VARCHAR(15), Ordenador VARCHAR(40), CpfOrdenador VARCHAR(13), Estado VARCHAR(2),
  TituloOrd VARCHAR(60));
CREATE INDEX ixSec_Descricao ON tbSec(DESCRICAO);

CREATE TABLE tbServicos (
  Doc VARCHAR(6) PRIMARY KEY, Fornecedor VARCHAR(6), Historico TEXT, Secretaria VARCHAR(6),
  Inss REAL, Iss REAL, BaseIR REAL, Objeto VARCHAR(80), BaseInss REAL, Tipo VARCHAR(20),
  Ja INTEGER, Setor VARCHAR(60), Programa VARCHAR(6));
CREATE INDEX ixServicos_SecTipo ON tbServicos(Secretaria, Tipo);
CREATE INDEX ixServicos_Fornecedor ON tbServicos(Fornecedor);

CREATE TABLE tbControles (COD VARCHAR(6) PRIMARY KEY, DESCRICAO VARCHAR(40));
CREATE INDEX ixControles_Descricao ON tbControles(DESCRICAO);

CREATE TABLE tbRecibos (
  Cod VARCHAR(6) PRIMARY KEY, Forn VARCHAR(6), Cpf VARCHAR(11), Total REAL, Inss REAL,
  Iss REAL, Irrf REAL, Liquido REAL, Tipo VARCHAR(20), Data TEXT, Periodo VARCHAR(40),
  Secretaria VARCHAR(6), Ordenador VARCHAR(40), Titulo VARCHAR(40), Serv VARCHAR(6), Hist TEXT,
  Objeto VARCHAR(80), Imprimir INTEGER NOT NULL DEFAULT 1, Setor VARCHAR(60),
  Extenso VARCHAR(200), BaseIR REAL, Programa VARCHAR(8),
  -- the beneficiary (supplier's CPF, digits) and the department's CNPJ
  -- (digits) at issue time; '' when there is none
  CpfForn VARCHAR(11), CnpjFonte VARCHAR(14),
  -- SEST + SENAT withheld from a transport receipt; the charges a landlord
  -- excludes from a rent receipt's IR base
  SestSenat REAL, Encargos REAL,
  -- the paying source the month is summed under: the root of CnpjFonte
  RaizFonte VARCHAR(14),
  -- what other payers paid the supplier in the month and withheld of INSS,
  -- as this receipt's ceiling took it (NULL: none)
  RemunOutras REAL, InssOutras REAL,
  -- court-ordered alimony paid out of this payment, out of its IRRF base
  Pensao REAL);
-- a supplier in a department
CREATE INDEX ixRecibos_SecFornData ON tbRecibos(Secretaria, Forn, Data);
-- month look-back: one beneficiary paid by one source
CREATE INDEX ixRecibos_RaizCpfData ON tbRecibos(RaizFonte, CpfForn, Data);
-- period lists and reports
CREATE INDEX ixRecibos_Data ON tbRecibos(Data);
CREATE INDEX ixRecibos_FornData ON tbRecibos(Forn, Data);
-- receipts waiting to be printed
CREATE INDEX ixRecibos_Imprimir ON tbRecibos(Imprimir) WHERE Imprimir = 1;
CREATE INDEX ixRecibos_Programa ON tbRecibos(Programa) WHERE Programa IS NULL;
-- rows the start-up check fills in (none once filled)
CREATE INDEX ixRecibos_SemFonte ON tbRecibos(Cod) WHERE CpfForn IS NULL OR CnpjFonte IS NULL;
CREATE INDEX ixRecibos_SemBaseIR ON tbRecibos(Cod) WHERE BaseIR IS NULL;
CREATE INDEX ixRecibos_SemRaiz ON tbRecibos(Cod) WHERE RaizFonte IS NULL;

-- counters; the tax parameters of a database made before the dated rule
-- sets (tbVigencias) stay here as they were stored
CREATE TABLE tbCod (
  Forn VARCHAR(6), Sec VARCHAR(6), Rec VARCHAR(6), Serv VARCHAR(6), Inss REAL, Dep REAL,
  tbir VARCHAR(6), InssMes INTEGER, DescSimp REAL, RedIsento REAL, RedLimite REAL, RedA REAL,
  RedB REAL, MinIRRF REAL);

-- IRRF brackets; Vigencia is the Desde of the rule set they belong to
CREATE TABLE tbIR (Cod VARCHAR(6) PRIMARY KEY, Alicota REAL, Piso REAL, Teto REAL, Pdeducao REAL, Vigencia TEXT);

-- tax rule sets, each in force from Desde (YYYY-MM-DD) until the next one;
-- a zero switches off the IRRF rule of InssMes, DescSimp, RedLimite (with
-- RedIsento, RedA, RedB) and MinIRRF; RedMax 0 leaves the reduction uncapped;
-- SestTeto 1 takes SEST and SENAT only on the base within the INSS ceiling
CREATE TABLE tbVigencias (
  Desde TEXT PRIMARY KEY, Inss REAL, Dep REAL, InssMes INTEGER, DescSimp REAL, RedIsento REAL,
  RedLimite REAL, RedA REAL, RedB REAL, RedMax REAL, MinIRRF REAL, Sest REAL, Senat REAL, SestTeto INTEGER);

-- what other payers (Inscricao: CNPJ or CPF, digits) paid a supplier in a
-- month (Mes: its first day) and withheld of INSS; Categoria: the worker's
-- category there (eSocial Tabela 01)
CREATE TABLE tbOutrasFontes (
  Forn VARCHAR(6) NOT NULL, Mes TEXT NOT NULL, Inscricao VARCHAR(14) NOT NULL, Remuneracao REAL, Inss REAL,
  Categoria VARCHAR(3), PRIMARY KEY (Forn, Mes, Inscricao));

-- paying sources by CNPJ (digits): the name the income statement gives them
CREATE TABLE tbFontes (CNPJ VARCHAR(14) PRIMARY KEY, Nome VARCHAR(150));

-- Perfil: ADMINISTRADOR or OPERADOR; TrocarSenha 1: the password was given
-- by someone else (the first ADMIN's, or one an administrator set) and must
-- be changed at the next login before anything else
CREATE TABLE tbuser (Cod INTEGER PRIMARY KEY AUTOINCREMENT, Nome VARCHAR(10), Senha VARCHAR(120),
  Perfil VARCHAR(13) NOT NULL DEFAULT 'ADMINISTRADOR', TrocarSenha INTEGER NOT NULL DEFAULT 0);

-- the audit trail: one line per change, never changed nor deleted (the
-- database refuses it); Quando is local time, YYYY-MM-DD HH:MM:SS; Seq
-- numbers the lines 1, 2, 3... and Hash (SHA-256, hex) is taken over the
-- previous line's Hash and the line's own Seq and columns, so that a line
-- removed or changed breaks the chain (NULL in lines older than the chain)
CREATE TABLE tbAuditoria (
  Cod INTEGER PRIMARY KEY AUTOINCREMENT, Quando TIMESTAMP, Usuario VARCHAR(40), Estacao VARCHAR(64),
  Acao VARCHAR(40), Tabela VARCHAR(20), Registro VARCHAR(40), Detalhe TEXT, Seq INTEGER, Hash VARCHAR(64));
CREATE INDEX ixAuditoria_Quando ON tbAuditoria(Quando);
CREATE INDEX ixAuditoria_Seq ON tbAuditoria(Seq);
-- the lines of one record (who issued a receipt waiting to be printed)
CREATE INDEX ixAuditoria_Registro ON tbAuditoria(Registro);

-- batches issued from the command line: the SHA-256 of the file's bytes with
-- the department and kind, and the receipts issued
CREATE TABLE tbLotes (
  Impressao VARCHAR(64) PRIMARY KEY, Secretaria VARCHAR(6), Tipo VARCHAR(20), Quando TIMESTAMP,
  Usuario VARCHAR(40), Recibos TEXT);

-- settings of the month's events (eSocial, EFD-Reinf); a missing row is the
-- default. Grupo GERAL (Chave Ambiente, PastaEsquemas, Fecha, RespNome,
-- RespCpf, RespFone, RespEmail: Valor), SEQUENCIA (Chave IdEvento: Valor the
-- last number given to an event id; not a setting), RUBRICA (Chave the
-- employer and a digest of a rubric: Valor table|code|iniValid|digest of an
-- S-1010 written; not a setting), FONTE (Chave
-- the CNPJ: Valor its natureza jurídica), DECLARANTE (Chave a paying
-- source's CNPJ: Valor the CNPJ it is declared under), LOTACAO (Chave the department:
-- Valor its lotação), PAPEL (Chave a receipt kind or a withholding: rubric,
-- table, category, CBO, nature of income)
CREATE TABLE tbEventos (
  Grupo VARCHAR(10) NOT NULL, Chave VARCHAR(30) NOT NULL, Valor VARCHAR(250), Rubrica VARCHAR(30),
  Tabela VARCHAR(8), Categoria VARCHAR(3), Cbo VARCHAR(6), Natureza VARCHAR(5), PRIMARY KEY (Grupo, Chave));
