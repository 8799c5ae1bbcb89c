#pragma once

#include <QWidget>

// A caption on a band shaded from silver to white, above a group of fields.
class SectionBand : public QWidget
{
public:
    explicit SectionBand(const QString &caption, QWidget *parent = nullptr);
    QString caption() const { return m_caption; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};
