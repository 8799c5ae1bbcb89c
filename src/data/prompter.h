#pragma once

#include <QString>

// Every question or message a window shows goes through a Prompter, so tests
// can answer it. The real one shows message boxes; tests use a scripted one.
class Prompter
{
public:
    enum class Icon { None, Information, Question, Stop };
    enum class Buttons { Ok, YesNo, YesNoDefaultNo, YesNoCancel };
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdYes = 6;
    static constexpr int IdNo = 7;

    virtual ~Prompter() = default;

    // Shows a modal box; returns IdOk, IdYes, IdNo or (YesNoCancel) IdCancel.
    virtual int showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons) = 0;
    // A modal text prompt; false when abandoned. `value` holds the default on entry.
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value) = 0;

    // Kind "!": information box with OK, returns 1. Kind "?": yes/no question
    // with the information icon, returns 6 or 7. Any other kind: no box, 0.
    int message(const QString &text, const QString &kind);
    // The general error display: the program title as caption, a stop icon, OK.
    void showError(const QString &text);
    // The same, with the technical text behind a "Detalhes" button.
    virtual void showError(const QString &text, const QString &details);
    // A yes/no question whose default answer is No, for what cannot be undone
    // or loses work; returns 6 or 7.
    int askDefaultNo(const QString &text);
    // "Salvar as alterações?" when a window with a record being edited is
    // closed: IdYes saves, IdNo discards, IdCancel keeps the window open.
    int askSaveChanges();
};
