#include "reportfixture.h"
#include "support/testsupport.h"

#include "layout/layoutparts.h"
#include "reports/reportviews.h"
#include "layout/ui/layoutrunner.h"
#include "layout/ui/outputoptionsdialog.h"
#include "layout/ui/reportpreviewdialog.h"

#include <QDir>
#include <QFile>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTest>

using namespace ReportFixture;

class TstLayoutRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(!sourceDir().isEmpty(), NoSourceDir); }
    void init();
    void cleanup();
    void optionsOfferPreviewFirst();
    void writesTheChosenPagesToFile_data();
    void writesTheChosenPagesToFile();
    void cancelledOptionsPrintNothing();
    void fileChoiceIsGuarded_data();
    void fileChoiceIsGuarded();
    void unwritablePdfFails();
    void layoutThatCannotRunIsReported_data();
    void layoutThatCannotRunIsReported();
    void previewIsMaximisedAtFullSize_data();
    void previewIsMaximisedAtFullSize();
    void builtInLayoutGoesStraightToPreview();
    void previewDrawsOnlyThePagesInView();

private:
    DataViews receipts(const QString &view) const;
    DataViews servicesReport() const;

    std::unique_ptr<TempDatabase> m_db;
    QTemporaryDir m_out;
};

void TstLayoutRunner::init()
{
    m_db = std::make_unique<TempDatabase>();
    addRegistries(*m_db->db);
    for (int i = 1; i <= 3; ++i) {
        Receipt r;
        r.cod = QStringLiteral("00020%1").arg(i);
        r.data = QDate(2024, 3, i);
        addReceipt(*m_db->db, r);
    }
}

void TstLayoutRunner::cleanup()
{
    m_db.reset();
}

// The views the program hands each layout, from its own statements.
DataViews TstLayoutRunner::receipts(const QString &view) const
{
    if (view == u"QConectRecibo")
        return ReportViews::waitingReceipts(*m_db->db).views;
    ReceiptList::Filter filter;
    filter.from = QDate(2024, 3, 1);
    filter.to = QDate(2024, 3, 31);
    return ReportViews::reprint(*m_db->db, filter).views;
}

DataViews TstLayoutRunner::servicesReport() const
{
    ReceiptList::Filter filter;
    filter.from = QDate(2024, 3, 1);
    filter.to = QDate(2024, 3, 31);
    return ReportViews::periodReport(*m_db->db, ReceiptList::View::Services, filter, QStringLiteral("TODAS"),
                                     QStringLiteral("TODOS"))
        .views;
}

void TstLayoutRunner::optionsOfferPreviewFirst()
{
    ScriptedPrompter prompter;
    LayoutRunner runner(prompter);
    runner.setLayoutFolder(layoutFolder());
    int dialogs = 0;
    runner.runDialog = [&](QDialog &dialog) {
        ++dialogs;
        auto *options = dynamic_cast<OutputOptionsDialog *>(&dialog);
        if (!options)
            return int(QDialog::Rejected);
        [&] {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Zelvarin - Recibos de pagamento")); // the layout's title
            const OutputOptions o = options->options();
            QCOMPARE(o.destination, OutputOptions::Destination::Preview);
            QCOMPARE(o.copies, 1);
            QCOMPARE(o.fromPage, 0);
            QCOMPARE(options->spTo->maximum(), 3); // one page per receipt
            QVERIFY(!options->spCopies->isEnabled());
        }();
        return int(QDialog::Rejected);
    };
    QCOMPARE(runner.run(QStringLiteral("Erecibos.rav"), receipts(QStringLiteral("QConectRecibo"))), LayoutRunner::Outcome::Cancelled);
    QCOMPARE(dialogs, 1);
    QVERIFY(prompter.boxes.isEmpty());
}

void TstLayoutRunner::writesTheChosenPagesToFile_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("pages");
    QTest::newRow("all pages") << 0 << 0 << 3;
    QTest::newRow("a range of pages") << 2 << 3 << 2;
}

