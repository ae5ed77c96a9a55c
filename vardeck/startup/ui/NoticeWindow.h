#pragma once

#include <QWidget>

class QCheckBox;
class PictureButton;

// The one-time notice about the system's start date, without border or caption.
class NoticeWindow : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeWindow(QWidget* parent = nullptr);

    QCheckBox* check() const { return m_check; }
    void ok();
    void closeNotice();

    static QString text();

signals:
    // OK: the main window opens; turnOff: "不在提醒我" was checked.
    void accepted(bool turnOff);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCheckBox* m_check;
};
