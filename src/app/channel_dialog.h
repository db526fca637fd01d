#pragma once

#include "app/computed_channels.h"
#include "log/series.h"

#include <QDialog>
#include <QFutureWatcher>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "New channel…" and "Edit channel": a computed channel's name, unit, readout decimals
// and formula, with presets. What is typed is checked as it is typed against the other
// channels (computed::check): the fault, with its column, shows under the formula and OK
// stays disabled while there is one. Beside it, the value at a sample of a log (the
// selected cursor line of the page shown), worked out over the whole log on the shared
// pool, the latest text winning; the GUI thread never waits for it.
//
// Objects: "channelPreset", "channelName", "channelUnit", "channelDecimals",
// "channelFormula", "channelFault", "channelValue", "channelButtons".
class ChannelDialog : public QDialog
{
    Q_OBJECT
public:
    // others: the window's definitions without the one edited, which is to stand at index
    // `at` among them; isLogChannel: the names of the open logs' own channels a formula may
    // read. series and sample: where the value is shown (none without them).
    ChannelDialog(computed::Definitions others, std::size_t at, computed::LogChannelName isLogChannel,
                  std::shared_ptr<const cvtlog::LogSeries> series, std::optional<std::size_t> sample,
                  QWidget *parent = nullptr);
    ~ChannelDialog() override;

    void setDefinition(const computed::Definition &definition);
    computed::Definition definition() const;
    // The fault shown ("" while there is none).
    QString fault() const;

signals:
    // The value beside the formula was worked out again.
    void valueShown(const QString &text);

private:
    void recheck();
    void evaluate();

    computed::Definitions m_others;
    std::size_t m_at = 0;
    computed::LogChannelName m_isLogChannel;
    std::shared_ptr<const cvtlog::LogSeries> m_series;
    std::optional<std::size_t> m_sample;

    QComboBox *m_preset = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_unit = nullptr;
    QSpinBox *m_decimals = nullptr;
    QLineEdit *m_formula = nullptr;
    QLabel *m_fault = nullptr;
    QLabel *m_value = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QFutureWatcher<double> *m_watcher = nullptr;
    // The latest text's number: a task of an older one that has not started yet does nothing.
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
};