void TstLayoutRunner::writesTheChosenPagesToFile()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, pages);
    ScriptedPrompter prompter;
    QWidget window; // the window that asked, with its status bar
    auto *bar = new QStatusBar(&window);
    LayoutRunner runner(prompter, &window);
    runner.setLayoutFolder(layoutFolder());
    const QString pdf = m_out.filePath(QStringLiteral("recibos%1.pdf").arg(from));
    runner.runDialog = [&](QDialog &dialog) {
        auto *options = dynamic_cast<OutputOptionsDialog *>(&dialog);
        if (!options)
            return int(QDialog::Rejected);
        OutputOptions o;
        o.destination = OutputOptions::Destination::File;
        o.fileName = pdf;
        o.fromPage = from;
        o.toPage = to;
        options->setOptions(o);
        return int(QDialog::Accepted);
    };
    QCOMPARE(runner.run(QStringLiteral("Recibos.rav"), receipts(QStringLiteral("RvQueryConnection1"))), LayoutRunner::Outcome::Output);
    QVERIFY(prompter.boxes.isEmpty());
    QCOMPARE(pdfPages(pdf), pages);
    QCOMPARE(bar->currentMessage(), QStringLiteral("PDF gravado em %1").arg(QDir::toNativeSeparators(pdf)));
    const QString text = pdfText(pdf);
    QCOMPARE(text.contains(QStringLiteral("000201")), from == 0);
    QVERIFY(text.contains(QStringLiteral("000203")));
}

void TstLayoutRunner::cancelledOptionsPrintNothing()
{
    ScriptedPrompter prompter;
    LayoutRunner runner(prompter);
    runner.setLayoutFolder(layoutFolder());
    QStringList dialogs;
    runner.runDialog = [&](QDialog &dialog) {
        dialogs << dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    QCOMPARE(runner.run(QStringLiteral("RelServicos.rav"), servicesReport()), LayoutRunner::Outcome::Cancelled);
    QCOMPARE(dialogs, QStringList{QStringLiteral("Zelvarin - Relatório Geral de Serviços e Aluguéis")}); // no preview after it
    QVERIFY(prompter.boxes.isEmpty());
}

void TstLayoutRunner::fileChoiceIsGuarded_data()
{
    QTest::addColumn<QString>("file"); // relative to the output folder; "@db" for the database itself
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("question");
    QTest::newRow("new file") << "novo.pdf" << QList<int>{} << true << QString();
    QTest::newRow("existing, replace") << "velho.pdf" << QList<int>{Prompter::IdYes} << true << "já existe";
    QTest::newRow("existing, keep") << "velho.pdf" << QList<int>{Prompter::IdNo} << false << "já existe";
    QTest::newRow("the database") << "@db" << QList<int>{} << false << "é o banco de dados";
    QTest::newRow("the database's journal") << "@db-wal" << QList<int>{} << false << "é o banco de dados";
}

void TstLayoutRunner::fileChoiceIsGuarded()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, answers);
    QFETCH(bool, accepted);
    QFETCH(QString, question);
    if (onServer() && file.startsWith('@'))
        QSKIP("a server database has no file to overwrite");
    QFile old(m_out.filePath("velho.pdf"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("antigo");
    old.close();
    const QString path = file.startsWith('@') ? m_db->path + file.mid(3) : m_out.filePath(file);
    ScriptedPrompter prompter;
    prompter.answers = answers;
    OutputOptionsDialog dialog(3, QString(), prompter);
    OutputOptions o;
    o.destination = OutputOptions::Destination::File;
    o.fileName = path;
    dialog.setOptions(o);
    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(prompter.boxes.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty()) {
        QVERIFY2(prompter.lastText().contains(question), qPrintable(prompter.lastText()));
        if (question == "já existe")
            QCOMPARE(prompter.boxes.last().buttons, Prompter::Buttons::YesNoDefaultNo);
    }
}

void TstLayoutRunner::unwritablePdfFails()
{
    ScriptedPrompter prompter;
    LayoutRunner runner(prompter);
    runner.setLayoutFolder(layoutFolder());
    runner.runDialog = [&](QDialog &dialog) {
        auto *options = dynamic_cast<OutputOptionsDialog *>(&dialog);
        if (!options)
            return int(QDialog::Rejected);
        OutputOptions o;
        o.destination = OutputOptions::Destination::File;
        o.fileName = m_out.filePath("nao-existe/recibos.pdf");
        options->setOptions(o);
        return int(QDialog::Accepted);
    };
    QCOMPARE(runner.run(QStringLiteral("Recibos.rav"), receipts(QStringLiteral("RvQueryConnection1"))),
             LayoutRunner::Outcome::Failed);
    QCOMPARE(prompter.boxes.size(), 1);
    QVERIFY(prompter.lastText().contains("nao-existe"));
}

void TstLayoutRunner::layoutThatCannotRunIsReported_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("message");    // %1: the file's full path
    QTest::newRow("missing file")
        << QByteArray() << "The following reporting project does not exist:\n\"%1\"";
    QTest::newRow("broken file")
        << QByteArray("<layout version=\"1\">\n<band type=\"detail\" view=\"QConectRecibo\" heigth=\"5\"/>\n</layout>\n")
        << "Erro no layout \"%1\", linha 2: atributo desconhecido \"heigth\" em <band> (aceitos: column, copies, "
           "height, link, newPage, repeat, type, view)";
    QTest::newRow("view not handed over")
        << QByteArray("<layout version=\"1\">\n<band type=\"detail\" view=\"QConectRecibos\" height=\"5\"/>\n</layout>\n")
        << "Erro no layout \"%1\", linha 2: a visão de dados \"QConectRecibos\" não foi fornecida (fornecidas: QConectRecibo)";
}

