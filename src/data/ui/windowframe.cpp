#include "windowframe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void applyWorkingWindowFrame(QWidget *window)
{
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint);
    window->adjustSize();
    window->setFixedSize(window->sizeHint().expandedTo(window->minimumSizeHint()));
    centerOnScreen(window);
}

void centerOnScreen(QWidget *window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - window->rect().center());
    }
}
