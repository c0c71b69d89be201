#pragma once

#include "platform/report/Progress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace report {

// The progress of long work on the user-interface thread, told between its
// steps. Nothing shows for the first half second; then a modal window with
// what is being done, the pages made so far (of the total, once known) or
// the rows written, and a Cancel button. While it shows, the window's events
// are let through between steps every few hundredths of a second, so Cancel
// (or closing the window) is seen at once; the next step then throws
// Cancelled. The window goes when this object does.
//
//     ProgressWindow progress(this, tr("Imprimindo - %1").arg(title));
//     report.print(options, &progress); // Cancelled when the user stops it
class ProgressWindow : public Progress {
public:
    static constexpr int kShowAfterMs = 500;
    static constexpr int kEventsEveryMs = 30;

    ProgressWindow(QWidget* parent, const QString& title, int totalPages = -1);
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void setTotalPages(int total) { m_total = total; }
    void pagesMade(int pages) override;
    void rowsWritten(qint64 rows) override;

    // The window, once shown (tests, screenshots).
    QDialog* window() const { return m_window; }
    bool cancelled() const { return m_cancelled; }

private:
    void step(qint64 count, bool rows);
    void show();

    QPointer<QWidget> m_parent;
    QString m_title;
    int m_total;
    QElapsedTimer m_clock;
    qint64 m_lastEvents = 0;
    bool m_cancelled = false;
    QPointer<QDialog> m_window;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};

} // namespace report
