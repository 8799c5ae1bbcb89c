#include "cli/commands.h"

#include "cli/auditcommand.h"
#include "cli/backupcommand.h"
#include "cli/copycommand.h"
#include "cli/eventscommand.h"
#include "cli/importcommand.h"
#include "cli/issuecommand.h"
#include "cli/options.h"
#include "cli/reportcommand.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/money.h"
#include "receipts/amountinwords.h"
#include "layout/layouterror.h"
#include "layout/layoutparser.h"
#include "layout/paginator.h"
#include "reports/reportviews.h"

#include "version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
    "  ARQUIVO de --database é um arquivo .sqlite ou um endereço postgresql://[usuario@][servidor][:porta]/banco\n"
    "  init --database ARQUIVO [--senha-admin-arquivo ARQUIVO]\n"
    "                              cria um banco de dados novo com o conteúdo inicial; a senha do\n"
    "                              ADMIN vem da primeira linha do arquivo (sem ele: admin, trocada na\n"
    "                              primeira entrada)\n"
    "  extenso VALOR               escreve o valor (1250.50 ou 1250,50) por extenso\n"
    "  issue --database ARQUIVO --tipo TIPO --secretaria COD --csv LOTE [--pdf SAIDA] [--novamente]\n"
    "                              emite os recibos de um lote CSV (servico;valor;emissao;competencia);\n"
    "                              um lote já emitido só com --novamente\n"
    "  a-imprimir --database ARQUIVO --tipo TIPO [--usuario NOME | --todos] [--pdf SAIDA [--recibos COD,...]]\n"
    "                              lista os recibos do tipo que aguardam impressão, emitidos pelo usuário\n"
    "                              (o do sistema, ou --usuario); com --pdf imprime-os e marca-os impressos\n"
    "  report TIPO --database ARQUIVO --de DD/MM/AAAA --ate DD/MM/AAAA [--secretaria COD]\n"
    "         [--fornecedor COD] [--classificacao COD] [--tipo TEXTO] (--pdf SAIDA | --csv SAIDA)\n"
    "                              TIPO: servicos, impostos-fornecedor, impostos-recolhidos, ir-transportes\n"
    "  report comprovante --database ARQUIVO --ano AAAA [--secretaria COD] [--fornecedor COD]\n"
    "         (--pdf SAIDA | --csv SAIDA)\n"
    "                              comprovante de rendimentos pagos e de IRRF do ano-calendário\n"
    "  report resumo-mes --database ARQUIVO --mes MM/AAAA (--pdf SAIDA | --csv SAIDA)\n"
    "                              retenções e contribuições do mês por CNPJ, com os vencimentos\n"
    "  check-layout ARQUIVO.rav    confere um arquivo de layout sem imprimir\n"
    "  backup --database ARQUIVO --to PASTA [--criar-pasta] [--manter N]\n"
    "                              grava uma cópia de segurança na pasta (que deve existir, ou --criar-pasta)\n"
    "                              e escreve o caminho dela; --manter N deixa só as N cópias mais recentes;\n"
    "                              num servidor, um pg_dump -Fc (NOME-AAAA-MM-DD-HHMMSS.dump, só o dono lê)\n"
    "  restore --database ARQUIVO --from COPIA\n"
    "                              confere a cópia, guarda o banco atual ao lado e põe a cópia no lugar;\n"
    "                              num servidor, COPIA é um pg_dump -Fc, restaurado numa só transação com\n"
    "                              os contadores, os lotes e a auditoria mantidos\n"
    "  restore --database postgresql://... --acertar-contadores\n"
    "                              põe o contador de recibos depois do maior número já emitido\n"
    "  copy --from ARQUIVO.sqlite --to postgresql://[usuario@][servidor][:porta]/banco\n"
    "                              copia tudo para um banco PostgreSQL vazio e confere contagens e somas\n"
    "  auditoria --database ARQUIVO [--de DD/MM/AAAA] [--ate DD/MM/AAAA] [--usuario NOME] [--acao TEXTO]\n"
    "         --csv SAIDA          a trilha de auditoria em CSV, com a sequência e o hash de cada linha\n"
    "  auditoria --database ARQUIVO --verificar\n"
    "                              confere a cadeia da auditoria: sai com 1 e nomeia a primeira linha que\n"
    "                              falta ou foi alterada\n"
    "  eventos --database ARQUIVO --mes MM/AAAA --certificado A1.pfx --senha-arquivo ARQUIVO --saida PASTA\n"
    "          [--esquemas PASTA]  grava os eventos do mês assinados (S-1010 das rubricas novas, S-1200,\n"
    "                              S-1210, R-4010; R-4099 quando o programa fecha o período)\n"
    "  --version                   escreve a versão\n"
    "  import --from PASTA --database ARQUIVO\n"
    "                              importa as tabelas do sistema anterior (.DB) para um banco novo\n";

