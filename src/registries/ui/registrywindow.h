#pragma once

#include "data/table.h"
#include "data/ui/databinder.h"
#include "data/ui/workingdialog.h"
#include "formfield.h"
#include "registries/searchlistsetup.h"

#include <QHash>
#include <QLineEdit>
#include <QList>

#include <functional>
#include <optional>

class ButtonKeys;
class DBNavigator;
class Database;
class Prompter;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;
class QVBoxLayout;
class SearchList;

// The maintenance window of one register: one record at a time, in Browse,
// Inserting or Editing, with the buttons and function keys that move between
// them. A member window builds its controls, binds them and supplies its
// validation; everything else lives here.
class RegistryWindow : public WorkingDialog
{
public:
    enum class Mode { Browse, Inserting, Editing };

    ~RegistryWindow() override;

    Mode mode() const;
    Table &table() { return m_table; }

    void newRecord();
    void editRecord();
    void deleteRecord();
    void saveRecord();
    void cancelEdit();
    void closeWindow();
    // Search from the button; `fromButton` false is F3.
    void searchFromButton() { openSearchList(true); }
    void openSearchList(bool fromButton);

    // Runs a search list modally and answers its result; tests replace it.
    std::function<int(SearchList &)> runList;

    QToolButton *newButton = nullptr;
    QToolButton *editButton = nullptr;
    QToolButton *deleteButton = nullptr;
    QToolButton *saveButton = nullptr;
    QToolButton *cancelButton = nullptr;
    QToolButton *closeButton = nullptr;
    QToolButton *searchButton = nullptr; // "&Pesquisar" in the bar, or a button beside the code
    DBNavigator *navigator = nullptr;
    QStatusBar *hintBar = nullptr;
    QStatusBar *keyLegend = nullptr; // the key legend
    QLabel *hintPanel() const { return m_hint; }

protected:
    struct Setup
    {
        QString title;
        QString table;
        QStringList fields;
        QString codeField{};          // empty: no code, no counter
        QString counter{};
        bool newAndDelete = true;     // New, Delete and the navigator
        std::optional<SearchListSetup> searchList{};
        QString searchCaption{};      // a captioned search button in the bar
        QString notFoundMessage{};    // said by the search button only
        bool cancelKey = true;        // F7
        bool keyLegend = true;
    };

    RegistryWindow(const Database &db, Prompter &prompter, Setup setup, QWidget *parent);

    // Building, for the member's constructor.
    QVBoxLayout *body() const { return m_body; }
    QGridLayout *addSection(const QString &caption);
    QLineEdit *makeEdit(const char *name);
    // A button of the member's own in the bar, after the standard ones:
    // enabled while browsing, pressed by its Alt letter and by `key` (0: none).
    QToolButton *addBarButton(const char *name, const QString &caption, int icon, int key = 0);
    // A data control: bound to its field, read-only in Browse when switched.
    void bindField(QWidget *control, const QString &field, const QString &hint, ControlFormat format = {},
                   bool switched = true);
    // The code control: always read-only, not a tab stop.
    void bindCode(QLineEdit *control, const QString &field, const QString &hint);
    // Display-only: always read-only, not a tab stop.
    void addDisplayOnly(QLineEdit *control, const QString &hint);
    // Makes every field of the table, binds it to its column, places it in
    // its section under the sections' captions and sets the tab order, in one
    // pass; returns each section's grid. The member then finds its controls
    // by name (control()).
    QList<QGridLayout *> buildForm(const QList<FormSection> &sections, const QList<FormField> &fields);
    template<typename Control>
    Control *control(const char *name) const
    {
        return findChild<Control *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    // After the member built and bound its controls: opens the table.
    void finishSetup();
    // False, having refused the first, when a required field of the form is
    // blank.
    bool requiredFieldsFilled();

    // The member's part.
    virtual QWidget *firstField() const = 0;
    virtual bool validateRecord() = 0;
    virtual void newRecordDefaults() {}
    virtual void fieldEntered(QWidget *) {}
    // A control left while inserting or editing, its text already in the record.
    virtual void fieldLeft(QWidget *) {}
    virtual void recordShown() {}
    // Whether the shown record may be edited; a member that refuses says why.
    virtual bool mayEdit() { return true; }
    // A field this user may not change: shown, never typed in.
    void keepReadOnly(QLineEdit *control);
    // Stores the record inserted or edited; throws to refuse it, the record
    // staying as typed. A member may store it through its own store.
    virtual void postRecord() { m_table.post(); }

    // Validation helpers: an information box and the focus on `control`.
    bool refuse(const QString &message, QWidget *control);
    // "Confirma as informações?"; No puts the focus on `control`.
    bool confirm(QWidget *control);
    bool editing() const { return mode() != Mode::Browse; }
    void showRecord();
    void reload(QWidget *control);
    QString controlText(QWidget *control) const;
    void focusControl(QWidget *control);

    bool canClose() override;
    void windowClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    const Database &m_db;
    Prompter &m_prompter;
    Table m_table;
    DataBinder m_binder;

private:
    void updateButtons(bool editingConfiguration);
    void updateFields(bool editingConfiguration);
    void leaveField(QWidget *control);
    void storeControls();
    QToolButton *makeButton(const char *name, const QString &caption, int icon);
    void connectHandler(QToolButton *button, void (RegistryWindow::*handler)());

    Setup m_setup;
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_bar = nullptr;
    int m_barEnd = 0; // where the member's buttons go
    QList<QPair<QToolButton *, int>> m_memberButtons; // with their function key
    QLabel *m_hint = nullptr;
    ButtonKeys *m_keys = nullptr;
    bool m_leaving = false; // a left field's work is running
    bool m_saveAsked = false; // closing asked "Salvar as alterações?"
    QList<QWidget *> m_switched;
    QList<QPair<FormField, QWidget *>> m_form;
    QHash<QWidget *, QString> m_hints;
};
