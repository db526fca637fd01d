#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace cvtlog {
struct Launch;
}

// The bar above a page's chart while it compares its log with another: the offset of the
// compared log (seconds, one decimal, negative allowed) in a spin box with steps of
// -1 s, -0.1 s, +0.1 s and +1 s beside it, and "Align launches" with a launch of each log
// chosen in two combo boxes. It holds no state of the page's: it says what the user
// asked for (offsetChosen, alignRequested, stopRequested) and shows what it is given.
class CompareBar : public QWidget
{
    Q_OBJECT
public:
    explicit CompareBar(QWidget *parent = nullptr);

    // The logs' names and the compared log's file, for the label.
    void setLogs(const QString &ownName, const QString &comparedName, const QString &comparedPath);
    // Shows offset without saying so.
    void setOffset(double offset);
    double offset() const;
    // The launches each combo box offers, and the pair chosen in them.
    void setLaunches(const std::vector<cvtlog::Launch> &own, const std::vector<cvtlog::Launch> &compared);
    void setChosenLaunches(std::optional<std::pair<std::size_t, std::size_t>> chosen);

    QDoubleSpinBox *offsetBox() const { return m_offset; }
    QComboBox *ownLaunches() const { return m_ownLaunches; }
    QComboBox *comparedLaunches() const { return m_comparedLaunches; }
    QPushButton *alignButton() const { return m_align; }
    // The step buttons, in their order: -1 s, -0.1 s, +0.1 s, +1 s.
    QToolButton *stepButton(int index) const { return m_steps[std::size_t(index)]; }
    QToolButton *stopButton() const { return m_stop; }

signals:
    void offsetChosen(double offset);
    // The launches chosen in the combo boxes (own, compared), to be aligned.
    void alignRequested(std::size_t own, std::size_t compared);
    void stopRequested();

private:
    QLabel *m_label = nullptr;
    QDoubleSpinBox *m_offset = nullptr;
    std::vector<QToolButton *> m_steps;
    QComboBox *m_ownLaunches = nullptr;
    QComboBox *m_comparedLaunches = nullptr;
    QPushButton *m_align = nullptr;
    QToolButton *m_stop = nullptr;
};
