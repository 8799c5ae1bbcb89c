#pragma once

#include <QString>

// Every question or message a window shows goes through a Prompter, so tests
// can answer it. The real one shows message boxes; tests use a scripted one.
class Prompter
{
public:
    enum class Icon { None, Information, Question, Stop };
    enum class Buttons { Ok, YesNo, YesNoDefaultNo, YesNoCancel };
    // The button a box was closed with; None: no box was shown.
    enum class Answer { None, Ok, Cancel, Yes, No };
    // A message's kind: information with OK, or a yes/no question with the
    // information icon.
    enum class Kind { Information, Question };

    virtual ~Prompter() = default;

    // Shows a modal box; returns Ok, Yes, No or (YesNoCancel) Cancel.
    virtual Answer showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons) = 0;
    // A modal text prompt; false when abandoned. `value` holds the default on entry.
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value) = 0;

    // "Atenção": information with OK, or a yes/no question.
    Answer message(const QString &text, Kind kind = Kind::Information);
    // The general error display: the program title as caption, a stop icon, OK.
    void showError(const QString &text);
    // The same, with the technical text behind a "Detalhes" button.
    virtual void showError(const QString &text, const QString &details);
    // A yes/no question whose default answer is No, for what cannot be undone
    // or loses work.
    Answer askDefaultNo(const QString &text);
    // "Salvar as alterações?" when a window with a record being edited is
    // closed: Yes saves, No discards, Cancel keeps the window open.
    Answer askSaveChanges();
};