void TstLayoutRunner::layoutThatCannotRunIsReported()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Erecibos.rav"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ScriptedPrompter prompter;
    LayoutRunner runner(prompter);
    runner.setLayoutFolder(folder.path());
    int dialogs = 0;
    runner.runDialog = [&](QDialog &) {
        ++dialogs;
        return int(QDialog::Accepted);
    };
    QCOMPARE(runner.run(QStringLiteral("Erecibos.rav"), receipts(QStringLiteral("QConectRecibo"))), LayoutRunner::Outcome::NotRun);
    QCOMPARE(dialogs, 0);
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes.first().icon, Prompter::Icon::Stop);
    QCOMPARE(prompter.boxes.first().text, message.arg(path));
}

void TstLayoutRunner::previewIsMaximisedAtFullSize_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("color");
    QTest::newRow("receipts in colour") << "Erecibos.rav" << true;
    QTest::newRow("reports in black and white") << "RelServicos.rav" << false;
}

void TstLayoutRunner::previewIsMaximisedAtFullSize()
{
    QFETCH(QString, layout);
    QFETCH(bool, color);
    ScriptedPrompter prompter;
    LayoutRunner runner(prompter);
    runner.setLayoutFolder(layoutFolder());
    bool previewed = false;
    runner.runDialog = [&](QDialog &dialog) {
        if (dynamic_cast<OutputOptionsDialog *>(&dialog))
            return int(QDialog::Accepted); // preview is the default
        auto *preview = dynamic_cast<ReportPreviewDialog *>(&dialog);
        [&] {
            QVERIFY(preview);
            previewed = true;
            QCOMPARE(preview->windowTitle(), layout == "Erecibos.rav" ? QStringLiteral("Zelvarin - Recibos de pagamento")
                                                                      : QStringLiteral("Zelvarin - Relatório Geral de Serviços e Aluguéis"));
            QVERIFY(preview->windowState() & Qt::WindowMaximized);
            QCOMPARE(preview->printer()->docName(), QStringLiteral("Impressão de Relatório"));
            QCOMPARE(preview->printer()->colorMode(), color ? QPrinter::Color : QPrinter::GrayScale);
            QCOMPARE(preview->zoomFactor(), 1.0);
            QVERIFY(runner.pages().pageCount() > 0);
            QCOMPARE(preview->pageCount(), runner.pages().pageCount());
            preview->show();
            QVERIFY(QTest::qWaitForWindowExposed(preview));
            QCOMPARE(preview->currentPage(), 1);
            QVERIFY(preview->drawnPages() >= 1);
        }();
        return int(QDialog::Accepted);
    };
    const DataViews views = layout == u"Erecibos.rav" ? receipts(QStringLiteral("QConectRecibo")) : servicesReport();
    QCOMPARE(runner.run(layout, views), LayoutRunner::Outcome::Output);
    QVERIFY(previewed);
    QVERIFY(prompter.boxes.isEmpty());
}

