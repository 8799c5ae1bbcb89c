/*
 * Checks that the period dialog fills in the last thirty days every time it is shown, that OK
 * accepts whatever was typed, and that Cancel or the window's close box reject. It also checks
 * that the main window's transport report validates the period the dialog returns, by scripting
 * the dialog's fields and result through runDialog and reading the prompter's messages.
 */
#include "data/ui/dateedit.h"
#include "reports/ui/perioddialog.h"
#include "data/ui/application.h"
#include "shell/ui/mainwindow.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TstPeriodDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void startsFromTheLastThirtyDaysEachTime();
    void cancelAndCloseBoxGiveCancel();
    void transportReportChecksThePeriod_data();
    void transportReportChecksThePeriod();
};

void TstPeriodDialog::startsFromTheLastThirtyDaysEachTime()
{
    PeriodDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Zelvarin - Período"));
    // Running twice shows that showing the dialog again resets both dates after the previous
    // edits.
    for (int i = 0; i < 2; ++i) {
        d.show();
        QCOMPARE(d.fromEdit->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(d.toEdit->date(), QDate::currentDate());
        d.fromEdit->setText("01/01/2000");
        // An empty end date is still accepted by OK.
        d.toEdit->setText("");
        d.okButton->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The dialog itself does no checking, so the blank end comes back as an invalid date.
        QCOMPARE(d.toEdit->date(), QDate()); // returned as typed, unchecked
    }
}

void TstPeriodDialog::cancelAndCloseBoxGiveCancel()
{
    PeriodDialog d;
    d.show();
    d.cancelButton->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    d.show();
    // Closing through the window's close box also gives Rejected.
    d.close();
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

void TstPeriodDialog::transportReportChecksThePeriod_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // When the dialog is cancelled, no message appears even though the dates are valid.
    QTest::newRow("cancel does nothing") << int(QDialog::Rejected) << "01/03/2026" << "31/03/2026" << "";
    // A day that does not exist in the month counts as an invalid date, just as an empty field
    // does.
    QTest::newRow("invalid start date") << int(QDialog::Accepted) << "31/02/2026" << "31/03/2026"
                                        << "Informe uma data válida";
    QTest::newRow("empty end date") << int(QDialog::Accepted) << "01/03/2026" << "" << "Informe uma data válida";
    // An end before the start gives the period message rather than the date message.
    QTest::newRow("end before start") << int(QDialog::Accepted) << "02/03/2026" << "01/03/2026"
                                      << "Informe um período válido";
}

void TstPeriodDialog::transportReportChecksThePeriod()
{
    QFETCH(int, result);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    TempDatabase t;
    ScriptedPrompter p;
    MainWindow w(*t.db, p);
    w.runDialog = [&](QDialog &d) {
        // The cast holds only because openTransportIrReport opens the period dialog and nothing
        // else here.
        auto &period = static_cast<PeriodDialog &>(d);
        period.fromEdit->setText(from);
        period.toEdit->setText(to);
        // The scripted result stands for how the dialog ended, after the fields have been filled.
        return result;
    };
    w.openTransportIrReport();
    if (message.isEmpty()) {
        QVERIFY(p.boxes.isEmpty());
    } else {
        QCOMPARE(p.texts(), QStringList{message});
        // Validation messages use the short caption and no icon.
        QCOMPARE(p.boxes[0].caption, QStringLiteral("Zelvarin"));
        QCOMPARE(p.boxes[0].icon, Prompter::Icon::None);
    }
}

QTEST_MAIN(TstPeriodDialog)
#include "tst_perioddialog.moc"
