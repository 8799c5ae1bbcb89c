#include "data/query.h"
#include "registries/ui/searchlists.h"
#include "registries/ui/tfrmcadforn.h"
#include "registries/ui/tfrmcadprogramas.h"
#include "registries/ui/tfrmcadsec.h"
#include "registries/ui/tfrmcadserv.h"
#include "shell/ui/application.h"
#include "support/testsupport.h"
#include "taxes/ui/tfrmcadinss.h"
#include "taxes/ui/tfrmtableair.h"
#include <QApplication>
#include <QTest>
#include <QDir>
#include <QToolButton>
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setupApplication(app);
    TempDatabase t;
    ScriptedPrompter p;
    Query(*t.db, "INSERT INTO tbForn (CODIGO, NOME, CPF, RG, DEP, CEP, PIS, FONE, CEL, Data, ENDERECO, BAIRRO, CIDADE, ESTADO, OBS) VALUES ('000001','JOSE DA SILVA','12345678909','1234567','2','01310100','1.234.567.890-1','1132105000','11987654321','2024-02-01','RUA A, 10','CENTRO','SAO PAULO','SP','NADA')").exec();
    Query(*t.db, "INSERT INTO tbSec (COD, DESCRICAO, CNPJ, CEP, TituloOrd, Ordenador, CpfOrdenador) VALUES ('000002','SAUDE','12345678000195','01310100','SECRETARIO DE SAUDE','MARIA','12345678909')").exec();
    Query(*t.db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Programa, Tipo, Setor, Historico, Inss, BaseInss, Iss, BaseIR) VALUES ('000001','000001','000002','000001','SERVIÇOS','NO SETOR DE COMPRAS','LIMPEZA DO PREDIO\nSEGUNDA LINHA',11,20,5,100)").exec();
    QDir().mkpath("/tmp/grabs");
    auto grab = [](QWidget &w, const QString &name) { w.show(); QTest::qWait(50); w.grab().save("/tmp/grabs/" + name + ".png"); w.hide(); };
    { TfrmCadForn w(*t.db, p); grab(w, "forn"); w.btAlterar->click(); grab(w, "forn_edit"); }
    { TfrmCadSec w(*t.db, p); grab(w, "sec"); }
    { TfrmCadServ w(*t.db, p); grab(w, "serv"); w.btAlterar->click(); grab(w, "serv_edit"); }
    { TfrmCadProgramas w(*t.db, p); grab(w, "prog"); }
    { TfrmCadINSS w(*t.db, p); grab(w, "inss"); }
    { TfrmTableaIR w(*t.db, p); grab(w, "ir"); }
    { TfrmPForn w(*t.db, p); grab(w, "pforn"); }
    { TfrmPSec w(*t.db, p); grab(w, "psec"); }
    { TfrmPServ w(*t.db, p); grab(w, "pserv"); }
    { TfrmPProg w(*t.db, p); grab(w, "pprog"); }
    return 0;
}
