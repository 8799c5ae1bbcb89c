#pragma once

#include <QComboBox>

// An editable drop-down that can be made read-only like an edit: its text
// and its choice then stay as they are.
class DBComboBox : public QComboBox
{
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_readOnly = false;
};
