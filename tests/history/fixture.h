#pragma once

#include "data/query.h"
#include "support/testsupport.h"

// Two departments, three suppliers and receipts of several kinds, dates and
// classifications; two receipts whose department or supplier is gone.
inline void seedReceipts(const Database &db)
{
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, Ordenador, CpfOrdenador) VALUES "
            "('000002', 'SAUDE', 'DR. PAULO', '11122233344'), ('000003', 'EDUCACAO', 'DRA. LIA', '55566677788')");
    db.exec("INSERT INTO tbForn (CODIGO, NOME, CPF, CEP, PIS, DEP) VALUES "
            "('000001', 'ANA LIMA', '12345678909', '12345000', '1.234.567.890-1', '0'),"
            "('000002', 'BRUNO REIS', '98765432100', '54321000', '', '2'),"
            "('000003', 'CARLOS DIAS', '11144477735', '', '', '1')");
    db.exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido, Programa) VALUES "
            "('000001', '000001', '000002', '2026-03-01', 'SERVIÇOS', 1000.00, 110.00, 50.00, 0, 840.00, '000001'),"
            "('000002', '000002', '000002', '2026-03-15', 'TRANSPORTES', 2500.10, 0, 0, 12.34, 2487.76, '000004'),"
            "('000003', '000001', '000003', '2026-03-31', 'SERVIÇOS', 0.10, 0.01, 0, 0, 0.09, '000001'),"
            "('000004', '000003', '000003', '2026-04-01', 'VIAGENS', 300.20, 0, 0, 0, 300.20, '000001'),"
            "('000005', '000002', '000003', '2026-02-28', 'TRANSPORTES', 99.99, 0, 0, 1.01, 98.98, '000004'),"
            "('000006', '000001', '000099', '2026-03-10', 'SERVIÇOS', 5.00, 0, 0, 0, 5.00, '000001'),"
            "('000007', '000099', '000002', '2026-03-10', 'SERVIÇOS', 7.00, 0, 0, 0, 7.00, '000001')");
}
