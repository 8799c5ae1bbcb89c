#include "aboutdialog.h"

#include "version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

QPixmap AboutDialog::programImage(const QSize &size)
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
    for (int i = 1; i <= 5; ++i) {
        const qreal y = sheet.top() + sheet.height() * i / 7.0;
        p.drawLine(QPointF(sheet.left() + 8, y), QPointF(sheet.right() - 8, y));
    }
    p.setBrush(QColor(78, 154, 6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(sheet.right() - 14, sheet.bottom() - 16), 10, 10);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(size.height() / 5);
    title.setBold(true);
    p.setFont(title);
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

AboutDialog::AboutDialog(QWidget *parent) : WorkingDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("Zelvarin"));
    logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(420, 200);
    logo->setScaledContents(true);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(programImage(logo->size()));
    versionLabel = new QLabel(QStringLiteral("Versão %1").arg(QString::fromLatin1(ZelvarinVersion)), this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setAlignment(Qt::AlignCenter);
    closeButton = new QPushButton(QStringLiteral("&Fechar"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(logo, 0, Qt::AlignCenter);
    layout->addWidget(versionLabel);
    layout->addLayout(buttons);
    layout->addWidget(statusLine);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}
