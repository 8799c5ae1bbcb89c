/*
 * Runs a handler and reports a DbError (message and details) or any other std::exception (its
 * text) through the prompter. Other thrown types are not caught.
 */
#include "errorguard.h"

#include "data/dberror.h"
#include "data/prompter.h"

#include <exception>

void guarded(Prompter &prompter, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const DbError &error) {
        prompter.showError(error.message(), error.details());
    } catch (const std::exception &error) {
        prompter.showError(QString::fromLocal8Bit(error.what()));
    }
}
