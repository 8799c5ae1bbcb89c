#include "searchlistsetup.h"

SearchListSetup SearchListSetup::suppliers()
{
    SearchListSetup s;
    s.title = QStringLiteral("Zelvarin - Listagem de Fornecedores");
    s.prompt = QStringLiteral("Nome/CPF/Endereço do fornecedor");
    s.select = QStringLiteral("CODIGO, NOME, ENDERECO, CPF, RG, DEP, CIDADE, BAIRRO, ESTADO, CEP, FONE, DOC, "
                              "VEICULO, PLACA, CEL, OBS, Data");
    s.from = QStringLiteral("tbForn Tbforn");
    s.orderBy = QStringLiteral("NOME COLLATE PTBR");
    s.orderAtOpen = true; // sorted once: no index serves the collation
    s.tiebreak = QStringLiteral("Tbforn.rowid");
    s.columns = {{QStringLiteral("NOME"), QStringLiteral("NOME")},
                 {QStringLiteral("CPF"), QStringLiteral("CPF")},
                 {QStringLiteral("ENDERECO"), QStringLiteral("ENDERECO")},
                 {QStringLiteral("FONE"), QStringLiteral("FONE")}};
    s.searchFields = {QStringLiteral("nome"), QStringLiteral("CPF"), QStringLiteral("Endereco")};
    s.codeField = QStringLiteral("codigo");
    return s;
}

SearchListSetup SearchListSetup::departments()
{
    SearchListSetup s;
    s.title = QStringLiteral("Zelvarin - Listagem de Secretarias");
    s.prompt = QStringLiteral("Secretaria/CNPJ/Endereço da secretaria");
    s.select = QStringLiteral("COD, DESCRICAO, ENDERECO, CNPJ, IE, BAIRRO, CIDADE, CEP, FONE, FAX, Ordenador, "
                              "CpfOrdenador, Estado");
    s.from = QStringLiteral("tbSec Tbsec");
    s.orderBy = QStringLiteral("DESCRICAO COLLATE PTBR");
    s.orderAtOpen = true; // sorted once: no index serves the collation
    s.tiebreak = QStringLiteral("Tbsec.rowid");
    s.columns = {{QStringLiteral("DESCRICAO"), QStringLiteral("DESCRICAO")},
                 {QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), QStringLiteral("99.999.999/9999-99;0;_")},
                 {QStringLiteral("ENDERECO"), QStringLiteral("ENDERECO")},
                 {QStringLiteral("CIDADE"), QStringLiteral("CIDADE")},
                 {QStringLiteral("CEP"), QStringLiteral("CEP"), QStringLiteral("99.999-999;0;_")}};
    s.searchFields = {QStringLiteral("Descricao"), QStringLiteral("CNPJ"), QStringLiteral("Endereco")};
    s.codeField = QStringLiteral("cod");
    return s;
}

SearchListSetup SearchListSetup::services()
{
    SearchListSetup s;
    s.title = QStringLiteral("Zelvarin - Listagem de Serviços cadastrados");
    s.prompt = QStringLiteral("Nome/Apelido/Endereço do serviço");
    s.select = QStringLiteral("Tbforn.NOME, Tbservicos.Doc, Tbservicos.Objeto, Tbsec.DESCRICAO");
    s.from = QStringLiteral("tbServicos Tbservicos"
                            "   INNER JOIN tbSec Tbsec"
                            "   ON  (Tbservicos.Secretaria = Tbsec.COD)  "
                            "   INNER JOIN tbForn Tbforn"
                            "   ON  (Tbservicos.Fornecedor = Tbforn.CODIGO)  ");
    s.orderBy = QStringLiteral("Tbforn.NOME COLLATE PTBR");
    s.orderAtOpen = true; // sorted once: no index serves the collation
    s.tiebreak = QStringLiteral("Tbservicos.rowid");
    s.columns = {{QStringLiteral("Objeto"), QStringLiteral("OBJETO"), {}, true},
                 {QStringLiteral("NOME"), QStringLiteral("FORNECEDOR"), {}, true},
                 {QStringLiteral("DESCRICAO"), QStringLiteral("SECRETARIA"), {}, true}};
    s.searchFields = {QStringLiteral("Tbservicos.OBJETO"), QStringLiteral("Tbforn.NOME"),
                      QStringLiteral("Tbsec.DESCRICAO")};
    s.codeField = QStringLiteral("doc");
    s.mnemonics = true;
    return s;
}

SearchListSetup SearchListSetup::classifications()
{
    SearchListSetup s;
    s.title = QStringLiteral("Zelvarin - Listagem de Programas");
    s.prompt = QStringLiteral("Código/Descrição do programa");
    s.select = QStringLiteral("*");
    s.from = QStringLiteral("tbControles TbControles");
    s.orderBy = QStringLiteral("descricao COLLATE PTBR");
    s.orderAtOpen = true; // sorted once: no index serves the collation
    s.tiebreak = QStringLiteral("TbControles.rowid");
    s.columns = {{QStringLiteral("Cod"), QStringLiteral("Cod")},
                 {QStringLiteral("Descricao"), QStringLiteral("Descricao")}};
    s.searchFields = {QStringLiteral("Descricao"), QStringLiteral("Cod")};
    s.codeField = QStringLiteral("cod");
    return s;
}
