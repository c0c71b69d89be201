#pragma once

#include <QMainWindow>

class HostSession;
class ModuleLibrary;
class QLabel;

// The suite's main window as far as the module is concerned: the
// "Relatórios" menu and the hand-over action.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(HostSession& session, ModuleLibrary& library, int language, QWidget* parent = nullptr);

    // Writes the session rows and calls DBSync; false (and the error shown)
    // when the module raised one.
    bool handOver();

private:
    void report(bool modal);
    void showFailure(const QString& what, const QString& failure);

    HostSession& m_session;
    ModuleLibrary& m_library;
    int m_language;
    QLabel* m_status;
};
