#pragma once

#include "data/ui/workingdialog.h"

class QPushButton;
class QStatusBar;
class QLabel;

// The about box.
class TfrmSobre : public WorkingDialog
{
public:
    explicit TfrmSobre(QWidget *parent = nullptr);
    static QPixmap programImage(const QSize &size);

    QLabel *Image1;
    QLabel *versionLabel; // "Versão X.Y"
    QPushButton *BitBtn1;
    QStatusBar *StatusBar1;
};
