#pragma once

#include <QApplication>

class Prompter;

// The program's QApplication: a failure that escapes a handler is shown in the
// general error display instead of ending the program.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    void setPrompter(Prompter *prompter) { m_prompter = prompter; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    Prompter *m_prompter = nullptr;
};

// Title, pt-BR locale and standard buttons, font substitutes. Shared with tests.
void setupApplication(QApplication &app);
