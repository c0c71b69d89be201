/*
 * Shows how far a long job has come and lets the user stop it. Both kinds of report, pages and
 * rows, end in step(), which creates the window late, refreshes it at intervals and lets events
 * run so that a click on Cancel is seen. The stop reaches the job as a Cancelled exception thrown
 * from its own call.
 */
#include "platform/report/ProgressWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace report {

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title, int totalPages)
    : m_parent(parent), m_title(title), m_total(totalPages)
{
    m_clock.start();
}

ProgressWindow::~ProgressWindow()
{
    // Null when the job ended before the window was due; deleting null does nothing.
    delete m_window.data();
}

void ProgressWindow::pagesMade(int pages)
{
    step(pages, false);
}

void ProgressWindow::rowsWritten(qint64 rows)
{
    step(rows, true);
}

void ProgressWindow::step(qint64 count, bool rows)
{
    // Tested before the time limits, so once cancelled, every later step throws at once.
    if (m_cancelled)
        throw Cancelled();
    const qint64 now = m_clock.elapsed();
    // Short jobs never show a window, and frequent steps do not spend their time on redrawing.
    if (now < kShowAfterMs || now - m_lastEvents < kEventsEveryMs)
        return;
    m_lastEvents = now;
    if (!m_window)
        show();
    if (rows) {
        m_bar->setRange(0, 0);
        m_label->setText(QCoreApplication::translate("report", "%1 linhas gravadas").arg(count));
    } else if (m_total > 0) {
        m_bar->setRange(0, m_total);
        // The bar stops at its end if more pages come than announced: 12 of 10 sets it to 10,
        // while the text still says 12.
        m_bar->setValue(int(std::min<qint64>(count, m_total)));
        m_label->setText(QCoreApplication::translate("report", "Página %1 de %2").arg(count).arg(m_total));
    } else {
        m_bar->setRange(0, 0); // busy: the end is not known yet
        m_label->setText(QCoreApplication::translate("report", "%1 páginas geradas").arg(count));
    }
    // The click on Cancel is handled inside this call, for about 10 ms at most, so the flag is
    // tested again straight after it.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (m_cancelled)
        throw Cancelled();
}

void ProgressWindow::show()
{
    auto* window = new QDialog(m_parent);
    window->setObjectName(QStringLiteral("reportProgress"));
    window->setWindowTitle(m_title);
    // Events run in the middle of the job, so the other windows must take no input meanwhile.
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_label = new QLabel(window);
    m_label->setObjectName(QStringLiteral("progressText"));
    m_label->setMinimumWidth(320);
    m_bar = new QProgressBar(window);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(window);
    QPushButton* cancel = buttons->addButton(QCoreApplication::translate("report", "Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    // Cancel, Esc and the window's close button all stop the work.
    QObject::connect(window, &QDialog::rejected, window, [this] { m_cancelled = true; });
    m_window = window;
    window->show();
}

} // namespace report
