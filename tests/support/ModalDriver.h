#pragma once

#include "QtPrinters.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class QAbstractButton;
class QWidget;

namespace testsupport {

using ModalAction = std::function<void(QWidget* modal)>;

// Drives modal windows from a test. Schedule an action before the call that
// opens a modal window; while that window's own loop runs, the driver finds
// it (QApplication::activeModalWidget, polled by a timer), runs the action
// on it, and closes it if the action left it open. Actions run in the order
// scheduled, one per new modal window, so an action may click a button that
// opens the next window.
//
// An action whose window does not appear within its timeout fails the test
// and is dropped; a modal window nobody scheduled an action for fails the
// test and is closed after the same time, so a test never hangs.
//
//     testsupport::ModalDriver modal;
//     modal.whenModal([](QWidget* w) {
//         EXPECT_EQ(testsupport::messageText(w), "Fornecedor não encontrado no Sistema!");
//         testsupport::clickButton(w, "OK");
//     });
//     dialog.runSomething();
class ModalDriver : public QObject {
public:
    explicit ModalDriver(int timeoutMs = 5000);
    // Fails the test for every action still waiting.
    ~ModalDriver() override;

    void whenModal(ModalAction action);
    void whenModal(int timeoutMs, ModalAction action);

    int pending() const { return int(m_queue.size()); }
    int handled() const { return m_handled; }
    // Processes events until every scheduled action ran; false on timeout.
    bool waitForAll(int timeoutMs = 5000);

private:
    struct Scheduled {
        ModalAction action;
        qint64 deadline;
        QString test;
    };
    void tick();
    void run(QWidget* modal);

    int m_timeoutMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::deque<Scheduled> m_queue;
    int m_handled = 0;
    QPointer<QWidget> m_unexpected;
    qint64 m_unexpectedSince = 0;
    QPointer<QWidget> m_waitingForActive;
    qint64 m_waitingSince = 0;
};

// The same through one driver shared by the whole test process.
void whenModal(ModalAction action, int timeoutMs = 5000);
int pendingModalActions();

// Helpers for actions.
// A button whose caption (without '&') is caption; nullptr when none.
QAbstractButton* findButton(QWidget* root, const QString& caption);
// Clicks it with the mouse; fails the test when it is missing or disabled.
bool clickButton(QWidget* root, const QString& caption);
// The text of a message box; the window title of anything else.
QString messageText(QWidget* modal);
// The icon of a message box; NoIcon for anything else.
QMessageBox::Icon messageIcon(QWidget* modal);
// Rejects a dialog, closes any other window.
void closeModal(QWidget* modal);
// Class, title and text of a window, for failure messages.
QString describe(QWidget* window);

} // namespace testsupport
