/*
 * Shows an about dialog with a banner image painted in code, a version label built from version.h,
 * and a button that closes the dialog. programImage draws a vertical gradient, a receipt sheet
 * with ruled lines and a seal, the program title and a subtitle. Every part is scaled from the
 * requested size.
 */
#include "tfrmsobre.h"

#include "version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

QPixmap TfrmSobre::programImage(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(32, 74, 135));
    g.setColorAt(1, QColor(114, 159, 207));
    p.fillRect(pixmap.rect(), g);
    // A receipt sheet with a seal.
    const QRectF sheet(size.width() * 0.08, size.height() * 0.15, size.width() * 0.26, size.height() * 0.7);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(46, 52, 54), 2));
    p.drawRoundedRect(sheet, 4, 4);
    p.setPen(QPen(QColor(136, 138, 133), 2));
    // Five rules are drawn at sevenths of the sheet height. With a top of 30 and a height of 140
    // they fall at y 50, 70, 90, 110 and 130, leaving the lowest band for the seal.
    for (int i = 1; i <= 5; ++i) {
        const qreal y = sheet.top() + sheet.height() * i / 7.0;
        p.drawLine(QPointF(sheet.left() + 8, y), QPointF(sheet.right() - 8, y));
    }
    p.setBrush(QColor(78, 154, 6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(sheet.right() - 14, sheet.bottom() - 16), 10, 10);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Liberation Sans"));
    // Pixel sizes follow the height with integer division: 200 / 5 = 40 for the title and 200 / 12
    // = 16 for the subtitle.
    title.setPixelSize(size.height() / 5);
    title.setBold(true);
    p.setFont(title);
    // The title sits at the bottom of the upper 60% of the right-hand area, and the subtitle
    // starts just below it at 62% of the height.
    const QRectF text(size.width() * 0.38, 0, size.width() * 0.6, size.height() * 0.6);
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Zelvarin"));
    QFont sub = title;
    sub.setBold(false);
    sub.setPixelSize(size.height() / 12);
    p.setFont(sub);
    p.drawText(QRectF(text.left(), size.height() * 0.62, text.width(), size.height() * 0.3),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("Controle e Emissão de Recibos"));
    return pixmap;
}

TfrmSobre::TfrmSobre(QWidget *parent) : WorkingDialog(parent)
{
    setObjectName(QStringLiteral("frmSobre"));
    setWindowTitle(QStringLiteral("Zelvarin"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The size is fixed before programImage reads it, so the pixmap is drawn at exactly 420 by 200
    // and setScaledContents does not stretch it.
    Image1->setFixedSize(420, 200);
    Image1->setScaledContents(true);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(programImage(Image1->size()));
    versionLabel = new QLabel(QStringLiteral("Versão %1").arg(QString::fromLatin1(ZelvarinVersion)), this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setAlignment(Qt::AlignCenter);
    BitBtn1 = new QPushButton(QStringLiteral("&Fechar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignCenter);
    layout->addWidget(versionLabel);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
}
