/*
 * Polls for the active modal window every 10 ms and hands each new one to the oldest scheduled
 * action. A tick either starts an action, times a window that has none, or, when no new window is
 * up, drops actions past their deadline. Windows already taken sit in one list shared by all
 * drivers until they hide, which keeps nested ticks and other drivers off them. Everything runs
 * from timers, so it advances only while some event loop runs, such as the modal window's own.
 */
#include "ModalDriver.h"

#include "QtApp.h"
#include "QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSet>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

namespace {

// Modal windows an action has run on (shared by every driver), so neither a
// second action nor the check for unexpected windows takes them again while
// they stay open.
QList<QPointer<QWidget>>& handledWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Forgets a handled window as soon as it hides, so the same window shown
// modally again is a new window to drive (module-wide windows are reused).
class ForgetOnHide : public QObject {
public:
    static ForgetOnHide& instance()
    {
        // Never destroyed: windows may outlive any one test.
        static ForgetOnHide* filter = new ForgetOnHide;
        return *filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            // Null entries belong to destroyed windows. The filter takes itself off here because
            // run() installs it again when the window is next driven.
            handledWindows().removeIf([watched](const QPointer<QWidget>& p) { return p.isNull() || p == watched; });
            watched->removeEventFilter(this);
        }
        return false;
    }
};

bool isHandled(QWidget* w)
{
    // Pruning first means a hidden or destroyed window never counts as handled, even if its hide
    // event was missed.
    QList<QPointer<QWidget>>& list = handledWindows();
    list.removeIf([](const QPointer<QWidget>& p) { return p.isNull() || !p->isVisible(); });
    for (const QPointer<QWidget>& p : list) {
        if (p == w)
            return true;
    }
    return false;
}

QString currentTest()
{
    // Null when no test is running; the name is then empty.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()))
                : QString();
}

QString stripMnemonic(QString text)
{
    // A doubled ampersand stands for a literal one, so it is parked as character 1 while single
    // ones are removed: "A && &B" becomes "A & B".
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

} // namespace

ModalDriver::ModalDriver(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
    app();
    m_clock.start();
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start();
}

ModalDriver::~ModalDriver()
{
    m_timer.stop();
    for (const Scheduled& s : m_queue)
        ADD_FAILURE() << "a modal action scheduled in " << s.test.toStdString() << " never ran: no modal window appeared";
}

void ModalDriver::whenModal(ModalAction action)
{
    whenModal(m_timeoutMs, std::move(action));
}

void ModalDriver::whenModal(int timeoutMs, ModalAction action)
{
    // The deadline counts from scheduling, not from the previous action's end: at 1200 ms with a
    // 5000 ms timeout it is 6200. The test name is taken now because the failure may be reported
    // during a later test.
    m_queue.push_back(Scheduled{std::move(action), m_clock.elapsed() + timeoutMs, currentTest()});
}

bool ModalDriver::waitForAll(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_queue.empty(); }, timeoutMs);
}

void ModalDriver::run(QWidget* modal)
{
    // Taken off the queue before it runs, so a nested tick gives the next window the next action
    // instead of this one again.
    Scheduled next = std::move(m_queue.front());
    m_queue.pop_front();
    handledWindows().append(modal);
    modal->installEventFilter(&ForgetOnHide::instance());
    // The action may delete the window; the guarded pointer turns null then, and the closing step
    // below is skipped.
    QPointer<QWidget> window(modal);
    // Qt never fires a timer again while its own handler runs, so windows the
    // action opens are watched by a timer of their own.
    QTimer nested;
    nested.setInterval(10);
    connect(&nested, &QTimer::timeout, this, [this] { tick(); });
    nested.start();
    // Qt does not support exceptions passing through its event loop, so they end here as test
    // failures.
    try {
        next.action(modal);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "a modal action raised: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "a modal action raised an unknown exception";
    }
    ++m_handled;
    if (window && window->isVisible())
        closeModal(window);
}

void ModalDriver::tick()
{
    const qint64 now = m_clock.elapsed();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && !isHandled(modal)) {
        if (!m_queue.empty()) {
            // Give a new window a moment to become active, so keys reach it.
            if (!modal->isActiveWindow()) {
                // The first tick that sees an inactive window asks for activation, and later ticks
                // wait up to 500 ms. First seen at 1000, it is driven from 1500 on even if still
                // inactive. Deadlines are not checked meanwhile, as this branch returns early.
                if (m_waitingForActive != modal) {
                    m_waitingForActive = modal;
                    m_waitingSince = now;
                    modal->activateWindow();
                    return;
                }
                if (now - m_waitingSince < 500)
                    return;
            }
            m_waitingForActive = nullptr;
            m_unexpected = nullptr;
            run(modal);
            return;
        }
        // The time starts anew for a different window. An action scheduled before it runs out
        // still gets this window.
        if (m_unexpected != modal) {
            m_unexpected = modal;
            m_unexpectedSince = now;
        } else if (now - m_unexpectedSince > m_timeoutMs) {
            ADD_FAILURE() << "unexpected modal window, closed by the test driver: " << describe(modal).toStdString();
            m_unexpected = nullptr;
            closeModal(modal);
        }
        return;
    }
    // Only the front is examined, so an action with a shorter timeout waits behind an earlier one
    // with a longer timeout.
    while (!m_queue.empty() && now > m_queue.front().deadline) {
        ADD_FAILURE() << "no modal window appeared for the action scheduled in " << m_queue.front().test.toStdString();
        m_queue.pop_front();
    }
}

namespace {

ModalDriver& processDriver()
{
    // Deliberately never destroyed: it must outlive every test and the QApplication.
    static ModalDriver* driver = new ModalDriver();
    // As its destructor never runs, actions left waiting here are reported only when tick() finds
    // them expired.
    return *driver;
}

} // namespace

void whenModal(ModalAction action, int timeoutMs)
{
    processDriver().whenModal(timeoutMs, std::move(action));
}

int pendingModalActions()
{
    return processDriver().pending();
}

QAbstractButton* findButton(QWidget* root, const QString& caption)
{
    if (!root)
        return nullptr;
    const QString wanted = stripMnemonic(caption);
    const QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        // Hidden buttons are passed over, so one with the same caption on a page not shown is not
        // returned.
        if (stripMnemonic(b->text()) == wanted && b->isVisible())
            return b;
    }
    return nullptr;
}

bool clickButton(QWidget* root, const QString& caption)
{
    QAbstractButton* button = findButton(root, caption);
    if (!button) {
        ADD_FAILURE() << "no button \"" << caption.toStdString() << "\" in " << describe(root).toStdString();
        return false;
    }
    if (!button->isEnabled()) {
        ADD_FAILURE() << "button \"" << caption.toStdString() << "\" is disabled";
        return false;
    }
    // If the click opens another modal window, this call returns only after that window closes;
    // the nested timer in run() drives it meanwhile.
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QString messageText(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        return box->text();
    return modal ? modal->windowTitle() : QString();
}

QMessageBox::Icon messageIcon(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        return box->icon();
    return QMessageBox::NoIcon;
}

void closeModal(QWidget* modal)
{
    if (!modal)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

QString describe(QWidget* window)
{
    if (!window)
        return QStringLiteral("(none)");
    QString text = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(window))
        text += QStringLiteral(": ") + box->text();
    return text;
}

} // namespace testsupport
