#pragma once
// The messages and questions of a schedule run, shown with the suite's message dialogs.

#include "scheduling/planer/PlanerReports.h"

class QWidget;

namespace tx {

class TWindowPlanerPrompts : public TPlanerPrompts {
public:
    explicit TWindowPlanerPrompts(QWidget* parent) : FParent(parent) {}
    void Inform(const std::string& text, int seconds) override;
    void Error(const std::string& text) override;
    bool Ask(const std::string& text) override;

private:
    QWidget* FParent;
};

} // namespace tx
