#pragma once
// The quality bar of the new-password dialog: a red-yellow-green gradient filled up to the
// quality (0 to 100 percent) with the percentage written across it.

#include <QWidget>

namespace tx {

class TQualityBar : public QWidget {
    Q_OBJECT

public:
    explicit TQualityBar(QWidget* parent = nullptr);

    void SetQuality(int percent);
    int Quality() const { return quality_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int quality_ = 0;
};

} // namespace tx
