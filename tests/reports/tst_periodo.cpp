/*
 * Checks that the TfrmPeriodo dialog starts from the last thirty days each time it is shown,
 * returns on OK whatever was typed, and rejects on Cancel or close. It also checks that
 * TfrmPrincipal's Recibos1Click validates the returned period. The test feeds the dialog's two
 * date edits and result through runDialog, then inspects the messages recorded by the scripted
 * prompter.
 */
#include "data/ui/dateedit.h"
#include "reports/ui/tfrmperiodo.h"
#include "shell/ui/application.h"
#include "shell/ui/tfrmprincipal.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TstPeriodo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void startsFromTheLastThirtyDaysEachTime();
    void cancelAndCloseBoxGiveCancel();
    void transportReportChecksThePeriod_data();
    void transportReportChecksThePeriod();
};

void TstPeriodo::startsFromTheLastThirtyDaysEachTime()
{
    TfrmPeriodo d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Zelvarin - Período"));
    // The second pass proves that show resets DateEdit1 and DateEdit2 after the previous pass
    // typed over them.
    for (int i = 0; i < 2; ++i) {
        d.show();
        QCOMPARE(d.DateEdit1->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(d.DateEdit2->date(), QDate::currentDate());
        d.DateEdit1->setText("01/01/2000");
        // A blank end date is not refused by btOk.
        d.DateEdit2->setText("");
        d.btOk->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The dialog leaves checking to its caller, so the blank comes back as a null date.
        QCOMPARE(d.DateEdit2->date(), QDate()); // returned as typed, unchecked
    }
}

void TstPeriodo::cancelAndCloseBoxGiveCancel()
{
    TfrmPeriodo d;
    d.show();
    d.btCancelar->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    d.show();
    // Closing the window rather than pressing btCancelar is also a rejection.
    d.close();
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

void TstPeriodo::transportReportChecksThePeriod_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // A rejected dialog ends the report silently, whatever the dates.
    QTest::newRow("cancel does nothing") << int(QDialog::Rejected) << "01/03/2026" << "31/03/2026" << "";
    // An impossible day of the month fails like an empty field does.
    QTest::newRow("invalid start date") << int(QDialog::Accepted) << "31/02/2026" << "31/03/2026"
                                        << "Informe uma data válida";
    QTest::newRow("empty end date") << int(QDialog::Accepted) << "01/03/2026" << "" << "Informe uma data válida";
    // A reversed range gets its own message, separate from the invalid-date one.
    QTest::newRow("end before start") << int(QDialog::Accepted) << "02/03/2026" << "01/03/2026"
                                      << "Informe um período válido";
}

void TstPeriodo::transportReportChecksThePeriod()
{
    QFETCH(int, result);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    TempDatabase t;
    ScriptedPrompter p;
    TfrmPrincipal w(*t.db, p);
    w.runDialog = [&](QDialog &d) {
        // The static cast relies on Recibos1Click opening only a TfrmPeriodo.
        auto &period = static_cast<TfrmPeriodo &>(d);
        period.DateEdit1->setText(from);
        period.DateEdit2->setText(to);
        // This value is what the dialog is taken to have ended with, after both fields are set.
        return result;
    };
    w.Recibos1Click();
    if (message.isEmpty()) {
        QVERIFY(p.boxes.isEmpty());
    } else {
        QCOMPARE(p.texts(), QStringList{message});
        // Messages carry the short caption and no icon.
        QCOMPARE(p.boxes[0].caption, QStringLiteral("Zelvarin"));
        QCOMPARE(p.boxes[0].icon, Prompter::Icon::None);
    }
}

QTEST_MAIN(TstPeriodo)
#include "tst_periodo.moc"