void TstLayoutRunner::builtInLayoutGoesStraightToPreview()
{
    Layout layout;
    layout.title = QStringLiteral("Resumo");
    Band detail = LayoutParts::band(BandType::Detail, 5);
    detail.view = QStringLiteral("v");
    detail.elements << LayoutParts::text(0, 60, 0, 5, layout.font, QStringLiteral("{NOME}"));
    layout.bands << detail;
    DataView rows(QStringLiteral("v"), {QStringLiteral("NOME")});
    rows.addRow({QStringLiteral("JOSÉ CARLOS DA SILVA")});
    ScriptedPrompter prompter;
    LayoutRunner runner(prompter);
    QStringList dialogs;
    runner.runDialog = [&](QDialog &dialog) {
        dialogs << QString::fromLatin1(dynamic_cast<ReportPreviewDialog *>(&dialog) ? "preview" : "other");
        return int(QDialog::Accepted);
    };
    QCOMPARE(runner.preview(layout, {rows}), LayoutRunner::Outcome::Output);
    QCOMPARE(dialogs, QStringList{QStringLiteral("preview")});
    QCOMPARE(runner.pages().pageCount(), 1);
    QVERIFY(prompter.boxes.isEmpty());
}

// A long report opens at once: the preview reads and draws only the pages
// that come into view, and the page it is asked for shows what that page holds.
void TstLayoutRunner::previewDrawsOnlyThePagesInView()
{
    Layout layout;
    layout.title = QStringLiteral("Longo");
    Band detail;
    detail.view = QStringLiteral("v");
    detail.height = 270; // one row per page
    LayoutElement n;
    n.kind = LayoutElement::Kind::Field;
    n.name = QStringLiteral("n");
    n.box = QRectF(0, 0, 50, 5);
    TextPiece piece;
    piece.kind = TextPiece::Kind::Column;
    piece.column = QStringLiteral("N");
    n.pieces << piece;
    detail.elements << n;
    layout.bands << detail;
    DataView rows(QStringLiteral("v"), {QStringLiteral("N")});
    for (int i = 1; i <= 400; ++i)
        rows.addRow({i});

    ScriptedPrompter prompter;
    LayoutRunner runner(prompter);
    runner.runDialog = [&](QDialog &dialog) {
        auto *preview = dynamic_cast<ReportPreviewDialog *>(&dialog);
        [&] {
            QVERIFY(preview);
            QCOMPARE(preview->pageCount(), 400);
            preview->show();
            QVERIFY(QTest::qWaitForWindowExposed(preview));
            QCoreApplication::processEvents();
            QVERIFY2(preview->drawnPages() >= 1 && preview->drawnPages() <= 3, qPrintable(QString::number(preview->drawnPages())));
            preview->showPage(300);
            QCOMPARE(preview->currentPage(), 300);
            preview->pagesView()->viewport()->repaint();
            QVERIFY(preview->drawnPages() <= 6);
        }();
        return int(QDialog::Accepted);
    };
    QCOMPARE(runner.preview(layout, {rows}), LayoutRunner::Outcome::Output);
    QCOMPARE(runner.pages().pageCount(), 400);
    QCOMPARE(runner.pages().page(299).items.value(0).text, QStringLiteral("300"));
}

QTEST_MAIN(TstLayoutRunner)
#include "tst_layoutrunner.moc"
