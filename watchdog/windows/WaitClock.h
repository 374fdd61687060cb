#pragma once
// The small round clock of the "Next backup" box: a white face whose filled sector grows
// with the elapsed part of the interval, red while files are pending, green otherwise.

#include <QWidget>

namespace tx {

class TWaitClock : public QWidget {
    Q_OBJECT

public:
    explicit TWaitClock(QWidget* parent = nullptr);
    // elapsed seconds of an interval of 'interval' seconds.
    void SetState(int elapsed, int interval, bool pending);
    int Angle() const { return FAngle; }
    bool Pending() const { return FPending; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FAngle = 0;
    bool FPending = false;
};

} // namespace tx