int init(const QStringList &args)
{
    const QString path = cliOption(args, QStringLiteral("--database"));
    if (path.isEmpty()) {
        err() << "init: informe --database ARQUIVO [--senha-admin-arquivo ARQUIVO]\n";
        return 2;
    }
    // The first administrator's password from a file's first line: no
    // change is forced at its first login. Read and checked before anything
    // is created.
    const QString passwordFile = cliOption(args, QStringLiteral("--senha-admin-arquivo"));
    QString password;
    if (!passwordFile.isEmpty()) {
        QFile file(passwordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            err() << "init: não foi possível ler a senha em " << QDir::toNativeSeparators(passwordFile) << ": "
                  << file.errorString() << '\n';
            return 2;
        }
        QByteArray line = file.readLine(4096);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        password = QString::fromUtf8(line);
        if (const QString why = Access::checkPassword(password); !why.isEmpty()) {
            err() << "init: " << QDir::toNativeSeparators(passwordFile) << ": " << why << " Nada foi criado.\n";
            return 2;
        }
    }
    const QString location = Database::absoluteLocation(path);
    const Database db = Database::create(location);
    if (!password.isEmpty())
        Access::setInitialPassword(db, QStringLiteral("ADMIN"), password);
    out() << "Banco de dados criado: "
          << (Database::isServerAddress(location) ? location : QDir::toNativeSeparators(location)) << '\n';
    out() << (password.isEmpty() ? "Usuário ADMIN, senha inicial admin: troque-a na primeira entrada.\n"
                                 : "Usuário ADMIN, com a senha do arquivo.\n");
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
    // The amount forms a batch accepts ("1", "1250", "1.250,50", "1250.50").
    Money amount;
    if (!Money::parse(args[0], &amount) || amount < Money()) {
        err() << "'" << args[0] << "' não é um valor válido\n";
        return 2;
    }
    checkFitsInWords(amount);
    out() << amountInWords(amount) << '\n';
    return 0;
}

class NoPages : public PageSink
{
public:
    bool page(Page &&, int) override { return false; }
};

int checkLayout(const QStringList &args)
{
    if (args.isEmpty()) {
        err() << "check-layout: informe o arquivo de layout\n";
        return 2;
    }
    const Layout layout = LayoutParser::readFile(QDir::current().absoluteFilePath(args[0]));
    // A layout of the program is run, without rows, over the views its
    // window hands it (the program's own statements on an empty database):
    // every view, column and sum it names must be there.
    const QString fileName = QFileInfo(args[0]).fileName();
    QTemporaryDir scratch;
    const Database db = Database::create(scratch.filePath(QStringLiteral("conferencia.sqlite")));
    const ReportViews::Printout printout = ReportViews::forLayoutFile(db, fileName);
    if (printout.layoutFile.isEmpty()) {
        out() << "Layout correto: " << layout.title << " (" << layout.bands.size() << " banda(s)); \"" << fileName
              << "\" não é um layout do programa: visões e colunas não conferidas\n";
        return 0;
    }
    NoPages none;
    Paginator(layout, printout.views).run(none);
    out() << "Layout correto: " << layout.title << " (" << layout.bands.size() << " banda(s)); visões e colunas "
          << "conferidas com as de " << fileName << '\n';
    return 0;
}

} // namespace

int runCli(const QStringList &args)
{
    if (args.isEmpty() || args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("-h")) {
        (args.isEmpty() ? err() : out()) << Usage;
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == QStringLiteral("--version")) {
        out() << "zelvarin-cli " << ZelvarinVersion << '\n';
        return 0;
    }
    const QString command = args[0];
    const QStringList rest = args.mid(1);
    try {
        if (command == QStringLiteral("init"))
            return init(rest);
        if (command == QStringLiteral("issue"))
            return runIssue(rest, out(), err());
        if (command == QStringLiteral("a-imprimir"))
            return runWaiting(rest, out(), err());
        if (command == QStringLiteral("import"))
            return runImport(rest, out(), err());
        if (command == QStringLiteral("report"))
            return runReport(rest, out(), err());
        if (command == QStringLiteral("extenso"))
            return extenso(rest);
        if (command == QStringLiteral("check-layout"))
            return checkLayout(rest);
        if (command == QStringLiteral("backup"))
            return runBackup(rest, out(), err());
        if (command == QStringLiteral("restore"))
            return runRestore(rest, out(), err());
        if (command == QStringLiteral("copy"))
            return runCopy(rest, out(), err());
        if (command == QStringLiteral("auditoria"))
            return runAudit(rest, out(), err());
        if (command == QStringLiteral("eventos"))
            return runEvents(rest, out(), err());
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
