#include "sectionband.h"

#include <QLinearGradient>
#include <QPainter>

SectionBand::SectionBand(const QString &caption, QWidget *parent) : QWidget(parent), m_caption(caption)
{
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SectionBand::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_caption) + 16, fontMetrics().height() + 6};
}

void SectionBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient shade(rect().topLeft(), rect().topRight());
    shade.setColorAt(0, QColor(192, 192, 192));
    shade.setColorAt(1, Qt::white);
    p.fillRect(rect(), shade);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}
