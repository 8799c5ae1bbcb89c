#include "cli/commands.h"

#include "cli/importcommand.h"
#include "cli/issuecommand.h"
#include "cli/options.h"
#include "cli/reportcommand.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/money.h"
#include "receipts/extenso.h"
#include "report/layouterror.h"
#include "report/layoutparser.h"

#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

const char *Usage =
    "uso: zelvarin-cli COMANDO [opções]\n"
    "  init --database ARQUIVO     cria um banco de dados novo com o conteúdo inicial\n"
    "  extenso VALOR               escreve o valor (1250.50 ou 1250,50) por extenso\n"
    "  issue --database ARQUIVO --kind TIPO --department COD --csv LOTE [--pdf SAIDA]\n"
    "                              emite os recibos de um lote CSV (servico;valor;emissao;competencia)\n"
    "  report TIPO --database ARQUIVO --de DD/MM/AAAA --ate DD/MM/AAAA [--secretaria COD]\n"
    "         [--fornecedor COD] [--classificacao COD] [--tipo TEXTO] (--pdf SAIDA | --csv SAIDA)\n"
    "                              TIPO: servicos, impostos-fornecedor, impostos-recolhidos, ir-transportes\n"
    "  report comprovante --database ARQUIVO --ano AAAA [--secretaria COD] [--fornecedor COD]\n"
    "         (--pdf SAIDA | --csv SAIDA)\n"
    "                              comprovante de rendimentos pagos e de IRRF do ano-calendário\n"
    "  check-layout ARQUIVO.rav    confere um arquivo de layout sem imprimir\n"
    "  import --from PASTA --database ARQUIVO\n"
    "                              importa as tabelas do sistema anterior (.DB) para um banco novo\n";

int init(const QStringList &args)
{
    const QString path = cliOption(args, QStringLiteral("--database"));
    if (path.isEmpty()) {
        err() << "init: informe --database ARQUIVO\n";
        return 2;
    }
    Database::create(QDir::current().absoluteFilePath(path));
    out() << "Banco de dados criado: " << QDir::toNativeSeparators(QDir::current().absoluteFilePath(path)) << '\n';
    return 0;
}

// Prints the words exactly as a receipt gets them before upper case,
// the blank after "Reais " included.
int extenso(const QStringList &args)
{
    if (args.size() != 1) {
        err() << "extenso: informe um VALOR\n";
        return 2;
    }
    Money amount;
    if (Money::parse(args[0], &amount))
        checkFitsInWords(amount);
    out() << Extenso(args[0]) << '\n';
    return 0;
}

int checkLayout(const QStringList &args)
{
    if (args.isEmpty()) {
        err() << "check-layout: informe o arquivo de layout\n";
        return 2;
    }
    const Layout layout = LayoutParser::readFile(QDir::current().absoluteFilePath(args[0]));
    out() << "Layout correto: " << layout.title << " (" << layout.bands.size() << " banda(s))\n";
    return 0;
}

} // namespace

int runCli(const QStringList &args)
{
    if (args.isEmpty() || args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("-h")) {
        (args.isEmpty() ? err() : out()) << Usage;
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args[0];
    const QStringList rest = args.mid(1);
    try {
        if (command == QStringLiteral("init"))
            return init(rest);
        if (command == QStringLiteral("issue"))
            return runIssue(rest, out(), err());
        if (command == QStringLiteral("import"))
            return runImport(rest, out(), err());
        if (command == QStringLiteral("report"))
            return runReport(rest, out(), err());
        if (command == QStringLiteral("extenso"))
            return extenso(rest);
        if (command == QStringLiteral("check-layout"))
            return checkLayout(rest);
    } catch (const LayoutError &error) {
        err() << error.message() << '\n';
        return 2;
    } catch (const DbError &error) {
        err() << error.message() << '\n';
        if (!error.details().isEmpty() && error.details() != error.message())
            err() << error.details() << '\n';
        return 2;
    }
    err() << "comando desconhecido: " << command << '\n' << Usage;
    return 2;
}
