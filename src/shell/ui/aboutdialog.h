#pragma once

#include "data/ui/workingdialog.h"

class QPushButton;
class QStatusBar;
class QLabel;

// The about box.
class AboutDialog : public WorkingDialog
{
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    static QPixmap programImage(const QSize &size);

    QLabel *logo;
    QLabel *versionLabel; // "Versão X.Y"
    QPushButton *closeButton;
    QStatusBar *statusLine;
};
