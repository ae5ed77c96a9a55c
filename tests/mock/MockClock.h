#pragma once

#include "platform/Clock.h"

class MockClock : public Clock
{
public:
    explicit MockClock(QDate day = QDate(2007, 5, 1)) : m_today(day) {}
    QDate today() const override { return m_today; }
    void setToday(QDate day) { m_today = day; }

private:
    QDate m_today;
};
